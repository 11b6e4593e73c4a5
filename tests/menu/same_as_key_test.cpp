// Every menu entry that offers a command key's command leaves the program
// exactly as typing the key does: the same screen, the same design, the same
// modes.
#include <sstream>
#include <string>

#include "display/keys.h"
#include "harness.h"

namespace {

// A box over rows 2..5, columns 0..8 with "Hi" under it on the background,
// the cursor inside the box on the background.
const std::string kSetup =
    "<Down><Down><Down><Right><Right><Right><Right>Hi<Home><Up>"
    "<Alt-B>S<Right><Right><Right><Right><Right><Right><Right><Right><Down><Down><Down><Enter>"
    "<Up><Up><Left><Left><Left><Left><Left>";

// Where the status line starts on an 80-column row 0.
constexpr int kStatusLeft = 69;

struct Outcome {
  std::string text, attrs;
  int row = 0, col = 0, beeps = 0, exit_status = 0;
  std::string state;
};

Outcome outcome(const Session& s) {
  Outcome o;
  o.text = headless::screen_text();
  o.attrs = headless::screen_attrs();
  o.row = s.cursor_row();
  o.col = s.cursor_col();
  o.beeps = s.beeps();
  o.exit_status = s.exit_status;
  const ModeState& m = Display.modes;
  std::ostringstream st;
  st << "flat " << m.flat << " undertype " << m.undertype << " autojoin " << m.autojoin << " insert "
     << m.insert_mode << " draw " << m.draw_single << m.draw_double << m.draw_blank << " char "
     << int(m.draw_char) << " paint " << int(m.paint_colour) << " status " << m.status_flag << " snow "
     << Display.video.snow << " rows " << Display.video.rows << " segment " << Display.video.segment
     << " layers " << Display.lay.layer_count << " current " << Display.lay.current_layer << " heap "
     << Display.heap.top << " fields " << Fields.field_count;
  o.state = st.str();
  return o;
}

Outcome run(const std::string& keys) {
  Session s;
  s.run(keys);
  return outcome(s);
}

struct Case {
  const char* typed;  // the command key and what follows it
  const char* menu;   // the menu entry instead, and what follows it
  const char* then;   // keys after the command in both runs
  bool cursor = true; // a Call entry gives the cursor back where F10 found it
  // The menu bar resumes the box it parked, where the key's command leaves
  // the background current.
  bool resumes = false;
};

// The state with the current layer left out.
std::string without_current(const std::string& state) {
  const size_t at = state.find(" current ");
  const size_t end = state.find(" heap ");
  return state.substr(0, at) + state.substr(end);
}

void expect_same(const Case& c, const std::string& setup) {
  SCOPED_TRACE(std::string(c.typed) + " / " + c.menu);
  const Outcome a = run(setup + c.typed + c.then);
  const Outcome b = run(setup + c.menu + c.then);
  if (c.cursor) {
    EXPECT_EQ(a.text, b.text);
  } else {
    // The status line shows where each cursor is; the rest must agree.
    const size_t status = kStatusLeft;
    EXPECT_EQ(a.text.substr(0, status), b.text.substr(0, status));
    const size_t row1 = a.text.find('\n') + 1;
    EXPECT_EQ(a.text.substr(row1), b.text.substr(row1));
  }
  EXPECT_EQ(a.attrs, b.attrs);
  if (c.resumes) {
    EXPECT_EQ(without_current(a.state), without_current(b.state));
    EXPECT_NE(a.state.find(" current 0 "), std::string::npos);
    EXPECT_NE(b.state.find(" current 1 "), std::string::npos);
  } else {
    EXPECT_EQ(a.state, b.state);
  }
  EXPECT_EQ(a.beeps, b.beeps);
  EXPECT_EQ(a.exit_status, b.exit_status);
  if (c.cursor) {
    EXPECT_EQ(a.row, b.row);
    EXPECT_EQ(a.col, b.col);
  }
}

}  // namespace

