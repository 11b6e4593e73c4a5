// Benchmarks of the program on the headless backend and of the terminal
// renderer. The Figures benchmark also reports, as counters, the bytes the
// renderer sends for typical changes and the floor of a box drag step; the pty
// driver (bench/pty_bench.py) puts them beside the whole-program figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/terminal.h"

namespace {

// The program on the headless backend, started and waiting in its main loop.
struct Program {
  headless::Headless hl;
  explicit Program(pc::Adapter adapter = pc::Adapter::VGA) {
    pc::power_on(adapter, 25);
    pc::set_backend(&hl);
    dos::set_working_dir(SOLKAVER_BUILD_DIR);  // where solkaver.hlp is built
    reset_state();
    try {
      startup();
    } catch (const headless::KeysExhausted&) {
    }
  }
  ~Program() { pc::set_backend(nullptr); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void keys(const std::string& notation) {
    hl.keys.clear();
    hl.next_key = 0;
    hl.tones.clear();
    std::string error;
    if (!headless::parse_keys(notation, hl.keys, error)) throw std::runtime_error(error);
    try {
      main_loop();
    } catch (const headless::KeysExhausted&) {
    }
  }
  // Small boxes in rows 1-21 until the design has `layers` Layers.
  void add_boxes(int layers) {
    for (int i = 0; Display.lay.layer_count < layers; i++) {
      if (i >= 7 * 19) throw std::runtime_error("no room for the boxes");
      move_cursor(1 + (i / 19) * 3, (i % 19) * 4);
      keys("<Alt-B>S<Right><Right><Down><Down><Enter>");
    }
    move_cursor(23, 10);
  }
};

const char kKeyCycle[] = "abc<BS><BS><BS><Right><Right><Left><Left><Down><Up>";
constexpr int kKeysPerCycle = 11;

void BM_HeadlessKeys(benchmark::State& state) {
  Program p;
  p.add_boxes(int(state.range(0)));
  std::string batch;
  for (int i = 0; i < 10; i++) batch += kKeyCycle;
  for (auto _ : state) p.keys(batch);
  state.SetItemsProcessed(int64_t(state.iterations()) * 10 * kKeysPerCycle);
  state.counters["layers"] = double(Display.lay.layer_count);
}
BENCHMARK(BM_HeadlessKeys)->Arg(1)->Arg(80)->Unit(benchmark::kMicrosecond);

void BM_RenderTypedChar(benchmark::State& state) {
  Program p;
  term::Renderer r(25, 80);
  r.frame(pc::machine());
  bool odd = false;
  for (auto _ : state) {
    state.PauseTiming();
    p.keys(odd ? "<BS>" : "a");
    odd = !odd;
    state.ResumeTiming();
    benchmark::DoNotOptimize(r.frame(pc::machine()));
  }
}
BENCHMARK(BM_RenderTypedChar)->Unit(benchmark::kMicrosecond);

void BM_RenderFullScreen(benchmark::State& state) {
  Program p;
  p.add_boxes(40);
  term::Renderer r(25, 80);
  for (auto _ : state) {
    r.invalidate();
    benchmark::DoNotOptimize(r.frame(pc::machine()));
  }
}
BENCHMARK(BM_RenderFullScreen)->Unit(benchmark::kMicrosecond);

// ---- Figures: bytes per change, and the floor of a drag step ----

// What a cell shows: blanks (and text in its own background) only their background.
struct Seen {
  uint8_t ch, fg, bg, blink;
  bool operator==(const Seen&) const = default;
};

Seen seen_at(const std::vector<uint8_t>& mem, int r, int c) {
  uint8_t ch = mem[size_t((r * pc::kCols + c) * 2)], attr = mem[size_t((r * pc::kCols + c) * 2 + 1)];
  Seen s{ch, uint8_t(attr & 0x0F), uint8_t((attr >> 4) & 7), uint8_t(attr >> 7)};
  if (ch == 0 || ch == ' ' || ch == 0xFF || s.fg == s.bg) s = Seen{' ', 0xFF, s.bg, 0};
  return s;
}

int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// The cheapest move without writing cells again: absolute, or up/down and
// then across (or CR then across).
int move_cost(int r0, int c0, int r, int c) {
  if (r0 == r && c0 == c) return 0;
  int cup = 3 + (r || c ? digits(r + 1) : 0) + (c ? 1 + digits(c + 1) : 0);
  auto rel = [](int n, int one) { return n == 0 ? 0 : n == 1 ? one : 3 + digits(n); };
  int vert = r > r0 ? std::min(r - r0, 3 + (r - r0 > 1 ? digits(r - r0) : 0)) : rel(r0 - r, 3);
  int across = c > c0 ? rel(c - c0, 3) : c < c0 ? std::min(c0 - c, 3 + digits(c0 - c)) : 0;
  int from_cr = 1 + (c ? rel(c, 3) : 0);
  return std::min({cup, vert + across, vert + from_cr});
}

// The least a terminal must be sent to go from one screen to the next: the
// changed cells' glyphs, a move to each run of them, the colour changes in
// row order (5 bytes for one of foreground or background, 8 for both), and
// the cursor put back.
int floor_bytes(const std::vector<uint8_t>& before, int cur_r, int cur_c, const std::vector<uint8_t>& after,
                int new_r, int new_c) {
  int bytes = 0, at_r = cur_r, at_c = cur_c;
  bool pen_known = false;
  uint8_t fg = 0, bg = 0;
  for (int r = 0; r < pc::machine().rows; r++)
    for (int c = 0; c < pc::kCols; c++) {
      Seen s = seen_at(after, r, c);
      if (s == seen_at(before, r, c)) continue;
      bytes += move_cost(at_r, at_c, r, c);
      bool fg_change = s.fg != 0xFF && s.fg != fg, bg_change = s.bg != bg;
      if (pen_known && (fg_change || bg_change)) bytes += fg_change && bg_change ? 8 : 5;
      pen_known = true;
      if (s.fg != 0xFF) fg = s.fg;
      bg = s.bg;
      bytes += int(std::strlen(cp437::glyph(s.ch)));
      at_r = r;
      at_c = c + 1;
    }
  return bytes + move_cost(at_r, at_c, new_r, new_c);
}

std::vector<uint8_t> screen_now() {
  const pc::Machine& m = pc::machine();
  return std::vector<uint8_t>(m.colour_mem, m.colour_mem + pc::kVideoBytes);
}

// Draws a frame at every key wait, as the terminal backend does, and keeps
// its size and the floor of the change since the frame before.
struct Recorder : headless::Headless {
  term::Renderer renderer{25, 80};
  std::vector<size_t> bytes;
  std::vector<int> floors;
  std::vector<uint8_t> last;
  int last_row = 0, last_col = 0;
  Input wait_input() override {
    const pc::Machine& m = pc::machine();
    bytes.push_back(renderer.frame(m).size());
    std::vector<uint8_t> now = screen_now();
    floors.push_back(last.empty() ? 0 : floor_bytes(last, last_row, last_col, now, m.cursor_row, m.cursor_col));
    last = now;
    last_row = m.cursor_row;
    last_col = m.cursor_col;
    return Headless::wait_input();
  }
};

std::string times(int n, const std::string& keys) {
  std::string s;
  for (int i = 0; i < n; i++) s += keys;
  return s;
}

void BM_Figures(benchmark::State& state) {
  // The frame before key k shows what the keys before it did.
  struct Part {
    const char* name;
    std::string keys;
  };
  const Part parts[] = {
      {"typed_char", times(20, "x")},
      {"cursor_move", times(20, "<Left>")},
      {"menu_open", "<F10>"},
      {"menu_close", "<Esc>"},
      {"help_open", "<F1>"},
      {"help_close", "<Esc>"},
      // A double box 5,10-13,30, taken on its right border.
      {"", times(5, "<Down>") + times(10, "<Right>") + "<Alt-B>D" + times(20, "<Right>") + times(8, "<Down>") +
               "<Enter><Up><Up><Up><Up><F3>"},
      {"drag_step", "<Right><Right><Right><Down><Down><Left><Left><Up>"},
      {"", "<Enter>"},
  };
  for (auto _ : state) {
    Program p;
    Recorder rec;
    pc::set_backend(&rec);
    std::string all;
    for (const Part& part : parts) all += part.keys;
    std::string error;
    if (!headless::parse_keys(all, rec.keys, error)) throw std::runtime_error(error);
    try {
      main_loop();
    } catch (const headless::KeysExhausted&) {
    }
    state.counters["first_paint"] = double(rec.bytes.at(0));
    size_t k = 0;
    for (const Part& part : parts) {
      std::vector<Input> part_keys;
      headless::parse_keys(part.keys, part_keys, error);
      size_t n = part_keys.size();
      if (*part.name) {
        double sent = 0, floor = 0;
        for (size_t i = k + 1; i <= k + n; i++) {
          sent += double(rec.bytes.at(i));
          floor += double(rec.floors.at(i));
        }
        state.counters[part.name] = sent / double(n);
        if (std::string(part.name) == "drag_step") state.counters["drag_floor"] = floor / double(n);
      }
      k += n;
    }
    pc::set_backend(&p.hl);
  }
}
BENCHMARK(BM_Figures)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
