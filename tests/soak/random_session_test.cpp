// Random sessions: long runs of random keys, weighted towards the command
// keys, on every adapter, in a directory of DBF files and of damaged and
// foreign files of every kind, with writes failing at random and the
// terminal view resized now and then. The design is checked after every
// command, its tables at every key wait inside commands too; every frame the
// terminal renderer sends is read back against video memory; every Info
// file saved decodes to the design. The first violation stops the run and
// says the seed and the keys that show it (written in replay notation to a
// file, for solkaver-replay --keys-file).
//
// The tests run a short seeded session per adapter. Longer runs (make soak):
//   SOLKAVER_SOAK_KEYS     keys per adapter and session (default 6000)
//   SOLKAVER_SOAK_SECONDS  keep playing sessions with new seeds this long
//   SOLKAVER_SOAK_SEED     the first seed (default 1)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "display/keys.h"
#include "files/design_builder.h"
#include "core/undo.h"
#include "files/files.h"
#include "harness.h"
#include "platform/terminal.h"
#include "platform/vt_screen.h"

namespace {
namespace fs = std::filesystem;

// Alt-Backspace and Alt-R: undo and redo.
constexpr uint16_t kUndo = 0x0E00, kRedo = 0x1300;

// Weighted groups of keys: what a user presses, with the commands (and the
// menus and dialogs they open) much more often than they would be typed.
struct Group {
  int weight;
  std::vector<uint16_t> keys;
  std::vector<std::vector<uint16_t>> phrases = {};  // played whole instead of one key
};

// Pick Field(s), "new DBF" and one of the first files listed: a DBF read
// is too long a way for single random keys.
std::vector<std::vector<uint16_t>> dbf_phrases() {
  std::vector<std::vector<uint16_t>> out;
  for (int file = 1; file <= 6; file++) {
    std::vector<uint16_t> p = {key::CtrlP, key::Home, key::Down, key::Enter};
    for (int i = 0; i < file; i++) p.push_back(key::Down);
    p.push_back(key::Enter);
    out.push_back(p);
  }
  return out;
}

std::vector<Group> key_groups() {
  std::vector<uint16_t> commands;
  uint16_t list[kCommandKeys + 1] = {};
  main_loop_keys(list);
  for (int i = 0; list[i]; i++)
    if (list[i] != key::Esc) commands.push_back(list[i]);
  commands.push_back(key::F10);
  commands.push_back(key::F1);
  // Every printable character: ASCII with its scan code, the rest of code
  // page 437 as Alt and the keypad give it.
  std::vector<uint16_t> letters, others;
  for (char c = 'A'; c <= 'Z'; c++) letters.push_back(pc::key_for_char(uint8_t(c)));
  for (int c = 0x20; c <= 0x7E; c++) others.push_back(pc::key_for_char(uint8_t(c)));
  for (int c = 0x80; c <= 0xFE; c++) others.push_back(uint16_t(c));
  return {
      {30, commands},
      {28, {key::Up, key::Down, key::Left, key::Right, key::Home, key::End, key::PgUp, key::PgDn, key::CtrlLeft,
            key::CtrlRight, key::CtrlEnd, key::CtrlPgUp, key::CtrlPgDn, key::Tab, key::ShiftTab}},
      {16, letters},
      {6, others},
      {12, {key::Enter, key::Esc}},
      {8, {key::Ins, key::Del, key::Backspace, key::CtrlC, key::CtrlF, key::CtrlT, key::CtrlY, key::CtrlW, key::Space}},
      {2, {kUndo, kRedo}},
      {2, {}, dbf_phrases()},
      // A pop-up opened and closed between two steps: what it saved of the
      // screen (the status line too) must never come back into the design.
      {3, {}, {{key::F10, key::Esc}, {key::F2, key::Esc}, {key::AltG, key::Esc}, {key::Esc, pc::key_for_char('N')}}},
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
    if (!g->phrases.empty()) {
      const std::vector<uint16_t>& p = g->phrases[rng() % g->phrases.size()];
      for (size_t i = 0; i < p.size() && out.size() < n; i++) out.push_back(p[i]);
      since_esc += p.size();
      continue;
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

// What the sessions met, counted over every session.
struct Counts {
  size_t dbf_reads = 0, damaged = 0, failed_writes = 0, resizes = 0, undo = 0, redo = 0, saves_checked = 0,
         frames = 0, undo_rounds = 0;
  void add(const Counts& o) {
    dbf_reads += o.dbf_reads, damaged += o.damaged, failed_writes += o.failed_writes, resizes += o.resizes;
    undo += o.undo, redo += o.redo, saves_checked += o.saves_checked, frames += o.frames;
    undo_rounds += o.undo_rounds;
  }
};

struct Outcome {
  bool ok = true;
  size_t commands = 0, restarts = 0;
  int most_layers = 0, most_fields = 0;
  std::set<uint16_t> dispatched;
  Counts counts;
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

std::vector<uint8_t> file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
void put_file(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
template <typename T>
std::vector<uint8_t> cut(const T& b, size_t n) {
  return std::vector<uint8_t>(b.begin(), b.begin() + long(std::min(n, b.size())));
}

// The session directory: the DBF fixtures, good files of every kind the
// program loads, and damaged and foreign ones (cut short, of another kind,
// of a newer version, a directory with a file's name).
void fill_session_dir(const fs::path& dir) {
  const fs::path fixtures = fs::path(SOLKAVER_SOURCE_DIR) / "tests/data/dbf";
  const std::vector<uint8_t> dbf = file_bytes(fixtures / "dbase_03.dbf");
  for (auto [from, to] : {std::pair{"dbase_03.dbf", "D03.DBF"}, {"dbase_8b.dbf", "D8B.DBF"},
                          {"memotest.dbf", "MEMO.DBF"}, {"dbase_02_dbaseII.dbf", "D2.DBF"}})
    fs::copy_file(fixtures / from, dir / to);
  DesignBuilder b(0x17);
  b.words(b.box(3, 4, 12, 40, 1, 0x1F));
  b.field("NAME", 5, 6, 10, 0x70, 'G', 1).valid.emplace("!EMPTY(NAME)");
  b.box(14, 50, 20, 70, 2, 0x2E);
  const std::vector<uint8_t> info = encode_info(b.d);
  std::vector<uint8_t> image(4000), mem(32 + 4000);
  for (size_t i = 0; i < image.size(); i++) image[i] = uint8_t(i % 2 ? 0x1E + i / 160 : 'A' + i % 26);
  std::copy(image.begin(), image.end(), mem.begin() + 32);
  std::vector<uint8_t> kpx = {0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  kpx.insert(kpx.end(), image.begin(), image.end());
  std::vector<uint8_t> newer = info;
  newer[0] = 110;
  const std::string text = "A text file\r\nof two lines\r\n";
  const std::vector<uint8_t> binary = {'x', 0, 0x1A, '\r', '\r', '\n', 0xFF, 0x1B, '[', '2', 'J', '\n', 'y'};
  const std::pair<const char*, std::vector<uint8_t>> files[] = {
      {"GOOD.INF", info},       {"BAD.INF", cut(info, info.size() / 2)}, {"DBF.INF", dbf},
      {"NEWER.INF", newer},     {"EMPTY.INF", {}},                       {"GOOD.IMG", image},
      {"SHORT.IMG", cut(image, 99)}, {"INF.IMG", info},                  {"GOOD.KPX", kpx},
      {"NOMARK.KPX", image},    {"SHORT.KPX", cut(kpx, 3)},              {"GOOD.TXT", {text.begin(), text.end()}},
      {"BINARY.TXT", binary},   {"INF.TXT", info},                       {"GOOD.MEM", mem},
      {"SHORT.MEM", cut(mem, 20)}, {"INF.MEM", info},                    {"BAD.DBF", cut(dbf, 40)},
      {"INF.DBF", info},        {"EMPTY.DBF", {}},                       {"TEXT.DBF", {text.begin(), text.end()}},
  };
  for (const auto& [name, bytes] : files) put_file(dir / name, bytes);
  fs::create_directory(dir / "DIR.INF");
}

// The texts that show a damaged or foreign file, and a write that failed.
constexpr const char* kDamagedTexts[] = {"Info file is damaged", "not a readable DBF file", "non-KPX version",
                                         "Can't recognize version number", "Can't read "};
constexpr const char* kFailedWriteTexts[] = {"Can't write ", "Can't create backup"};
constexpr const char kInfoSavePrompt[] = "Info file name to save: ";

bool on_top_rows(const char* text) {
  return headless::row_text(0).find(text) != std::string::npos || headless::row_text(1).find(text) != std::string::npos;
}

// A rule broken at a key wait ends the session there.
struct KeyWaitFault {
  std::string what;
};

// The terminal sizes a view is resized to, smaller and larger than the screen.
constexpr int kViews[][2] = {{25, 80}, {20, 60}, {50, 80}, {43, 100}, {24, 132}, {10, 40}, {30, 81}};

// The headless backend with a look at every key wait: the tables, the
// terminal's frame, and what the screen shows.
class Watch : public headless::Headless {
 public:
  explicit Watch(std::mt19937_64& rng) : rng_(rng), view_(25, 80), vt_(25, 80) {}
  Input wait_input() override {
    look();
    const Input k = Headless::wait_input();
    if (k == kUndo) counts.undo++;
    if (k == kRedo) counts.redo++;
    return k;
  }
  Counts counts;
  bool failed_write = false;           // in the command running
  std::map<fs::path, std::vector<uint8_t>> before_info_save;  // the directory when the prompt came up
  bool info_save = false;
  fs::path dir;

 private:
  void look() {
    const std::string faults = design_faults_at_key_wait();
    if (!faults.empty()) throw KeyWaitFault{"at a key wait: " + faults};
    if (rng_() % 400 == 0) {
      const auto& v = kViews[rng_() % std::size(kViews)];
      view_.resize(v[0], v[1]);
      vt_.resize(v[0], v[1]);
      counts.resizes++;
    }
    const pc::Machine& m = pc::machine();
    vt_.feed(view_.frame(m));
    counts.frames++;
    std::vector<std::string> found;
    if (vt::mismatches(vt_, m, view_.view_top(), view_.view_left(), -1, &found) != 0)
      throw KeyWaitFault{"the terminal shows another screen: " + found.front()};
    // Each message counted once, at the key wait it waits at.
    bool damaged = false, failed = false;
    for (const char* t : kDamagedTexts) damaged = damaged || on_top_rows(t);
    for (const char* t : kFailedWriteTexts) failed = failed || on_top_rows(t);
    if (damaged && !shown_damaged_) counts.damaged++;
    if (failed && !shown_failed_) counts.failed_writes++;
    failed_write = failed_write || failed;
    shown_damaged_ = damaged;
    shown_failed_ = failed;
    const FieldPickState& pick = Fields.pick;
    const std::string dbf = pick.dbf_read ? std::string(pick.dbf_name) + "/" + std::to_string(pick.dbf.count) : "";
    if (!dbf.empty() && dbf != last_dbf_) counts.dbf_reads++;
    last_dbf_ = dbf;
    if (!info_save && headless::row_text(0).rfind(kInfoSavePrompt, 0) == 0) {
      info_save = true;
      before_info_save.clear();
      for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) before_info_save[e.path()] = file_bytes(e.path());
    }
  }
  std::mt19937_64& rng_;
  term::Renderer view_;
  VtScreen vt_;
  bool shown_damaged_ = false, shown_failed_ = false;
  std::string last_dbf_;
};

// After an Info save: the file written decodes to the design as it is, and
// a save that failed left every file as it was.
::testing::AssertionResult saved_info_loads_back(const Watch& w) {
  for (const auto& e : fs::directory_iterator(w.dir)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext == ".BAK" || ext == ".$$$") continue;
    const std::vector<uint8_t> now = file_bytes(e.path());
    auto was = w.before_info_save.find(e.path());
    if (was != w.before_info_save.end() && was->second == now) continue;
    if (w.failed_write) return ::testing::AssertionFailure() << "a failed save changed " << e.path().filename();
    const InfoReadResult read = decode_info(now.data(), now.size());
    if (read.status != InfoStatus::kOk)
      return ::testing::AssertionFailure() << e.path().filename() << " saved does not load: " << read.why;
    if (read.design.cells.size() > size_t(kHeapLimit))
      return ::testing::AssertionFailure() << e.path().filename() << " saved holds " << read.design.cells.size()
                                           << " Cells: no load takes more than " << kHeapLimit;
    if (encode_info(read.design) != now || now != encode_info(capture_info_design()))
      return ::testing::AssertionFailure() << e.path().filename() << " saved loads to another design";
  }
  return ::testing::AssertionSuccess();
}

// Every so many commands the history starts afresh; undoing all of it must
// then give the design of that start back, its Info bytes and every row the
// screen shows of it, and redoing all of it the design it had come to.
constexpr size_t kUndoRound = 60;
struct Snapshot {
  std::vector<uint8_t> info;
  std::vector<Cell> rows;
  int16_t count = 0;
  // What stands where the status line goes is known: the line is shown (the
  // Layers' Cells count there) or the screen there is the Layers' (in flat
  // mode it may be neither, and a line shown since hid it).
  bool status_known = true;
  bool operator==(const Snapshot&) const = default;
};

// The rows of `a` against those of `ref`, the status line's place only where
// `ref` knows it.
bool same_rows(Snapshot a, Snapshot ref) {
  if (!ref.status_known) {
    const Rect r = Display.modes.status_area.rect;
    for (Snapshot* s : {&a, &ref})
      for (int c = r.left; c <= r.right && size_t(r.top * 80 + c) < s->rows.size(); c++)
        s->rows[size_t(r.top * 80 + c)] = 0;
  }
  return a.rows == ref.rows;
}

bool status_place_known() {
  if (Display.modes.status_flag != 0) return true;
  const Rect r = Display.modes.status_area.rect;
  for (int c = r.left; c <= r.right; c++) {
    const Cell* l = layer_cell(top_layer_at(r.top, c, every_layer()), r.top, c);
    if (l && *l != screen_cells()[size_t(r.top * 80 + c)]) return false;
  }
  return true;
}

// Where each Layer last had the cursor moves with the cursor, which the
// state of a step follows until the next change: it is left out.
Snapshot snapshot() {
  InfoDesign d = capture_info_design();
  for (Layer& l : d.layers) l.saved_row = l.saved_col = 0;
  return {encode_info(d), design_screen_cells(), Display.video.rows, status_place_known()};
}

::testing::AssertionResult undo_all_gives_back(const Snapshot& start) {
  const Snapshot end = snapshot();
  // What the session had undone stays ahead: only the undone steps are redone.
  size_t undone_steps = 0;
  for (; !Undo.back.empty(); undone_steps++) undo_step();
  // The other monitor, switched to since, may lack the rows of the start.
  const bool comparable = Display.video.rows == start.count;
  const Snapshot undone = snapshot();
  for (; undone_steps > 0; undone_steps--) redo_step();
  const Snapshot redone = snapshot();
  if (comparable && undone.info != start.info) return ::testing::AssertionFailure() << "undo all: another design";
  if (comparable && !same_rows(undone, start)) {
    size_t i = 0;
    while (i < undone.rows.size() && undone.rows[i] == start.rows[i]) i++;
    std::string was, now;
    for (size_t j = i - i % 80; j < i - i % 80 + 80 && j < undone.rows.size(); j++) {
      was += char(start.rows[j] & 0xFF);
      now += char(undone.rows[j] & 0xFF);
    }
    return ::testing::AssertionFailure() << "undo all: the screen differs at row " << i / 80 << ", column " << i % 80
                                         << " (attribute " << std::hex << (start.rows[i] >> 8) << " against "
                                         << (undone.rows[i] >> 8) << std::dec << "): \"" << was << "\" against \"" << now
                                         << "\"";
  }
  if (comparable && Display.video.rows == end.count && (redone.info != end.info || !same_rows(redone, end)))
    return ::testing::AssertionFailure() << "redo all: another " << (redone.info != end.info ? "design" : "screen");
  return ::testing::AssertionSuccess();
}

// Near the heap limit, after every command: the design as a save would
// write it is a file that a load takes (the heap-limit message has made
// room for it).
::testing::AssertionResult saves_near_the_limit_load_back() {
  if (Display.heap.top < kHeapLimit - 4000) return ::testing::AssertionSuccess();
  const std::vector<uint8_t> bytes = encode_info(capture_info_design());
  const InfoReadResult read = decode_info(bytes.data(), bytes.size());
  if (read.status != InfoStatus::kOk) return ::testing::AssertionFailure() << "the design saves damaged: " << read.why;
  if (read.design.cells.size() > size_t(kHeapLimit))
    return ::testing::AssertionFailure() << "the design saves " << read.design.cells.size() << " Cells, past the limit";
  return ::testing::AssertionSuccess();
}

// A write fault for the next command, now and then: the disk full after a
// few bytes, a close or a create that fails.
void maybe_fail_writes(std::mt19937_64& rng) {
  switch (rng() % 16) {
    case 0: dos::fail_writes_after(long(rng() % 5000)); break;
    case 1: dos::fail_closes(1); break;
    case 2: dos::fail_creates(1); break;
    default: break;
  }
}

// Plays `keys` on `adapter`, checking after every command the way the main
// loop runs them. A program that exits (Esc, Y) starts again with the keys
// that are left. On a violation the keys that lead to it are written to
// FILE_STEM.keys.
Outcome play_keys(pc::Adapter adapter, const std::vector<uint16_t>& keys, const std::string& label,
                  const std::string& file_stem, uint64_t seed = 0) {
  Outcome out;
  size_t start = 0;
  std::mt19937_64 rng(seed ^ 0x5eed);
  while (start < keys.size()) {
    Session s(adapter);
    fill_session_dir(s.dir.path);
    Watch w(rng);
    w.dir = s.dir.path;
    pc::set_backend(&w);
    w.keys.assign(keys.begin() + long(start), keys.end());
    size_t used = 0;
    bool exited = false;
    uint16_t k = 0;
    std::string fault;
    try {
      startup();
      TheDisplay.lay.current_layer = 0;
      start_history();
      Snapshot round = snapshot();
      // The main loop's steps, one command at a time, so that each can be
      // checked and counted here.
      std::optional<uint16_t> handed_on;
      for (;;) {
        k = edit_step(Core.command_keys, handed_on);
        record_step();
        w.info_save = w.failed_write = false;
        maybe_fail_writes(rng);
        handed_on = dispatch_command(k);
        dos::reset_faults();
        ::testing::AssertionResult r = w.info_save ? saved_info_loads_back(w) : ::testing::AssertionSuccess();
        if (w.info_save && r) out.counts.saves_checked++;
        check_heap_limit();
        record_step();
        if (r) r = saves_near_the_limit_load_back();
        out.commands++;
        out.dispatched.insert(k);
        out.most_layers = std::max(out.most_layers, int(TheDisplay.lay.layer_count));
        out.most_fields = std::max(out.most_fields, int(Fields.field_count));
        if (r) r = between_commands();
        // Until the round's first step the history's start follows what a
        // command changed of the screen alone (a repaint), as the latest state does.
        if (Undo.back.empty()) round = snapshot();
        if (r && out.commands % kUndoRound == 0) {
          r = undo_all_gives_back(round);
          start_history();
          round = snapshot();
          out.counts.undo_rounds++;
        }
        if (!r) {
          fault = r.message();
          break;
        }
      }
    } catch (const headless::KeysExhausted&) {
      // The keys may end inside a dialog: what the unwinding leaves is checked too.
      if (::testing::AssertionResult r = between_commands(); !r) fault = std::string("when the keys ran out: ") + r.message();
    } catch (const headless::ProgramExit&) {
      exited = true;
    } catch (const KeyWaitFault& f) {
      fault = f.what;
    }
    dos::reset_faults();
    used = w.next_key;
    out.counts.add(w.counts);
    pc::set_backend(nullptr);
    if (!fault.empty()) {
      const std::string file = file_stem + ".keys";
      // From the first key: the sessions before an exit take the same faults and resizes.
      std::ofstream(file) << notation(keys, 0, start + used) << "\n";
      ADD_FAILURE() << adapter_name(adapter) << " " << label << ": after key " << start + used << " (command 0x"
                    << std::hex << k << std::dec << "): " << fault << "\nreproduce: SOLKAVER_SOAK_REPLAY=" << file
                    << " SOLKAVER_SOAK_ADAPTER=" << adapter_name(adapter) << " SOLKAVER_SOAK_SEED=" << seed
                    << " solkaver_tests --gtest_filter=RandomSessions.Replay"
                    << "\n       or: solkaver-replay --adapter " << adapter_name(adapter) << " --keys-file " << file
                    << "\nkeys: " << notation(keys, start, start + used).substr(0, 2000);
      out.ok = false;
      return out;
    }
    start += used;
    if (!exited) break;
    out.restarts++;
  }
  return out;
}

Outcome play(pc::Adapter adapter, uint64_t seed, size_t n) {
  return play_keys(adapter, random_keys(seed, n), "seed " + std::to_string(seed),
                   std::string("random-session-") + adapter_name(adapter) + "-" + std::to_string(seed), seed);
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
  Counts counts;
  do {
    Outcome o = play(adapter, seed, keys);
    sessions++;
    commands += o.commands;
    restarts += o.restarts;
    counts.add(o.counts);
    most_layers = std::max(most_layers, o.most_layers);
    most_fields = std::max(most_fields, o.most_fields);
    dispatched.insert(o.dispatched.begin(), o.dispatched.end());
    if (!o.ok) return;
    seed++;
  } while (std::chrono::steady_clock::now() < until);
  if (seconds || std::getenv("SOLKAVER_SOAK_KEYS"))
    std::printf("%s: %zu sessions of %zu keys (%zu exits and restarts), %zu commands checked, "
                "at most %d Layers and %d fields, no violation\n"
                "%s: %zu DBF reads, %zu damaged or foreign files met, %zu failed writes, %zu Info saves loaded back, "
                "%zu resizes, %zu frames read back, %zu undo and %zu redo keys, %zu undo-all rounds\n",
                adapter_name(adapter), sessions, keys, restarts, commands, most_layers, most_fields,
                adapter_name(adapter), counts.dbf_reads, counts.damaged, counts.failed_writes, counts.saves_checked,
                counts.resizes, counts.frames, counts.undo, counts.redo, counts.undo_rounds);
  EXPECT_GT(counts.undo_rounds, 0u) << "no session undid all of its history";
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

namespace {
// Not a test but a debugging mode: RandomSessions.Replay plays a key file
// (replay notation) with the same checks, and exists only when
//   SOLKAVER_SOAK_REPLAY=FILE [SOLKAVER_SOAK_ADAPTER=vga|ega|cga|mono] [SOLKAVER_SOAK_SEED=N]
// names the file; the seed of the session gives the same write faults and resizes.
class ReplayKeyFile : public ::testing::Test {
 public:
  explicit ReplayKeyFile(std::string file) : file_(std::move(file)) {}
  void TestBody() override {
    std::ifstream in(file_, std::ios::binary);
    ASSERT_TRUE(in) << file_;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint16_t> keys;
    std::string error;
    ASSERT_TRUE(parse_key_codes(text, keys, error)) << error;
    const char* named = std::getenv("SOLKAVER_SOAK_ADAPTER");
    const std::string a = named ? named : "vga";
    const pc::Adapter adapter = a == "ega" ? pc::Adapter::EGA : a == "cga" ? pc::Adapter::CGA
                                : a == "mono" ? pc::Adapter::Mono : pc::Adapter::VGA;
    play_keys(adapter, keys, file_, "replayed", env_number("SOLKAVER_SOAK_SEED", 0));
  }

 private:
  std::string file_;
};

const bool kReplayMode = [] {
  const char* file = std::getenv("SOLKAVER_SOAK_REPLAY");
  if (!file || !*file) return false;
  const std::string name = file;
  ::testing::RegisterTest("RandomSessions", "Replay", nullptr, nullptr, __FILE__, __LINE__,
                          [name]() -> ::testing::Test* { return new ReplayKeyFile(name); });
  return true;
}();
}  // namespace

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
    ASSERT_TRUE(parse_key_codes(f.keys, keys, error)) << error;
    for (pc::Adapter a : {f.adapter, pc::Adapter::VGA, pc::Adapter::EGA, pc::Adapter::CGA, pc::Adapter::Mono})
      EXPECT_TRUE(play_keys(a, keys, f.keys, "found-before").ok);
  }
}

TEST(RandomSessions, NotationReplaysTheSameKeys) {
  const std::vector<uint16_t> keys = random_keys(7, 500);
  std::vector<uint16_t> back;
  std::string error;
  ASSERT_TRUE(parse_key_codes(notation(keys, 0, keys.size()), back, error)) << error;
  EXPECT_EQ(back, keys);
}