TEST(SameAsKey, DrawMenu) {
  const Case cases[] = {
      {"<Ctrl-D>", "<F10>D", "<Down><Right><Right>"},
      {"<Ctrl-S>", "<F10>S", "<Down><Right><Right>"},
      {"<Alt-A>", "<F10>T", "<Ctrl-S><Down><Right><Right>"},
      {"<Ctrl-A>", "<F10>A", "<Down><Right><Right>"},
      {"<Ctrl-D><Up><Up><Ctrl-S><Left>", "<Ctrl-D><Up><Up><Ctrl-S><Left><F10>J", ""},
      {"<Alt-J>", "<F10>M", ""},
      {"<Alt-P>", "<F10>P", "<Down><Enter>ab"},
      {"<Ctrl-D><Ctrl-Q>", "<Ctrl-D><F10>Q", "<Down><Right>"},
  };
  for (const Case& c : cases) expect_same(c, kSetup);
}

TEST(SameAsKey, BoxFieldMenu) {
  const Case cases[] = {
      {"<Alt-B>", "<F10><Right>N", "S<Right><Right><Down><Down><Enter>", false},
      {"<F3>", "<F10><Right>D", "<Right><Right><Down><Enter>"},
      {"<F8>", "<F10><Right>C", "<Right><Right><Down><Enter>"},
      {"<F4>", "<F10><Right>S", "<Right><Right><Down><Enter>", false},
      {"<Ctrl-U>", "<F10><Right>U", ""},
      {"<Ctrl-L>", "<F10><Right>L", ""},
      {"<Alt-D>", "<F10><Right><End><Up><Up><Up><Enter>", ""},
      {"<Ctrl-P>", "<F10><Right>P", "<Esc>"},
      {"<Alt-M>", "<F10><Right>M", "<Esc>"},
      {"<F9>", "<F10><Right>Z", "<Esc>"},
  };
  for (const Case& c : cases) expect_same(c, kSetup);
}

TEST(SameAsKey, FilesMenu) {
  const Case cases[] = {
      {"<Alt-O>", "<F10><Right><Right>O", "<Esc>"},
      // From the menu bar FILES MENU opens again after the command.
      {"<F2>T<Ctrl-Y>NOTE<Enter>", "<F10><Right><Right>WT<Ctrl-Y>NOTE<Enter><Esc>", "x"},
      {"<Alt-G>T<Esc>", "<F10><Right><Right>LT<Esc><Esc>", "x"},
  };
  for (const Case& c : cases) expect_same(c, kSetup);
}

TEST(SameAsKey, PotluckMenu) {
  const Case cases[] = {
      {"<Alt-Z>", "<F10><Left>Z", "y"},
      {"<Alt-Z>", "<F10><Left>Z", "n"},
      {"<Alt-U>", "<F10><Left>\"", "x"},
      {"<Alt-F>", "<F10><Left><Home><Down><Down><Down><Down><Enter>", "x"},
      {"<Alt-T>", "<F10><Left>T", "x"},
      {"<F6>", "<F10><Left>B", "<Right><Down><Ctrl-B>"},
      {"<Alt-E>", "<F10><Left>E", "", false},
      {"<Alt-S>", "<F10><Left>S", ""},
      {"<Alt-X>", "<F10><Left>L", "x"},
      {"<Esc>", "<F10><Left><End><Enter>", "n"},
      {"<Esc>", "<F10><Left><End><Enter>", "y"},
  };
  for (const Case& c : cases) expect_same(c, kSetup);
}

// BLOCK MENU, F10 while a block is marked across the box's border: each entry
// does what its key does, and the mode goes on afterwards.
TEST(SameAsKey, BlockMenu) {
  const std::string marked = kSetup + "<Up><Left><F6><Down><Down><Down><Right><Right><Right><Right><Right><Right>";
  const Case cases[] = {
      {"<F3>", "<F10>D", "<Down><Down><Right><Enter>"},
      {"<F3>", "<F10>D", "<Down><Down><Right><Enter><Up><Ctrl-B><Esc>"},
      {"<F3>", "<F10>D", "<Right><Esc>"},
      {"<F8>", "<F10>C", "<Down><Down><Right><Enter>"},
      {"<F8>", "<F10>C", "<Down><Down><Right><Enter><Esc>"},
      {"<Ctrl-B>", "<F10>B", "<Right>"},
      {"<Ctrl-B>", "<F10>B", "<Esc>"},
      {"<Alt-C>", "<F10><Down><Down><Down><Enter>", "<Right><Down><Enter>"},
      {"<Alt-C>", "<F10><Down><Down><Down><Enter>", "<Right><Enter><Esc>"},
      {"<Alt-C>", "<F10><Down><Down><Down><Enter>", "<Esc><Left>"},
      {"<Ctrl-F>", "<F10>F", "*<Enter>"},
      {"<Ctrl-F>", "<F10>F", "*<Enter><Esc>"},
      {"<Ctrl-F>", "<F10>F", "<Esc><Up>"},
  };
  for (const Case& c : cases) expect_same(c, marked);
}

