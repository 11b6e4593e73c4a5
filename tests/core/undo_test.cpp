// Undo and redo, and the design as one value: random sessions that undo and
// redo at random points, checked against the states the test itself took
// after every step; a capture installed again after a session.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <random>

#include "core/undo.h"
#include "display/guards.h"
#include "display/keys.h"
#include "fields/design_value.h"
#include "files/files.h"
#include "harness.h"
#include "ui/ui.h"

namespace {

// What a user presses, the commands (undo and redo among them) often.
std::vector<uint16_t> random_keys(uint64_t seed, size_t n) {
  std::vector<uint16_t> commands;
  uint16_t list[kCommandKeys + 1] = {};
  main_loop_keys(list);
  for (int i = 0; list[i]; i++)
    // Not the exit, nor Alt-X and Alt-T, which run other programs.
    if (list[i] != key::Esc && list[i] != key::AltX && list[i] != key::AltT) commands.push_back(list[i]);
  const std::vector<uint16_t> moves = {key::Up, key::Down, key::Left, key::Right, key::Home, key::End,
                                       key::PgUp, key::PgDn, key::Tab, key::Enter, key::Esc, key::Del,
                                       key::Backspace, key::Ins, key::F10};
  std::vector<uint16_t> letters;
  // No Y: the exit question is never answered yes.
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXZ0123456789 .,-*")) letters.push_back(pc::key_for_char(uint8_t(c)));
  std::mt19937_64 rng(seed);
  std::vector<uint16_t> out;
  while (out.size() < n) {
    const int pick = int(rng() % 100);
    if (pick < 10) {
      // Undo a few steps, and often redo some of them.
      for (int i = 1 + int(rng() % 5); i > 0; i--) out.push_back(key::AltBackspace);
      if (rng() % 2)
        for (int i = 1 + int(rng() % 3); i > 0; i--) out.push_back(key::AltR);
    }
    else if (pick < 38) out.push_back(commands[rng() % commands.size()]);
    else if (pick < 70) {
      const uint16_t k = moves[rng() % moves.size()];
      for (int i = 1 + int(rng() % 4); i > 0; i--) out.push_back(k);
    } else out.push_back(letters[rng() % letters.size()]);
  }
  return out;
}

bool same_state(const Recorded& a, const Recorded& b) {
  return a.design == b.design && a.screen == b.screen && a.rows == b.rows && a.cursor_row == b.cursor_row &&
         a.cursor_col == b.cursor_col;
}

// The design apart from where the cursor is and which Layer is edited.
bool same_design(const Recorded& a, const Recorded& b) {
  if (a.rows != b.rows || !(a.design.fields == b.design.fields) || a.design.display.cells != b.design.display.cells)
    return false;
  const auto& la = a.design.display.layers;
  const auto& lb = b.design.display.layers;
  if (la.size() != lb.size()) return false;
  for (size_t i = 0; i < la.size(); i++) {
    Layer x = la[i];
    x.saved_row = lb[i].saved_row;
    x.saved_col = lb[i].saved_col;
    if (!(x == lb[i])) return false;
  }
  return true;
}

std::string differences(const Recorded& a, const Recorded& b) {
  std::string out;
  if (!(a.design.display == b.design.display)) out += "layers/heap ";
  if (!(a.design.display.layers == b.design.display.layers)) out += "(layer table) ";
  if (a.design.display.current_layer != b.design.display.current_layer) out += "(current) ";
  if (!(a.design.fields == b.design.fields)) out += "fields ";
  if (a.screen != b.screen) {
    out += "screen";
    for (size_t i = 0; i < std::min(a.screen.size(), b.screen.size()); i++)
      if (a.screen[i] != b.screen[i]) {
        out += " at " + std::to_string(i / 80) + "," + std::to_string(i % 80);
        break;
      }
    out += " ";
  }
  if (a.rows != b.rows) out += "rows ";
  if (a.cursor_row != b.cursor_row || a.cursor_col != b.cursor_col)
    out += "cursor " + std::to_string(a.cursor_row) + "," + std::to_string(a.cursor_col) + " against " +
           std::to_string(b.cursor_row) + "," + std::to_string(b.cursor_col);
  return out;
}

// The states after each step, as the test saw them, and where undo has gone.
struct Model {
  std::deque<Recorded> states;
  size_t pos = 0;
  int steps = 0, undos = 0, redos = 0, refused = 0, short_of_rows = 0;

