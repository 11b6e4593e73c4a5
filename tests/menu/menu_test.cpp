// The menu engine, the menu bar, the pop-ups and the static menu tables.
#include <string>
#include <vector>

#include "display/keys.h"
#include "harness.h"

namespace {

// Snapshot of all characters and attributes. The defaulted comparison checks both strings, so a
// cell with the right letter in the wrong colour still makes two snapshots differ.
struct Screen {
  std::string text, attrs;
  bool operator==(const Screen&) const = default;
};
Screen screen() { return {headless::screen_text(), headless::screen_attrs()}; }

// The tone list is read whole, so the count adds up over the session: HeapFull expects 2 and then
// 3, not 1, after its last pop-up.
int sirens(const Session& s) {
  int n = 0;
  for (const auto& t : s.hl.tones)
    if (t.first == 25) n++;  // the first tone of every siren
  return n;
}

// Runs `f` with these keys queued; false when the keys ran out inside it.
template <class F>
bool with_keys(Session& s, const std::string& keys, F f) {
  // The keys are queued before f starts, since f reads them from inside the menu's own wait loop.
  s.keys(keys);
  // Running dry leaves f by an exception, so whatever f would do after the waiting call, such as
  // pop_cursor(), is skipped. Tests use this on purpose to look at a menu that is still drawn.
  try {
    f();
  } catch (const headless::KeysExhausted&) {
    return false;
  }
  return true;
}

// Fills the screen with varied characters and attributes.
void paint_pattern() {
  push_cursor();
  for (int r = 0; r < TheDisplay.video.rows; r++)
    for (int c = 0; c < 80; c++) {
      set_cursor_vars(r, c);
      // The character goes in the low byte and the attribute in the high byte. Characters run from
      // 0x21 to 0xE8 and attributes from 0x01 to 0x7E, so no cell is a blank or has attribute 0.
      // Row 1, column 2 gives 0x21 + 13 = 0x2E with attribute 1 + 7 = 0x08.
      write_cell(Cell(uint8_t(0x21 + (r * 7 + c * 3) % 200) | (uint8_t(0x01 + (r * 5 + c) % 0x7E) << 8)));
    }
  pop_cursor();
}

// Counts upper left corners, so a window whose corner is covered by another is missed. It is of no
// use after paint_pattern(), which writes 0xD5 itself, for instance at row 0, column 60 (0x21 +
// 180).
int frames_on_screen(const Session& s) {
  int n = 0;
  for (int r = 0; r < TheDisplay.video.rows; r++)
    for (int c = 0; c < 80; c++)
      if (s.ch(r, c) == 0xD5) n++;
  return n;
}

// A menu window: Combo 1 corners, the title centred on the first row inside.
void expect_window(const Session& s, int top, int left, int bottom, int right, const std::string& title,
                   int rule = 0) {
  // The four corners fix the window's exact bounds; one side cell and one top cell then stand for
  // the edges between them.
  EXPECT_EQ(s.ch(top, left), 0xD5);
  EXPECT_EQ(s.ch(top, right), 0xB8);
  EXPECT_EQ(s.ch(bottom, left), 0xD4);
  EXPECT_EQ(s.ch(bottom, right), 0xBE);
  EXPECT_EQ(s.ch(top + 1, left), 0xB3);
  EXPECT_EQ(s.ch(top, left + 1), 0xCD);
  // Centres over the full width, frame included. DRAW MENU on columns 0 to 25 gives (26 - 9) / 2 =
  // 8; the division rounds down, so an odd blank ends up on the right.
  int col = left + (right - left + 1 - int(title.size())) / 2;
  std::string shown;
  for (size_t i = 0; i < title.size(); i++) shown += char(s.ch(top + 1, col + int(i)));
  EXPECT_EQ(shown, title);
  // The rule under the title, centred on its own length.
  if (rule == 0) rule = int(title.size());
  col = left + (right - left + 1 - rule) / 2;
  // The blanks checked before and after the rule pin its length; without them a longer rule would
  // pass too.
  EXPECT_EQ(s.ch(top + 2, col - 1), ' ');
  for (int i = 0; i < rule; i++) EXPECT_EQ(s.ch(top + 2, col + i), 0xC4);
  EXPECT_EQ(s.ch(top + 2, col + rule), ' ');
}

// The bar covers the row between the frame lines.
void expect_bar(const Session& s, int row, int left, int right) {
  // The frame cells at both ends must keep 0x0F while the cells just inside them have 0x70, so a
  // bar that is one column too wide or too narrow fails.
  EXPECT_EQ(s.attr(row, left), 0x0F);
  EXPECT_EQ(s.attr(row, left + 1), 0x70);
  EXPECT_EQ(s.attr(row, right - 1), 0x70);
  EXPECT_EQ(s.attr(row, right), 0x0F);
}

std::string cells(const Session& s, int row, int col, int n) {
  std::string t;
  for (int i = 0; i < n; i++) t += char(s.ch(row, col + i));
  return t;
}

// The bounds are inclusive screen positions. bar_row is a screen row, not an entry index: entry n
// below the title and rule stands at top + n + 2, so entry 2 of a menu at row 0 is on row 4.
struct WindowCase {
  const char* keys;
  int top, left, bottom, right;
  const char* title;
  int bar_row;
};

TEST(MenuBar, LeftAndRightBrowseThePullDowns) {
  const WindowCase cases[] = {
      {"<F10>", 0, 0, 13, 25, "DRAW MENU", 4},
      {"<F10><Right>", 0, 19, 19, 44, "BOX/FIELD MENU", 4},
      {"<F10><Right><Right>", 0, 39, 8, 62, "FILES MENU", 4},
      {"<F10><Right><Right><Right>", 0, 58, 17, 79, "POTLUCK MENU", 5},  // "Default Colors" is inactive
      {"<F10><Right><Right><Right><Right>", 0, 0, 13, 25, "DRAW MENU", 4},
      {"<F10><Left>", 0, 58, 17, 79, "POTLUCK MENU", 5},
      {"<F10><Left><Left>", 0, 39, 8, 62, "FILES MENU", 4},
      {"<F10><Right><Left>", 0, 0, 13, 25, "DRAW MENU", 4},
  };
  for (const WindowCase& w : cases) {
    SCOPED_TRACE(w.keys);
    Session s;
    ASSERT_TRUE(s.run(""));
    // Taken after an empty run, so that the heap the session itself uses is not counted as the
    // menu's.
    int base = TheDisplay.heap.top;
    ASSERT_TRUE(s.run(w.keys));
    expect_window(s, w.top, w.left, w.bottom, w.right, w.title);
    EXPECT_EQ(frames_on_screen(s), 1);  // the neighbour has closed
    // last_wait holds the values from the last wait for a key, when the menu was still open.
    // Reading the live state here would give 0 windows, as the check further down shows.
    EXPECT_EQ(s.last_wait.menu_windows, 1);
    // An open menu takes one heap cell for each screen cell it covers, plus 4. DRAW MENU has 14
    // rows of 26 columns: 364 + 4 = 368.
    EXPECT_EQ(s.last_wait.heap_top, base + (w.bottom - w.top + 1) * (w.right - w.left + 1) + 4);
    // The run ended inside the menu: the menu stays on the screen, its
    // window and screen-only setting were given back as the stack unwound.
    EXPECT_EQ(open_menu_windows(), 0);
    EXPECT_EQ(TheDisplay.heap.top, base);
    EXPECT_TRUE(s.cursor_hidden());
    expect_bar(s, w.bar_row, w.left, w.right);
  }
}

TEST(MenuBar, EscLeavesAndThePullDownAndSelectionAreRemembered) {
  Session s;
  ASSERT_TRUE(s.run("AB"));
  int base = TheDisplay.heap.top;
  // Right moves to pull-down 1, and two Downs take its selection from entry 2 to entry 4. DRAW
  // MENU was open on the way but its selection was not moved, so it must still be 2.
  ASSERT_TRUE(s.more("<F10><Right><Down><Down><Esc>"));
  EXPECT_EQ(open_menu_windows(), 0);
  EXPECT_EQ(TheDisplay.heap.top, base);
  // Typing "AB" left the cursor on row 0, column 2, and leaving the menu has to bring it back
  // there and make it visible.
  EXPECT_EQ(s.cursor_row(), 0);
  EXPECT_EQ(s.cursor_col(), 2);
  EXPECT_FALSE(s.cursor_hidden());
  EXPECT_EQ(Ui.menu.pulldown, 1);
  EXPECT_EQ(Ui.menu.box_field.current, 4);
  EXPECT_EQ(Ui.menu.draw.current, 2);
  EXPECT_EQ(frames_on_screen(s), 0);
  EXPECT_EQ(s.row(0).substr(0, 2), "AB");

  ASSERT_TRUE(s.more("<F10>"));
  expect_window(s, 0, 19, 19, 44, "BOX/FIELD MENU");
  expect_bar(s, 6, 19, 44);  // "Copy Box/Field" again
  EXPECT_EQ(cells(s, 6, 21, 14), "Copy Box/Field");
}

// Each sequence ends with the menus closed and changes nothing in the design, so the screen, the
// heap, both stack depths and the cursor can be compared one to one with the state before.
TEST(MenuBar, EveryMenuRestoresTheScreenExactly) {
  const char* sequences[] = {
      "<F10><Esc>",
      "<F10><Right><Down><Esc>",
      "<F10><Right><Right><Esc>",
      "<F10><Left><End><Esc>",
      "<F10><Right><Right><Enter><Down><Esc><Esc>",   // FILE LOAD Menu inside FILES MENU
      "<F10><Right><Right>W<Left><Esc>",              // FILE WRITE Menu, closed with Left
      "<F10><Right><Right>WI<Esc><Esc><Esc>",         // a file command from the sub-menu, cancelled
      "<F10>T<F10>T",                                 // a toggle, twice
      "<F10><Left>L",                                 // a call
      "<F2><Down><Esc>",
      "<Alt-G><Up><Esc>",
  };
  for (const char* keys : sequences) {
    SCOPED_TRACE(keys);
    Session s;
    ASSERT_TRUE(s.run(""));
    TheDisplay.modes.status_flag = 0;  // keep row 0 to the pattern
    // A position away from the corner, so that a cursor left at 0,0 or inside a menu would show
    // up.
    move_cursor(9, 31);
    paint_pattern();
    const Screen before = screen();
    const int base = TheDisplay.heap.top;
    const int cursor_depth = TheDisplay.video.cursor_depth, context_depth = TheDisplay.lay.context_depth;
    // Copies the heap below the current top. Comparing the top alone would miss a menu that wrote
    // into the design's cells and then gave its own space back correctly.
    std::vector<Cell> design(TheDisplay.heap.cells, TheDisplay.heap.cells + base);
    ASSERT_TRUE(s.more(keys));
    EXPECT_TRUE(screen() == before);
    EXPECT_EQ(TheDisplay.heap.top, base);
    EXPECT_TRUE(std::equal(design.begin(), design.end(), TheDisplay.heap.cells));
    EXPECT_EQ(open_menu_windows(), 0);
    EXPECT_EQ(TheDisplay.video.cursor_depth, cursor_depth);
    EXPECT_EQ(TheDisplay.lay.context_depth, context_depth);
    EXPECT_EQ(s.cursor_row(), 9);
    EXPECT_EQ(s.cursor_col(), 31);
    EXPECT_FALSE(s.cursor_hidden());
  }
}

TEST(MenuBar, BlockMenuPopUpRestoresTheScreen) {
  Session s;
  ASSERT_TRUE(s.run(""));
  move_cursor(3, 70);
  paint_pattern();
  const int base = TheDisplay.heap.top;
  // The keys run out while the menu waits, which leaves the window on the screen for the checks
  // below. Down moves the bar from entry 2 to entry 3, on row 14 + 3 + 2 = 19.
  ASSERT_FALSE(with_keys(s, "<Down>", [] { pop_up_menu(Ui.menu.block); }));
  // Cursor on the upper right: the window goes to the lower left corner.
  expect_window(s, 14, 0, 24, 24, "BLOCK MENU");
  expect_bar(s, 19, 0, 24);
  EXPECT_EQ(cells(s, 19, 2, 21), "Copy Text/Move Fields");

  // A second session is needed because the first one ended inside the open menu and its screen no
  // longer holds the plain pattern.
  Session t;
  ASSERT_TRUE(t.run(""));
  move_cursor(3, 70);
  paint_pattern();
  const Screen before2 = screen();
  MenuResult picked;
  ASSERT_TRUE(with_keys(t, "C", [&] { picked = pop_up_menu(Ui.menu.block); }));
  // The pop-up does not run the command; it returns the key, and carrying it out is left to the
  // caller.
  EXPECT_EQ(picked.handed_on(), key::F8);
  EXPECT_EQ(Ui.menu.block.current, 3);
  EXPECT_TRUE(screen() == before2);
  // base comes from the first session, so this also relies on both sessions having the same heap
  // top after an empty run.
  EXPECT_EQ(TheDisplay.heap.top, base);
  EXPECT_EQ(t.cursor_row(), 3);
  EXPECT_EQ(t.cursor_col(), 70);
}

TEST(MenuBar, ColorBlockIsReachedWithTheCursorKeysOnly) {
  Session s;
  ASSERT_TRUE(s.run(""));
  MenuResult picked;
  // Three Downs lead from entry 2 to entry 5. The letter C would not do, as it picks entry 3 in
  // the test above.
  ASSERT_TRUE(with_keys(s, "<Down><Down><Down><Enter>", [&] { picked = pop_up_menu(Ui.menu.block); }));
  EXPECT_EQ(picked.handed_on(), key::AltC);
  EXPECT_EQ(Ui.menu.block.current, 5);
}

// The cursor's quadrant decides the corner. The last two cases sit on either side of the split:
// row 12, column 40 counts as lower right and sends the window to the upper left, while row 11,
// column 39 does the opposite.
TEST(PopUpMenu, OpensInTheCornerOppositeTheCursor) {
  struct Case {
    const char* keys;
    int row, col;
    int top, left, bottom, right;
    const char* title;
  };
  const Case cases[] = {
      {"<F2>", 5, 10, 11, 57, 24, 79, "\x04 FILE WRITE Menu \x04"},
      {"<F2>", 20, 60, 0, 0, 13, 22, "\x04 FILE WRITE Menu \x04"},
      {"<Alt-G>", 5, 10, 12, 57, 24, 79, "\x04 FILE LOAD Menu \x04"},
      {"<Alt-G>", 20, 60, 0, 0, 12, 22, "\x04 FILE LOAD Menu \x04"},
      {"<F2>", 12, 40, 0, 0, 13, 22, "\x04 FILE WRITE Menu \x04"},  // halves count as the lower right
      {"<F2>", 11, 39, 11, 57, 24, 79, "\x04 FILE WRITE Menu \x04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " at " + std::to_string(c.row) + "," + std::to_string(c.col));
    Session s;
    ASSERT_TRUE(s.run(""));
    move_cursor(c.row, c.col);
    ASSERT_TRUE(s.more(c.keys));
    // The second character of the key name tells "<F2>" from "<Alt-G>" and so selects the rule
    // length, 15 for FILE WRITE Menu or 14 for FILE LOAD Menu.
    expect_window(s, c.top, c.left, c.bottom, c.right, c.title, c.keys[1] == 'F' ? 15 : 14);
    expect_bar(s, c.top + 4, c.left, c.right);
    EXPECT_EQ(cells(s, c.top + 4, c.left + 2, 9), "Info File");
    // The headers themselves stay where they are.
    EXPECT_EQ(Ui.menu.file_write.rect.top, 6);
    // The tables are shared with FILES MENU, which opens the same two menus at rows 6 and 5. If a
    // pop-up moved these rectangles, the sub-menus would open in the wrong place afterwards.
    EXPECT_EQ(Ui.menu.file_load.rect.top, 5);
  }
}

// With no neighbouring pull-down to go to, Right acts like Down and Left like Up, both wrapping
// between entries 2 and 9. On the menu bar the same keys change the pull-down instead.
TEST(PopUpMenu, LeftAndRightMoveTheBarAndTheChoiceIsKept) {
  struct Case {
    const char* keys;
    int current;
  };
  const Case cases[] = {
      {"<F2><Right><Esc>", 3},
      {"<F2><Left><Esc>", 9},        // from the first to the last
      {"<F2><Down><Down><Esc>", 4},  // "Clipper MEM File"
      {"<F2><End><Space><Esc>", 2},
      {"<F2><Home><Up><Esc>", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s;
    ASSERT_TRUE(s.run(""));
    ASSERT_TRUE(s.more(c.keys));
    EXPECT_EQ(Ui.menu.file_write.current, c.current);
    EXPECT_EQ(open_menu_windows(), 0);
    EXPECT_EQ(s.beeps(), 0);
  }
}

TEST(PopUpMenu, HotKeyCarriesOutTheEntry) {
  Session s;
  ASSERT_TRUE(s.run(""));
  // "KPX format", upper-cased: its file list opens; Esc leaves it with a beep.
  ASSERT_TRUE(s.more("<Alt-G>k<Esc>"));
  // The selection moves to the entry chosen by letter, so the next opening starts on it.
  EXPECT_EQ(Ui.menu.file_load.current, 7);
  EXPECT_EQ(s.beeps(), 1);
  EXPECT_EQ(open_menu_windows(), 0);
  EXPECT_EQ(frames_on_screen(s), 0);
}

TEST(SubMenu, OpensOnTopOfItsParent) {
  Session s;
  ASSERT_TRUE(s.run(""));
  int base = TheDisplay.heap.top;
  ASSERT_TRUE(s.more("<F10><Right><Right><Enter>"));
  expect_window(s, 5, 44, 17, 66, "\x04 FILE LOAD Menu \x04", 14);
  EXPECT_EQ(s.ch(0, 39), 0xD5);  // FILES MENU stays under it
  EXPECT_EQ(s.last_wait.menu_windows, 2);
  // Both corners can be counted because the sub-menu starts at row 5, column 44 and leaves its
  // parent's corner at row 0, column 39 uncovered.
  EXPECT_EQ(frames_on_screen(s), 2);
  // Parent and sub-menu are stacked on the heap: 9 rows of 24 columns plus 4 is 220, and 13 rows
  // of 23 plus 4 is 303, together 523 cells above base.
  EXPECT_EQ(s.last_wait.heap_top, base + 9 * 24 + 4 + 13 * 23 + 4);
  expect_bar(s, 9, 44, 66);
}

// Inside a sub-menu Left and Right close it just as Esc does. They do not carry on to the
// neighbouring pull-down, which is why pulldown must still be 2.
TEST(SubMenu, ClosesBackIntoItsParent) {
  const char* closers[] = {"<Left>", "<Right>", "<Esc>"};
  for (const char* closer : closers) {
    SCOPED_TRACE(closer);
    Session s;
    ASSERT_TRUE(s.run(""));
    int base = TheDisplay.heap.top;
    ASSERT_TRUE(s.more(std::string("<F10><Right><Right><Enter>") + closer));
    expect_window(s, 0, 39, 8, 62, "FILES MENU");
    EXPECT_EQ(frames_on_screen(s), 1);
    // This cell was on the sub-menu's right edge and lies outside FILES MENU, so a blank here
    // shows that the screen under the sub-menu was put back.
    EXPECT_EQ(s.ch(16, 66), ' ');
    EXPECT_EQ(s.last_wait.menu_windows, 1);
    EXPECT_EQ(Ui.menu.pulldown, 2);
    EXPECT_EQ(s.last_wait.heap_top, base + 9 * 24 + 4);
    expect_bar(s, 4, 39, 62);  // still on "Load File"
  }
}

TEST(SubMenu, FileCommandClosesBothWindowsAndFilesMenuOpensAgain) {
  {
    Session s;
    ASSERT_TRUE(s.run("<F10><Right><Right>W"));
    expect_window(s, 6, 44, 19, 66, "\x04 FILE WRITE Menu \x04", 15);
    EXPECT_EQ(Ui.menu.files.current, 3);
  }
  Session s;
  ASSERT_TRUE(s.run(""));
  int base = TheDisplay.heap.top;
  // "Info File", cancelled: Esc in the prompt opens the list (the name is "*.INF"), Esc there beeps.
  ASSERT_TRUE(s.more("<F10><Right><Right>WI<Esc><Esc>"));
  EXPECT_EQ(s.beeps(), 1);
  expect_window(s, 0, 39, 8, 62, "FILES MENU");
  EXPECT_EQ(frames_on_screen(s), 1);
  EXPECT_EQ(s.last_wait.menu_windows, 1);
  // Only the parent's 220 cells are in use again; the sub-menu's 14 rows of 23 columns plus 4 have
  // been given back.
  EXPECT_EQ(s.last_wait.heap_top, base + 9 * 24 + 4);
  expect_bar(s, 5, 39, 62);  // "Write File (Codegen)"
  EXPECT_EQ(Ui.menu.file_write.current, 2);
}

TEST(Toggle, FlipsItsFlagAndClosesTheMenuBar) {
  struct Case {
    const char* open;   // keys that open the pull-down and reach the entry
    const char* label;  // followed by its state: ": OFF" while the flag is off
    int row, col;
    // Points straight into the display's mode state, so the same pointer can be read after each
    // step, whichever session is running.
    int16_t* flag;
  };
  const Case cases[] = {
      {"<F10><Down><Down>", "Toggle Auto-Join", 6, 2, &TheDisplay.modes.autojoin},
      {"<F10><Left><Down><Down><Down>", "\"Undertype\"", 8, 60, &TheDisplay.modes.undertype},
      {"<F10><Left><Down><Down><Down><Down>", "\"Flat Mode\"", 9, 60, &TheDisplay.modes.flat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string label = c.label;
    {
      Session s;
      ASSERT_TRUE(s.run(c.open));
      // Both state texts are 6 characters long, ": OFF " and ": ON  ". The padding after ON
      // matters, since a shorter text could leave the last F of OFF standing.
      EXPECT_EQ(cells(s, c.row, c.col, int(label.size()) + 6), label + ": OFF ");
      // The label starts two columns inside the frame, so col - 2 is the left edge. Row 6 occurs
      // only for the DRAW MENU case, whose right edge is 25; the others end at 79.
      expect_bar(s, c.row, c.col - 2, c.row == 6 ? 25 : 79);
    }
    Session s;
    ASSERT_TRUE(s.run(""));
    const int base = TheDisplay.heap.top;
    // The first session stopped inside the open menu to read the label; this one goes on with
    // Enter and checks that the flag flips and the bar closes completely.
    ASSERT_TRUE(s.more(std::string(c.open) + "<Enter>"));
    EXPECT_EQ(*c.flag, 1);
    EXPECT_EQ(open_menu_windows(), 0);
    EXPECT_EQ(frames_on_screen(s), 0);
    EXPECT_EQ(TheDisplay.heap.top, base);
    // The menu bar opens on the same pull-down and entry again.
    ASSERT_TRUE(s.more("<F10><Enter>"));
    EXPECT_EQ(*c.flag, 0);
    ASSERT_TRUE(s.more("<F10><Enter><F10>"));  // on, then look again
    EXPECT_EQ(*c.flag, 1);
    EXPECT_EQ(cells(s, c.row, c.col, int(label.size()) + 6), label + ": ON  ");
  }
}

TEST(Toggle, AltUAfterTheMenuSwitchesUndertypeOff) {
  Session s;
  ASSERT_TRUE(s.run("<F10><Left>\""));
  EXPECT_EQ(TheDisplay.modes.undertype, 1);
  EXPECT_EQ(TheDisplay.modes.flat, 0);
  EXPECT_EQ(Ui.menu.potluck.current, 6);
  // The menu entry and the key work on the same flag, so the key has to turn off what the menu
  // turned on.
  ASSERT_TRUE(s.more("<Alt-U>"));
  EXPECT_EQ(TheDisplay.modes.undertype, 0);
}

TEST(PushKey, ActsExactlyLikeTheTypedKey) {
  Session s;
  // The keys end right after the choice: the command runs without another key read.
  ASSERT_TRUE(s.run("<F10>D"));
  EXPECT_EQ(TheDisplay.modes.draw_double, 1);
  EXPECT_EQ(TheDisplay.modes.draw_char, 0xCD);
  EXPECT_EQ(Ui.menu.draw.current, 2);
  // A lower-case letter works as a hot key too. Choosing single lines must also clear the double
  // flag, as the two drawing modes exclude each other and share draw_char.
  ASSERT_TRUE(s.more("<F10>s"));
  EXPECT_EQ(TheDisplay.modes.draw_single, 1);
  EXPECT_EQ(TheDisplay.modes.draw_double, 0);
  EXPECT_EQ(TheDisplay.modes.draw_char, 0xC4);
  EXPECT_EQ(Ui.menu.draw.current, 3);
  ASSERT_TRUE(s.more("<F10>Q"));
  EXPECT_EQ(TheDisplay.modes.draw_single, 0);
  EXPECT_EQ(TheDisplay.modes.draw_char, 0);
  EXPECT_EQ(Ui.menu.draw.current, 9);
  EXPECT_EQ(open_menu_windows(), 0);
  EXPECT_EQ(frames_on_screen(s), 0);
  EXPECT_EQ(s.beeps(), 0);
}

TEST(PushKey, ExitSolkaverLeadsToTheExitQuestion) {
  {
    Session s;
    // run() returns false here because the program ended, with exit status 1. After "n" it goes on
    // running: run() is true and exit_status keeps its -1.
    EXPECT_FALSE(s.run("<F10><Left><End><Enter>y"));
    EXPECT_EQ(s.exit_status, 1);
  }
  Session s;
  ASSERT_TRUE(s.run("<F10><Left><End><Enter>n"));
  EXPECT_EQ(s.exit_status, -1);
  EXPECT_EQ(Ui.menu.potluck.current, 13);
  EXPECT_EQ(frames_on_screen(s), 0);
}

TEST(Selection, WrapsAndNeverStopsOnTitlesOrInactiveEntries) {
  struct Case {
    const char* keys;
    Menu* menu;
    int current;
  };
  const Case cases[] = {
      {"<F10><Left><Up>", &Ui.menu.potluck, 13},  // first selectable is "Code Style"
      {"<F10><Left><Up><Space>", &Ui.menu.potluck, 3},
      {"<F10><Left><End><Space>", &Ui.menu.potluck, 3},
      {"<F10><Left><Home><Up>", &Ui.menu.potluck, 13},
      {"<F10><Up>", &Ui.menu.draw, 9},
      {"<F10><End><Down>", &Ui.menu.draw, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s;
    ASSERT_TRUE(s.run(c.keys));
    EXPECT_EQ(c.menu->current, c.current);
    // Works because the cases use just two menus: DRAW MENU spans columns 0 to 25 and POTLUCK MENU
    // 58 to 79. A case for a third menu would need its own bounds here.
    int left = c.menu == &Ui.menu.draw ? 0 : 58;
    expect_bar(s, c.current + 2, left, left + (c.menu == &Ui.menu.draw ? 25 : 21));
  }
  // Down through the whole BOX/FIELD MENU: "Add/Change Title" (entry 9) is passed over.
  const int expected[] = {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 2};
  std::string keys = "<F10><Right>";
  // The first pass presses no Down and the fourteenth presses thirteen, which wraps from entry 15
  // to 2. Each pass replays the keys from the start in a new session, since a run ends inside the
  // open menu.
  for (int n = 0; n < 14; n++) {
    SCOPED_TRACE(keys);
    Session s;
    ASSERT_TRUE(s.run(keys));
    EXPECT_EQ(Ui.menu.box_field.current, expected[n]);
    expect_bar(s, expected[n] + 2, 19, 44);
    // Rows 1 and 2 hold the title and its rule, and row 11 is the inactive entry 9 (9 + 2). None
    // of them may show the bar at any step.
    for (int r : {1, 2, 11}) EXPECT_EQ(s.attr(r, 20), 0x0F);
    keys += "<Down>";
  }
}

TEST(HotKey, ReachesTheFirstEntryWithItsLetter) {
  {
    Session s;  // D: "Drag Box/Field" (F3), not "Delete Box/Field"
    ASSERT_TRUE(s.run(""));
    MenuResult picked;
    // Calls the bar directly so that the returned key can be seen; through s.run() the command
    // would already have been carried out.
    ASSERT_TRUE(with_keys(s, "<Right>d", [&] {
      push_cursor();
      picked = run_menu_bar();
      pop_cursor();
    }));
    EXPECT_EQ(Ui.menu.box_field.current, 3);
    EXPECT_EQ(picked.handed_on(), key::F3);
  }
  {
    Session s;  // E: "EGA Lines (43/25)", not "EXIT Solkaver"
    ASSERT_TRUE(s.run("<F10><Left>E"));
    EXPECT_EQ(Ui.menu.potluck.current, 9);
    EXPECT_EQ(TheDisplay.video.rows, 50);
    EXPECT_EQ(s.exit_status, -1);
  }
  {
    Session s;  // the double quote: "Undertype", not "Flat Mode"
    ASSERT_TRUE(s.run("<F10><Left>\""));
    EXPECT_EQ(Ui.menu.potluck.current, 6);
    EXPECT_EQ(TheDisplay.modes.undertype, 1);
    EXPECT_EQ(TheDisplay.modes.flat, 0);
  }
  {
    Session s;  // inactive entries have no hot key: "Default Colors" is not reached
    ASSERT_TRUE(s.run("<F10><Left>D"));
    // The bar stays on entry 3 and the menu stays open, as for a letter that no entry has.
    EXPECT_EQ(Ui.menu.potluck.current, 3);
    EXPECT_EQ(s.last_wait.menu_windows, 1);
  }
}

TEST(Call, MonitorSwitchRunsWithTheMenusClosed) {
  Session s;
  ASSERT_TRUE(s.run(""));
  ASSERT_TRUE(s.more("<F10><Left>M"));
  // Mode 7 is the BIOS monochrome text mode. The call switches to the other screen memory, so the
  // menu has to be off the screen before it runs.
  EXPECT_EQ(TheDisplay.video.segment, pc::kMonoSeg);
  EXPECT_EQ(pc::machine().mode, 7);
  EXPECT_EQ(Ui.menu.potluck.current, 10);
  EXPECT_EQ(open_menu_windows(), 0);
  EXPECT_EQ(frames_on_screen(s), 0);
}

TEST(HeapFull, SirenAndNothingOpens) {
  {
    Session s;
    ASSERT_TRUE(s.run(""));
    // 200 cells hold the 80 of a message row, but the smallest menu tried here, FILE WRITE Menu,
    // needs 14 * 23 + 4 = 326 and DRAW MENU needs 368.
    TheDisplay.heap.top = kHeapCells - 200;  // room for the message row, not for a menu
    // The message waits for its key.
    EXPECT_FALSE(with_keys(s, "", [] {
      // There is no matching pop_cursor(): the keys run out while the message waits, and a call
      // after run_menu_bar() would not be reached.
      push_cursor();
      run_menu_bar();
    }));
    EXPECT_EQ(s.row(0).substr(0, 37), "screen heap corrupted...press any key");
  }
  Session s;
  ASSERT_TRUE(s.run(""));
  TheDisplay.heap.top = kHeapCells - 200;
  const Screen before = screen();
  // Starts with an outcome the test does not expect, so a callback that never assigns it makes the
  // check fail. The engine tests below do the same.
  MenuOutcome r = MenuOutcome::Picked;
  // Left at the message moves to POTLUCK MENU, which cannot open either; Esc ends.
  ASSERT_TRUE(with_keys(s, "<Left><Esc>", [&] {
    push_cursor();
    r = run_menu_bar().outcome;
    pop_cursor();
  }));
  EXPECT_EQ(r, MenuOutcome::Closed);
  // One siren for DRAW MENU and one for POTLUCK MENU. The bar moved from pull-down 0 to 3 although
  // neither window could open.
  EXPECT_EQ(sirens(s), 2);
  EXPECT_EQ(Ui.menu.pulldown, 3);
  EXPECT_EQ(open_menu_windows(), 0);
  EXPECT_EQ(TheDisplay.heap.top, kHeapCells - 200);
  EXPECT_TRUE(screen() == before);

  // Here Esc answers the message, and the pop-up then returns without another key. Its selection
  // must still be the first entry, 2.
  ASSERT_TRUE(with_keys(s, "<Esc>", [] { pop_up_menu(Ui.menu.file_write); }));
  EXPECT_EQ(sirens(s), 3);
  EXPECT_EQ(open_menu_windows(), 0);
  EXPECT_EQ(Ui.menu.file_write.current, 2);
  EXPECT_TRUE(screen() == before);
}

// The engine on tables of the test's own.
struct Probe {
  // The starting values are ones a correct call would replace: no calls, a count and a position of
  // -1, and a hidden cursor. A probe that did not run therefore cannot pass for one that did.
  int calls = 0;
  int16_t open_count = -1;
  int row = -1, col = -1;
  bool hidden = true;
};
Probe probe;
void probe_call() {
  probe.calls++;
  // Taken during the call itself, because afterwards the windows are closed in either case and the
  // difference could no longer be seen.
  probe.open_count = int16_t(open_menu_windows());
  probe.row = TheDisplay.video.cursor_row;
  probe.col = TheDisplay.video.cursor_col;
  // Bit 0x2000 of the cursor shape switches the hardware cursor off; a nonzero result becomes
  // true.
  probe.hidden = pc::machine().cursor_shape & 0x2000;
}

// A global, since the constant table kOuter stores its address. Tests must fill it with
// make_menu() before they open the outer menu.
Menu inner_menu;
// The fourth value depends on the kind of entry. For kPushKey it is the key; for kCall, 1 closes
// the menu windows before the function runs and 0 leaves them open during the call.
const MenuItem kInner[] = {
    {0, "INNER", kTitle, 0, {}},
    {0, "\xC4\xC4\xC4\xC4\xC4", kTitle, 0, {}},
    {1, "Probe", kCall, 1, {probe_call, nullptr, nullptr}},
    {0, "Key", kPushKey, key::CtrlS, {}},
};
const MenuItem kOuter[] = {
    {0, "OUTER", kTitle, 0, {}},
    {0, "\xC4\xC4\xC4\xC4\xC4", kTitle, 0, {}},
    {1, "Probe", kCall, 1, {probe_call, nullptr, nullptr}},
    {0, "Inner", kSubMenu, 0, {nullptr, nullptr, &inner_menu}},
};

// The window is 13 columns wide and n + 3 rows high: four items at row 2 end at row 8. The menu
// keeps a pointer to the items and no copy, so the array must outlive it.
Menu make_menu(int top, int left, const MenuItem* items, int n) {
  Menu m;
  m.rect = Rect{top, left, top + n + 2, left + 12};
  m.item_count = int16_t(n);
  m.items = items;
  return m;
}

TEST(Engine, CallStartsAtTheUsersCursorWithTheMenusClosedAndTheOuterFlag) {
  const uint16_t esc[] = {key::Esc, 0};
  for (int16_t outer : {int16_t(0), int16_t(1)}) {
    SCOPED_TRACE(outer);
    Session s;
    ASSERT_TRUE(s.run(""));
    // The probe is shared by the engine tests and by both passes of this loop, so its counts must
    // be cleared first.
    probe = Probe{};
    inner_menu = make_menu(8, 30, kInner, 4);
    Menu outer_menu = make_menu(2, 20, kOuter, 4);
    move_cursor(17, 3);
    const int base = TheDisplay.heap.top;
    MenuOutcome r = MenuOutcome::Picked;
    // Into the sub-menu, the call there, then Esc out of the outer menu that opens again.
    ASSERT_TRUE(with_keys(s, "<Down><Enter><Enter><Esc>", [&] {
      // Saves the user's cursor at row 17, column 3 before the engine moves it. The probe must
      // find it there again, visible, and not at a menu entry.
      push_cursor();
      r = run_menu(outer_menu, esc).outcome;
      pop_cursor();
    }));
    EXPECT_EQ(r, MenuOutcome::Returned);
    EXPECT_EQ(probe.calls, 1);
    // The call sits two menus deep, and both windows must be gone by the time it runs, not just
    // the inner one.
    EXPECT_EQ(probe.open_count, 0);
    EXPECT_EQ(probe.row, 17);
    EXPECT_EQ(probe.col, 3);
    EXPECT_FALSE(probe.hidden);
    // The outer menu returned at once after its sub-menu: the bar would show it again.
    EXPECT_EQ(r, MenuOutcome::Returned);
    EXPECT_EQ(open_menu_windows(), 0);
    EXPECT_EQ(TheDisplay.heap.top, base);
    // Both menus keep their selection although the call closed them: the outer one on "Inner", the
    // inner one on "Probe".
    EXPECT_EQ(outer_menu.current, 3);
    EXPECT_EQ(inner_menu.current, 2);
  }
}

TEST(Engine, CallThatKeepsTheWindowOpenDoesNotLeaveItOnTheHeap) {
  const MenuItem items[] = {
      {0, "KEEP", kTitle, 0, {}},
      {0, "\xC4\xC4\xC4\xC4", kTitle, 0, {}},
      {1, "Probe", kCall, 0, {probe_call, nullptr, nullptr}},
  };
  const uint16_t esc[] = {key::Esc, 0};
  Session s;
  ASSERT_TRUE(s.run(""));
  // Unlike the shared tables, this entry has 0 as its fourth value, so the function runs while the
  // window is still on the screen.
  probe = Probe{};
  Menu m = make_menu(3, 3, items, 3);
  const Screen before = screen();
  const int base = TheDisplay.heap.top;
  MenuOutcome r = MenuOutcome::Picked;
  ASSERT_TRUE(with_keys(s, "<Enter>", [&] {
    push_cursor();
    r = run_menu(m, esc).outcome;
    pop_cursor();
  }));
  // A single Enter is enough: the menu ends by itself after the call. A menu that waited again
  // would run out of keys and fail the assertion above.
  EXPECT_EQ(r, MenuOutcome::Closed);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_EQ(probe.open_count, 1);  // the window was still there during the call
  EXPECT_EQ(open_menu_windows(), 0);
  EXPECT_EQ(TheDisplay.heap.top, base);
  EXPECT_TRUE(screen() == before);
}

TEST(Engine, AKeyChosenInASubMenuIsNotHandedOn) {
  const uint16_t esc[] = {key::Esc, 0};
  Session s;
  ASSERT_TRUE(s.run(""));
  inner_menu = make_menu(8, 30, kInner, 4);
  Menu outer_menu = make_menu(2, 20, kOuter, 4);
  const int base = TheDisplay.heap.top;
  MenuOutcome r = MenuOutcome::Picked;
  ASSERT_TRUE(with_keys(s, "IK", [&] {
    push_cursor();
    r = run_menu(outer_menu, esc).outcome;
    pop_cursor();
  }));
  EXPECT_EQ(r, MenuOutcome::Closed);  // the key is not handed on
  EXPECT_EQ(open_menu_windows(), 0);
  EXPECT_EQ(TheDisplay.heap.top, base);
  // The choice itself did take place, as the inner selection has moved to "Key"; what stops at the
  // sub-menu is the key.
  EXPECT_EQ(inner_menu.current, 3);
}

}  // namespace