// Inside the box: the commands that depend on the Layer being edited.
TEST(SameAsKey, WhileEditingABox) {
  const std::string inside = kSetup + "<Grey+>";
  const Case cases[] = {
      {"<Alt-F>", "<F10><Left><Home><Down><Down><Down><Down><Enter>", "x"},
      {"<Alt-U>", "<F10><Left>\"", "x"},
      {"<Alt-T>", "<F10><Left>T", "x"},
      {"<Ctrl-D>", "<F10>D", "<Right><Right>"},
      {"<F3>", "<F10><Right>D", "<Right><Enter>"},
      {"<Alt-D>", "<F10><Right><End><Up><Up><Up><Enter>", "x"},
      {"<Ctrl-U>", "<F10><Right>U", "x"},
      {"<Alt-J>", "<F10>M", "x"},
      {"<Ctrl-A>", "<F10>A", "<Right><Right>"},
      {"<Alt-P>", "<F10>P", "<Down><Enter>ab"},
      {"<Alt-E>", "<F10><Left>E", "", false, true},
      {"<Alt-B>", "<F10><Right>N", "S<Right><Right><Down><Down><Enter>", false, true},
      {"<F4>", "<F10><Right>S", "<Right><Down><Enter>", false, true},
      {"<Ctrl-L>", "<F10><Right>L", "x"},
      {"<Ctrl-P>", "<F10><Right>P", "<Esc>x"},
      {"<Alt-X>", "<F10><Left>L", "x"},
      {"<F2>T<Ctrl-Y>NOTE<Enter>", "<F10><Right><Right>WT<Ctrl-Y>NOTE<Enter><Esc>", "x"},
  };
  for (const Case& c : cases) expect_same(c, inside);
}

// The entries shown but doing nothing: their letters are no hot keys (no other
// entry of their menus starts with them), and the bar never reaches them.
TEST(ShownOnly, LettersOfInactiveEntriesChangeNothing) {
  struct Shown {
    const char* open;
    char letter;
    Menu* menu;
  };
  const Shown shown[] = {
      {"<F10><Right>", 'a', &Ui.menu.box_field},           // "Add/Change Title"
      {"<F10><Left>", 'd', &Ui.menu.potluck},              // "Default Colors"
  };
  for (const Shown& s : shown) {
    SCOPED_TRACE(std::string(s.open) + s.letter);
    // Each run ends inside the open menu.
    int current = 0;
    Outcome before, after;
    {
      Session a;
      ASSERT_TRUE(a.run(kSetup + s.open));
      before = outcome(a);
      current = s.menu->current;
    }
    Session a;
    ASSERT_TRUE(a.run(kSetup + s.open + s.letter));
    after = outcome(a);
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after.attrs, before.attrs);
    EXPECT_EQ(after.state, before.state);
    EXPECT_EQ(after.beeps, before.beeps);
    EXPECT_EQ(s.menu->current, current);
    EXPECT_GT(a.last_wait.menu_windows, 0);
  }
}

// Without 43/50 lines both ways beep once, and both tell the backend why.
TEST(SameAsKey, RefusedLinesAreReportedFromTheKeyAndTheMenu) {
  for (const char* keys : {"<Alt-E>", "<F10><Left>E"}) {
    SCOPED_TRACE(keys);
    {
      Session s(pc::Adapter::CGA);
      ASSERT_TRUE(s.run(keys));
      EXPECT_EQ(Display.video.rows, 25);
      EXPECT_EQ(s.beeps(), 1);
      EXPECT_EQ(s.hl.lines_refusals, 1);
    }
    Session s(pc::Adapter::VGA);
    ASSERT_TRUE(s.run(keys));
    EXPECT_EQ(Display.video.rows, 50);
    EXPECT_EQ(s.hl.lines_refusals, 0);
  }
}