  // A step was made when the recorded design moved away from the one here;
  // otherwise the step's state follows the cursor, the screen and the
  // Layer being edited.
  void after_recording() {
    if (same_state(recorded_state(), states[pos])) return;
    if (same_design(recorded_state(), states[pos])) {
      states[pos] = current_state();
      return;
    }
    states.resize(pos + 1);
    states.push_back(current_state());
    pos++;
    steps++;
    // The history keeps its newest steps.
    while (states.size() > size_t(kUndoSteps) + 1) {
      states.pop_front();
      pos--;
    }
  }
};

// The editor's F10: the menu bar, the cursor put back after it.
std::optional<uint16_t> menu_bar_as_the_editor_runs_it() {
  std::optional<uint16_t> handed_on;
  {
    SavedCursor cursor;
    handed_on = run_menu_bar().handed_on();
  }
  check_heap_limit();
  if (Display.modes.flat) leave_layer();
  return handed_on;
}

// Plays the keys through the main loop's steps one command at a time and
// checks every undo and redo against the model; `what` names the keys in
// the messages. Returns the model.
Model play(pc::Adapter adapter, const std::vector<uint16_t>& keys, const std::string& what) {
  Session s(adapter);
  s.hl.keys.assign(keys.begin(), keys.end());
  Model m;
  try {
    startup();
    make_current(0);
    record_step();
    m.states.push_back(current_state());
    // F10 in the editor opens the menu bar, whose entries make steps apart
    // from the typing around them: the editor is left there, so that the
    // model sees those steps too.
    std::vector<uint16_t> list(Core.command_keys, Core.command_keys + kCommandKeys);
    list.erase(std::find(list.begin(), list.end(), uint16_t(0)), list.end());
    list.push_back(key::F10);
    list.push_back(0);
    std::optional<uint16_t> handed_on;
    for (;;) {
      const uint16_t k = edit_step(list.data(), handed_on);
      record_step();
      m.after_recording();
      if (k == key::F10) {
        handed_on = menu_bar_as_the_editor_runs_it();
        record_step();
        m.after_recording();
        continue;
      }
      const int beeps = s.beeps();
      const Design before = capture_design();
      handed_on = dispatch_command(k);
      check_heap_limit();
      if (k == key::AltBackspace || k == key::AltR) {
        const bool back = k == key::AltBackspace;
        const bool can = back ? m.pos > 0 : m.pos + 1 < m.states.size();
        if (can) {
          m.pos = back ? m.pos - 1 : m.pos + 1;
          (back ? m.undos : m.redos)++;
        } else {
          m.refused++;
          EXPECT_GT(s.beeps(), beeps) << "nothing to " << (back ? "undo" : "redo") << " without a beep";
          EXPECT_TRUE(capture_design() == before) << "a refused " << (back ? "undo" : "redo") << " changed the design";
        }
        const Recorded now = current_state();
        // The other monitor, switched to since, has 25 rows only: the design
        // comes back on the rows there are, and that is the step's state now.
        if (can && now.rows != m.states[m.pos].rows) {
          EXPECT_EQ(Display.video.segment, 0xB000) << "rows " << now.rows << " against " << m.states[m.pos].rows;
          EXPECT_TRUE(now.design == m.states[m.pos].design);
          m.states[m.pos] = now;
          m.short_of_rows++;
        }
        if (can) {
          EXPECT_TRUE(same_state(now, m.states[m.pos]))
            << (back ? "undo" : "redo") << " to step " << m.pos << " after key " << s.hl.next_key << ", " << what
            << ": " << differences(now, m.states[m.pos]);
        }
        if (can && !same_state(now, m.states[m.pos])) return m;
      }
      record_step();
      m.after_recording();
      const std::string faults = design_faults();
      EXPECT_EQ(faults, "") << "after key " << s.hl.next_key << ", " << what;
      if (!faults.empty()) return m;
    }
  } catch (const headless::KeysExhausted&) {
  } catch (const headless::ProgramExit&) {
  }
  return m;
}

size_t env_number(const char* name, size_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? size_t(std::strtoull(v, nullptr, 10)) : fallback;
}

// Longer runs: SOLKAVER_UNDO_SEEDS=N SOLKAVER_UNDO_KEYS=N.
TEST(Undo, RandomSessionsUndoAndRedoToTheStatesOfTheirSteps) {
  int steps = 0, undos = 0, redos = 0, refused = 0;
  const uint64_t seeds = env_number("SOLKAVER_UNDO_SEEDS", 3);
  const size_t keys = env_number("SOLKAVER_UNDO_KEYS", 1500);
  for (pc::Adapter a : {pc::Adapter::VGA, pc::Adapter::EGA, pc::Adapter::CGA, pc::Adapter::Mono}) {
    for (uint64_t seed = 1; seed <= seeds; seed++) {
      const Model m = play(a, random_keys(seed, keys), "seed " + std::to_string(seed));
      if (HasFailure()) return;
      steps += m.steps;
      undos += m.undos;
      redos += m.redos;
      refused += m.refused;
    }
  }
  // The sessions did make, undo and redo steps, and met both ends.
  EXPECT_GT(steps, 100);
  EXPECT_GT(undos, 50);
  EXPECT_GT(redos, 50);
  EXPECT_GT(refused, 0);
}

// Sessions cut down from random ones: the menu bar, opened in the middle of
// the typing or drawing, makes steps of its own, and each undo must land on
// the state the model took of them.
TEST(Undo, MenuBarVisitsBetweenCommandsUndoToTheirOwnSteps) {
  const char* const scripts[] = {
      // Visited and left: the typing before it is a step.
      "E<F10><Esc>N<Alt-BS>",
      // An entry chosen, on the bottom row: the status line stands at the top.
      "<F10><Left><Esc><PgDn><End><Ctrl-P><Esc>E<F10><Enter><Enter>N<Alt-BS>",
      // A menu entry that changes the design, chosen in flat mode.
      "<Alt-C><Esc><Alt-F><Right><F10><Right><Enter><Enter><Enter><Alt-BS>",
  };
  for (const char* script : scripts) {
    std::vector<uint16_t> keys;
    std::string error;
    ASSERT_TRUE(parse_key_codes(script, keys, error)) << error;
    const Model m = play(pc::Adapter::VGA, keys, script);
    EXPECT_GE(m.undos, 1) << script;
  }
}

std::vector<Cell> composed_screen() {
  repaint_rect(screen_rect());
  return screen_cells();
}

// Runs the main loop's steps until a command ends at or past key `until`;
// false when the keys ran out first.
bool commands_until(Session& s, size_t until) {
  try {
    std::optional<uint16_t> handed_on;
    while (s.hl.next_key < until) {
      const uint16_t k = edit_step(Core.command_keys, handed_on);
      record_step();
      handed_on = dispatch_command(k);
      check_heap_limit();
      record_step();
    }
  } catch (const headless::KeysExhausted&) {
    return false;
  }
  return true;
}

// A design captured, a random session played on, the capture installed: the
// tables and the screen are those of the capture, byte for byte.
TEST(DesignValue, InstallingACaptureAfterARandomSessionGivesItBack) {
  int installed = 0;
  for (pc::Adapter a : {pc::Adapter::VGA, pc::Adapter::CGA}) {
    for (uint64_t seed = 11; seed <= 14; seed++) {
      Session s(a);
      const std::vector<uint16_t> keys = random_keys(seed, 1400);
      s.hl.keys.assign(keys.begin(), keys.end());
      s.start();
      make_current(0);
      if (!commands_until(s, 600)) continue;
      ASSERT_EQ(design_faults(), "");
      const Design before = capture_design();
      const std::vector<uint8_t> info = encode_info(capture_info_design());
      const std::vector<Cell> screen = composed_screen();
      const int rows = Display.video.rows;
      if (!commands_until(s, 1200)) continue;
      ASSERT_EQ(design_faults(), "");
      EXPECT_FALSE(capture_design() == before) << "the session changed nothing, seed " << seed;
      // The session may have switched to the other monitor, which has 25 rows only.
      if (!set_screen_rows(rows)) continue;
      install_design(before);
      EXPECT_EQ(design_faults(), "") << "seed " << seed;
      EXPECT_TRUE(capture_design() == before) << "seed " << seed;
      EXPECT_EQ(screen_cells(), screen) << "seed " << seed;
      EXPECT_EQ(composed_screen(), screen) << "seed " << seed;
      EXPECT_EQ(encode_info(capture_info_design()), info) << "seed " << seed;
      installed++;
    }
  }
  EXPECT_GE(installed, 6);
}

struct UndoKeys : ::testing::Test {
  Session s;
  void SetUp() override { ASSERT_TRUE(s.run("")); }
};

TEST_F(UndoKeys, NothingToUndoOrRedoBeeps) {
  const int beeps = s.beeps();
  s.more("<Alt-BS><Alt-R>");
  EXPECT_EQ(s.beeps(), beeps + 2);
}

TEST_F(UndoKeys, ACommandThatChangesNothingMakesNoStep) {
  s.more("ab<F5><F5><Alt-A><Alt-A><Down><Alt-BS>");
  // One undo takes back the typing: the commands in between were no steps.
  EXPECT_EQ(s.row(0).substr(0, 2), "  ");
  const int beeps = s.beeps();
  s.more("<Alt-BS>");
  EXPECT_EQ(s.beeps(), beeps + 1);
}

// With the status line off the screen does not show a move of the cursor:
// the undone box still brings the cursor back to the column it was made at.
TEST_F(UndoKeys, AMoveOfTheColumnAloneIsWhereTheUndoReturns) {
  s.more("<F5><Right><Right><Right><Alt-B><Enter><Down><Down><Right><Right><Enter><Alt-BS>");
  EXPECT_EQ(Display.lay.layer_count, 1);
  EXPECT_EQ(s.cursor_row(), 0);
  EXPECT_EQ(s.cursor_col(), 3);
}

TEST_F(UndoKeys, RedoGoesForwardUntilANewChange) {
  s.more("a<Alt-J>b<Alt-J>c<Alt-J><Alt-BS><Alt-BS>");
  EXPECT_EQ(s.row(0).substr(0, 3), "a  ");
  s.more("<Alt-R>");
  EXPECT_EQ(s.row(0).substr(0, 3), "ab ");
  EXPECT_EQ(s.cursor_col(), 2);
  // A new change drops what was undone.
  const int beeps = s.beeps();
  s.more("x<Alt-R>");
  EXPECT_EQ(s.row(0).substr(0, 3), "abx");
  EXPECT_EQ(s.beeps(), beeps + 1);
}

// More than 200 steps are kept; each undo gives the state of its step.
TEST_F(UndoKeys, TwoHundredStepsGoBackOneByOne) {
  constexpr int kSteps = 210;
  std::vector<Recorded> states{current_state()};
  for (int i = 0; i < kSteps; i++) {
    s.more(std::string(1, char('a' + i % 26)) + "<Alt-J>");
    states.push_back(current_state());
  }
  for (int i = kSteps - 1; i >= kSteps - 200; i--) {
    s.more("<Alt-BS>");
    ASSERT_TRUE(same_state(current_state(), states[size_t(i)])) << "undo to step " << i;
  }
  for (int i = kSteps - 199; i <= kSteps; i++) {
    s.more("<Alt-R>");
    ASSERT_TRUE(same_state(current_state(), states[size_t(i)])) << "redo to step " << i;
  }
}

// A pop-up opened and closed before a step leaves nothing of the screen in
// the design once the step is undone: the status line stood on the screen
// the pop-up saved, and with the line switched off it must not come back.
TEST(UndoScreenOnly, NothingOfAPopUpOrTheStatusLineEntersTheDesign) {
  for (const char* popup : {"<F10><Esc>", "<F2><Esc>", "<Alt-G><Esc>", "<Esc>n", "<F6><Right><Esc>"}) {
    Session s;
    ASSERT_TRUE(s.run(""));
    const std::vector<uint8_t> start = info_file_bytes();
    s.more(std::string(popup) + "O<F5><Alt-BS>");
    EXPECT_EQ(info_file_bytes(), start) << popup;
    for (int r = 0; r < 25; r++) EXPECT_EQ(s.row(r), std::string(80, ' ')) << popup << " row " << r;
    s.more("<F2>DX<Enter>");
    std::ifstream in(s.dir.path / "X.PRG", std::ios::binary);
    const std::string prg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(prg.find("SAY"), std::string::npos) << popup << ":\n" << prg;
  }
}

// Alt-E is undone with the screen's rows: the background and the screen
// are 25 rows again.
TEST(UndoLines, TheLineSwitchIsUndoneWithTheRows) {
  Session s(pc::Adapter::VGA);
  ASSERT_TRUE(s.run("top<Alt-E>"));
  ASSERT_EQ(Display.video.rows, 50);
  s.more("<Alt-BS>");
  EXPECT_EQ(Display.video.rows, 25);
  EXPECT_EQ(Display.lay.layers[0].rect.bottom, 24);
  EXPECT_EQ(s.row(0).substr(0, 3), "top");
  EXPECT_EQ(design_faults(), "");
  s.more("<Alt-R>");
  EXPECT_EQ(Display.video.rows, 50);
  EXPECT_EQ(Display.lay.layers[0].rect.bottom, 49);
}

// Undone to 50 rows after a switch to the monochrome monitor, which has 25:
// the design comes back, shown on the 25 rows, and redo goes forward again.
TEST(UndoLines, RowsTheOtherMonitorLacksLeaveTheDesignOnTheRowsThereAre) {
  Session s(pc::Adapter::VGA);
  ASSERT_TRUE(s.run("<Alt-E><PgDn>low<Alt-E>"));
  ASSERT_EQ(Display.video.rows, 25);
  switch_monitor();
  ASSERT_EQ(Display.video.segment, 0xB000);
  s.more("<Alt-BS>");
  EXPECT_EQ(Display.video.rows, 25);
  EXPECT_EQ(Display.lay.layers[0].rect.bottom, 49);
  EXPECT_EQ(layer_char(0, 49, 0), 'l');
  EXPECT_EQ(design_faults(), "");
  s.more("<Alt-R>");
  EXPECT_EQ(Display.lay.layers[0].rect.bottom, 49);
  EXPECT_EQ(design_faults(), "");
  s.more("<Alt-BS><Alt-BS>");
  EXPECT_NE(layer_char(0, 49, 0), 'l');
  s.more("<Alt-BS>");
  EXPECT_EQ(Display.lay.layers[0].rect.bottom, 24);
  EXPECT_EQ(design_faults(), "");
}

}  // namespace

