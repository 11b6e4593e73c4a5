// Random sessions: long runs of random keys, weighted towards the command
// keys, on every adapter, with the design checked after every command. The
// first violation stops the run and says the seed and the keys that show it
// (written in replay notation to a file, for solkaver-replay --keys-file).
//
// The tests run a short seeded session per adapter. Longer runs (make soak):
//   SOLKAVER_SOAK_KEYS     keys per adapter and session (default 6000)
//   SOLKAVER_SOAK_SECONDS  keep playing sessions with new seeds this long
//   SOLKAVER_SOAK_SEED     the first seed (default 1)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "display/keys.h"
#include "harness.h"
#include "platform/terminal.h"

namespace {

// Weighted groups of keys: what a user presses, with the commands (and the
// menus and dialogs they open) much more often than they would be typed.
struct Group {
  int weight;
  std::vector<uint16_t> keys;
};

std::vector<Group> key_groups() {
  std::vector<uint16_t> commands;
  uint16_t list[kCommandKeys + 1] = {};
  main_loop_keys(list);
  for (int i = 0; list[i]; i++)
    if (list[i] != key::Esc) commands.push_back(list[i]);
  commands.push_back(key::F10);
  commands.push_back(key::F1);
  std::vector<uint16_t> letters;
  for (char c = 'A'; c <= 'Z'; c++) letters.push_back(pc::key_for_char(uint8_t(c)));
  for (char c : std::string("0123456789 .,-*")) letters.push_back(pc::key_for_char(uint8_t(c)));
  return {
      {30, commands},
      {28, {key::Up, key::Down, key::Left, key::Right, key::Home, key::End, key::PgUp, key::PgDn, key::CtrlLeft,
            key::CtrlRight, key::CtrlEnd, key::CtrlPgUp, key::CtrlPgDn, key::Tab, key::ShiftTab}},
      {22, letters},
      {12, {key::Enter, key::Esc}},
      {8, {key::Ins, key::Del, key::Backspace, key::CtrlC, key::CtrlF, key::CtrlT, key::CtrlY, key::CtrlW, key::Space}},
  };
}

std::vector<uint16_t> random_keys(uint64_t seed, size_t n) {
  static const std::vector<Group> groups = key_groups();
  int total = 0;
  for (const Group& g : groups) total += g.weight;
  std::mt19937_64 rng(seed);
  std::vector<uint16_t> out;
  out.reserve(n);
  constexpr size_t kExitWindow = 30;
  size_t since_esc = kExitWindow;
  while (out.size() < n) {
    int pick = int(rng() % uint64_t(total));
    const Group* g = &groups[0];
    for (const Group& each : groups) {
      if (pick < each.weight) {
        g = &each;
        break;
      }
      pick -= each.weight;
    }
    uint16_t k = g->keys[rng() % g->keys.size()];
    // Esc then (after keys the question ignores) Y ends the program; mostly
    // the session goes on, so that designs grow large enough to reach the
    // heap limit.
    if ((k & 0xFF) == 'Y' && since_esc < kExitWindow && rng() % 10 != 0) continue;
    since_esc = k == key::Esc ? 0 : since_esc + 1;
    out.push_back(k);
    // Moving the cursor or a rubber band a long way is what users do most.
    if (g == &groups[1] && rng() % 4 == 0)
      for (int i = int(rng() % 12); i > 0 && out.size() < n; i--) out.push_back(k);
  }
  return out;
}

// Replay notation for a key: printable ASCII as itself, everything else as
// its KeyCode.
std::string notation(const std::vector<uint16_t>& keys, size_t from, size_t to) {
  std::string out;
  char buf[16];
  for (size_t i = from; i < to; i++) {
    uint16_t k = keys[i];
    uint8_t ch = uint8_t(k & 0xFF);
    if (ch == '<' && k == pc::key_for_char('<')) out += "<<";
    else if (ch >= 0x20 && ch < 0x7F && k == pc::key_for_char(ch)) out += char(ch);
    else {
      std::snprintf(buf, sizeof buf, "<0x%04X>", k);
      out += buf;
    }
  }
  return out;
}

// What must hold between two commands besides the design's own rules
// (check_design): no pop-up is left open.
::testing::AssertionResult between_commands() {
  const std::string faults = design_faults();
  if (!faults.empty()) return ::testing::AssertionFailure() << faults;
  const pc::Machine& m = pc::machine();
  if (m.popup_top <= m.popup_bottom)
    return ::testing::AssertionFailure() << "a pop-up is still open: " << m.popup_top << "," << m.popup_left << "-"
                                         << m.popup_bottom << "," << m.popup_right;
  return ::testing::AssertionSuccess();
}

struct Outcome {
  bool ok = true;
  size_t commands = 0, restarts = 0;
  int most_layers = 0, most_fields = 0;
  std::set<uint16_t> dispatched;
};

const char* adapter_name(pc::Adapter a) {
  switch (a) {
    case pc::Adapter::VGA: return "vga";
    case pc::Adapter::EGA: return "ega";
    case pc::Adapter::CGA: return "cga";
    case pc::Adapter::Mono: return "mono";
  }
  return "?";
}

// Plays `keys` on `adapter`, checking after every command the way the main
// loop runs them. A program that exits (Esc, Y) starts again with the keys
// that are left. On a violation the keys that lead to it are written to
// FILE_STEM.keys.
Outcome play_keys(pc::Adapter adapter, const std::vector<uint16_t>& keys, const std::string& label,
                  const std::string& file_stem) {
  Outcome out;
  size_t start = 0;
  // The terminal's view of the screen after every command too: a terminal
  // smaller than the screen follows the cursor and the open pop-up.
  term::Renderer small(20, 60), exact(25, 80);
  while (start < keys.size()) {
    Session s(adapter);
    s.hl.keys.assign(keys.begin() + long(start), keys.end());
    size_t used = 0;
    bool exited = false;
    try {
      startup();
      Display.lay.current_layer = 0;
      // The main loop's steps, one command at a time, so that each can be
      // checked and counted here.
      for (;;) {
        edit_step(Core.command_keys);
        const uint16_t k = Display.keys.key;
        dispatch_command(k);
        check_heap_limit();
        out.commands++;
        out.dispatched.insert(k);
        out.most_layers = std::max(out.most_layers, int(Display.lay.layer_count));
        out.most_fields = std::max(out.most_fields, int(Fields.field_count));
        small.frame(pc::machine());
        exact.frame(pc::machine());
        ::testing::AssertionResult r = between_commands();
        if (!r) {
          used = s.hl.next_key;
          const std::string file = file_stem + ".keys";
          std::ofstream(file) << notation(keys, start, start + used) << "\n";
          ADD_FAILURE() << adapter_name(adapter) << " " << label << ": after key " << start + used << " (command 0x"
                        << std::hex << k << std::dec << "): " << r.message()
                        << "\nreproduce: SOLKAVER_SOAK_REPLAY=" << file << " SOLKAVER_SOAK_ADAPTER="
                        << adapter_name(adapter) << " solkaver_tests --gtest_filter=RandomSessions.Replay"
                        << "\n       or: solkaver-replay --adapter " << adapter_name(adapter) << " --keys-file " << file
                        << "\nkeys: " << notation(keys, start, start + used).substr(0, 2000);
          out.ok = false;
          return out;
        }
      }
    } catch (const headless::KeysExhausted&) {
      used = s.hl.next_key;
      // The keys may end inside a dialog: what the unwinding leaves is checked too.
      if (::testing::AssertionResult r = between_commands(); !r) {
        ADD_FAILURE() << adapter_name(adapter) << " " << label << ": when the keys ran out: " << r.message();
        out.ok = false;
        return out;
      }
    } catch (const headless::ProgramExit&) {
      used = s.hl.next_key;
      exited = true;
    }
    start += used;
    if (!exited) break;
    out.restarts++;
  }
  return out;
}

Outcome play(pc::Adapter adapter, uint64_t seed, size_t n) {
  return play_keys(adapter, random_keys(seed, n), "seed " + std::to_string(seed),
                   std::string("random-session-") + adapter_name(adapter) + "-" + std::to_string(seed));
}

size_t env_number(const char* name, size_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? size_t(std::strtoull(v, nullptr, 10)) : fallback;
}

void soak(pc::Adapter adapter) {
  const size_t keys = env_number("SOLKAVER_SOAK_KEYS", 6000);
  const size_t seconds = env_number("SOLKAVER_SOAK_SECONDS", 0);
  uint64_t seed = env_number("SOLKAVER_SOAK_SEED", 1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  size_t sessions = 0, commands = 0, restarts = 0;
  int most_layers = 0, most_fields = 0;
  std::set<uint16_t> dispatched;
  do {
    Outcome o = play(adapter, seed, keys);
    sessions++;
    commands += o.commands;
    restarts += o.restarts;
    most_layers = std::max(most_layers, o.most_layers);
    most_fields = std::max(most_fields, o.most_fields);
    dispatched.insert(o.dispatched.begin(), o.dispatched.end());
    if (!o.ok) return;
    seed++;
  } while (std::chrono::steady_clock::now() < until);
  if (seconds)
    std::printf("%s: %zu sessions of %zu keys (%zu exits and restarts), %zu commands checked, "
                "at most %d Layers and %d fields, no violation\n",
                adapter_name(adapter), sessions, keys, restarts, commands, most_layers, most_fields);
  // Every command key, and so every dialog and picker behind them, came up.
  uint16_t list[kCommandKeys + 1] = {};
  main_loop_keys(list);
  for (int i = 0; list[i]; i++) EXPECT_TRUE(dispatched.count(list[i])) << "command 0x" << std::hex << list[i] << " never ran";
}

}  // namespace

TEST(RandomSessions, Vga) { soak(pc::Adapter::VGA); }
TEST(RandomSessions, Ega) { soak(pc::Adapter::EGA); }
TEST(RandomSessions, Cga) { soak(pc::Adapter::CGA); }
TEST(RandomSessions, Mono) { soak(pc::Adapter::Mono); }

// Plays a key file (replay notation) with the same checks:
//   SOLKAVER_SOAK_REPLAY=FILE [SOLKAVER_SOAK_ADAPTER=vga|ega|cga|mono]
TEST(RandomSessions, Replay) {
  const char* file = std::getenv("SOLKAVER_SOAK_REPLAY");
  if (!file || !*file) GTEST_SKIP() << "SOLKAVER_SOAK_REPLAY names no key file";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint16_t> keys;
  std::string error;
  ASSERT_TRUE(headless::parse_keys(text, keys, error)) << error;
  const std::string a = std::getenv("SOLKAVER_SOAK_ADAPTER") ? std::getenv("SOLKAVER_SOAK_ADAPTER") : "vga";
  const pc::Adapter adapter = a == "ega" ? pc::Adapter::EGA : a == "cga" ? pc::Adapter::CGA
                              : a == "mono" ? pc::Adapter::Mono : pc::Adapter::VGA;
  play_keys(adapter, keys, file, "replayed");
}

// Sessions that once broke a rule, cut down to the keys that matter.
TEST(RandomSessions, FoundBefore) {
  struct Found {
    pc::Adapter adapter;
    const char* keys;
  } found[] = {
      // F1 at the file prompt's message, with snow suppression: the help's
      // save overwrote the prompt rows' copy above the heap top.
      {pc::Adapter::VGA, "<0x1F00><0x1800><0x1C0D>6<0x1C0D><0x3B00><0x3000><0x0F09>"},
      // F1 while sizing a box: closing the help took Cells of the heap for
      // a pop-up off the screen, which stayed open.
      {pc::Adapter::CGA,
       "<0x3C00><0x1C0D>D<0x4F00>3<0x2100><0x1800><0x5000><0x1C0D><0x1F00><0x1F00><0x1F00><0x2100><0x2100><0x1910>"
       "<0x011B><0x2100><0x3E00><0x4900><0x3B00><0x2100><0x1C0D>"},
  };
  for (const Found& f : found) {
    std::vector<uint16_t> keys;
    std::string error;
    ASSERT_TRUE(headless::parse_keys(f.keys, keys, error)) << error;
    for (pc::Adapter a : {f.adapter, pc::Adapter::VGA, pc::Adapter::EGA, pc::Adapter::CGA, pc::Adapter::Mono})
      EXPECT_TRUE(play_keys(a, keys, f.keys, "found-before").ok);
  }
}

TEST(RandomSessions, NotationReplaysTheSameKeys) {
  const std::vector<uint16_t> keys = random_keys(7, 500);
  std::vector<uint16_t> back;
  std::string error;
  ASSERT_TRUE(headless::parse_keys(notation(keys, 0, keys.size()), back, error)) << error;
  EXPECT_EQ(back, keys);
}