namespace {
constexpr char kBox[] =
    "<Down><Down><Right><Right><Alt-B><Enter><Down><Down><Down><Down><Right><Right><Right><Right><Right><Right><Right>"
    "<Right><Right><Right><Enter><Up><Up><Left><Left><Left><Grey+>kept<Grey->";
constexpr char kBoxAbove[] =
    "<Down><Down><Right><Right><Alt-B><Enter><Down><Down><Down><Down><Right><Right><Right><Right><Right><Right><Right>"
    "<Right><Right><Right><Enter><Up><Up><Left><Left><Left><Grey+>kept<Grey-><Up>";
// A box given the double border from the BOX/FIELD MENU.
constexpr char kRestyled[] =
    "<Down><Down><Right><Right><Alt-B><Enter><Down><Down><Down><Down><Right><Right><Right><Right><Right><Right><Right>"
    "<Right><Right><Right><Enter><Up><Up><Left><Left><Left><Grey+>kept<Grey-><F10><Right>B<Down><Enter>";
// A box saved as A.INF, then more text.
constexpr char kSaved[] =
    "<Down><Down><Right><Right><Alt-B><Enter><Down><Down><Down><Down><Right><Right><Right><Right><Right><Right><Right>"
    "<Right><Right><Right><Enter><Up><Up><Left><Left><Left><Grey+>kept<Grey-><F2>I<Ctrl-Y>A<Enter><Home>more";
constexpr char kField[] = "<Down><Down><Down><Down><Down><Down><Down><Home><Alt-M>CITY<Ctrl-End>";

struct Undone {
  const char* name;
  const char* before;
  const char* command;
};

// What a command changed, undone: the design, the screen and the cursor are
// those of a session that never gave the command.
const Undone kUndone[] = {
    {"delete", kBox, "<Alt-D>"},
    {"unbox", kBox, "<Ctrl-U>"},
    {"zap", kBox, "<Alt-Z>y"},
    {"drag", kBox, "<F3><Right><Right><Down><Enter>"},
    {"copy", kBox, "<F8><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Enter>"},
    {"size box", kBoxAbove, "<F4><Right><Right><Right><Down><Down><Enter>"},
    {"recolour", kBox, "<Alt-C><Right><Right><Enter>"},
    {"border style", kBox, "<F10><Right>B<Down><Enter>"},
    {"zoom", kField, "<F9><Ctrl-Y>TOWN<Ctrl-End>"},
    {"new field", kBoxAbove, "<Alt-M>NAME<Ctrl-End>"},
    {"typing", kBox, "<Down><Down><Down>more text<Ctrl-J>"},
    {"drawing", kBox, "<Ctrl-S><Down><Down><Right><Right><Ctrl-Q>"},
    {"lines 43/50", kBox, "<Alt-E>"},
    {"block blank", kBox, "<F6><Up><Up><Left><Left><Left><Ctrl-B>"},
    {"block drag", kBox, "<F6><Up><Up><Left><Left><Left><F3><Down><Down><Down><Down><Enter><Esc>"},
    {"typing after a menu entry's change", kRestyled, "<Home>xyz<Ctrl-J>"},
    {"a menu entry's change", kBox, "<F10><Right>B<Down><Enter><Home>xyz<Alt-BS><Ctrl-J>"},
    {"load", kSaved, "<Alt-G>I<Home><Enter><Ctrl-Y>A<Enter>y"},
    {"overlay", kSaved, "<Alt-O><Home><Enter><Ctrl-Y>A<Enter>"},
    {"block fill", kBox, "<F6><Up><Up><Left><Left><Left><Ctrl-F>+<Enter><Esc>"},
};

class UndoneCommand : public ::testing::TestWithParam<Undone> {};

TEST_P(UndoneCommand, LeavesWhatASessionWithoutItShows) {
  const Undone& u = GetParam();
  Recorded without;
  {
    Session s;
    ASSERT_TRUE(s.run(u.before));
    without = current_state();
  }
  Session s;
  ASSERT_TRUE(s.run(u.before));
  s.more(u.command);
  ASSERT_FALSE(capture_design() == without.design) << "the command changed nothing";
  s.more("<Alt-BS>");
  EXPECT_EQ(differences(current_state(), without), "");
  EXPECT_EQ(design_faults(), "");
}

INSTANTIATE_TEST_SUITE_P(Commands, UndoneCommand, ::testing::ValuesIn(kUndone),
                         [](const ::testing::TestParamInfo<Undone>& i) {
                           std::string n = i.param.name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });
}  // namespace

namespace {
// The history keeps its newest steps within its bounds.
TEST(UndoBounds, TheOldestStepsGoPastTheLimit) {
  Session s;
  ASSERT_TRUE(s.run(""));
  for (int i = 0; i < kUndoSteps + 40; i++) s.more(std::string(1, char('a' + i % 26)) + "<Alt-J>");
  EXPECT_EQ(Undo.back.size(), size_t(kUndoSteps));
  EXPECT_LE(Undo.back_bytes, kUndoBytes);
  for (int i = 0; i < kUndoSteps; i++) s.more("<Alt-BS>");
  // The first 40 characters were typed before the oldest step kept.
  EXPECT_EQ(s.row(0).substr(0, 3), "abc");
  EXPECT_EQ(s.row(0)[40], ' ');
  const int beeps = s.beeps();
  s.more("<Alt-BS>");
  EXPECT_EQ(s.beeps(), beeps + 1);
}
}  // namespace
