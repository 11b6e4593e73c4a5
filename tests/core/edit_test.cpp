// Keystroke editing: movement, typing, Backspace and Del, word moves, the
// covered-position rules and flat mode, driven through the real main loop.
#include "core/box_fixture.h"
#include "display/keys.h"
#include "harness.h"

namespace {
// Characters of a screen row as bytes (for plain ASCII comparisons).
std::string text(const Session& s, int r, int c, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += char(s.ch(r, c + i));
  return out;
}

std::string layer_text(int index, int r, int c, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += char(layer_char(index, r, c + i));
  return out;
}
}  // namespace

TEST(Typing, OvertypeThenInsertIntoTheBackground) {
  Session s;
  s.run("<Down><Down>abcdef<Home>X");
  EXPECT_EQ(text(s, 2, 0, 7), "Xbcdef ");
  EXPECT_EQ(layer_text(0, 2, 0, 7), "Xbcdef ");
  EXPECT_EQ(s.attr(2, 0), 0x0F);
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_col(), 1);
  s.more("<Ins>Y");
  EXPECT_EQ(TheDisplay.modes.insert_mode, 'I');
  EXPECT_EQ(text(s, 2, 0, 8), "XYbcdef ");
  EXPECT_EQ(layer_text(0, 2, 0, 8), "XYbcdef ");
  EXPECT_EQ(s.cursor_col(), 2);
  EXPECT_EQ(s.beeps(), 0);
}

TEST(Typing, InsertAtTheRowEndLosesTheLastCellAndWraps) {
  Session s;
  // P Q R at columns 77..79; R wraps the cursor to the next row.
  s.run("<Down><Down><Down><End><Left><Left>PQR");
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 0);
  s.more("<Up><End><Left><Ins>X");
  EXPECT_EQ(text(s, 3, 77, 3), "PXQ");
  EXPECT_EQ(s.cursor_col(), 79);
  s.more("Y");
  EXPECT_EQ(text(s, 3, 77, 3), "PXY");
  EXPECT_EQ(layer_text(0, 3, 77, 3), "PXY");
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 0);
}

TEST(Typing, ControlCharacterBeepsAndChangesNothing) {
  Session s;
  s.run("<Down>a<Ctrl-E>");
  EXPECT_EQ(s.beeps(), 1);
  EXPECT_EQ(text(s, 1, 0, 2), "a ");
  EXPECT_EQ(s.cursor_col(), 1);
}

TEST(Backspace, OvertypeErasesLeftOfTheCursor) {
  Session s;
  s.run("<Down><Down>abc<BS>");
  EXPECT_EQ(text(s, 2, 0, 3), "ab ");
  EXPECT_EQ(layer_text(0, 2, 0, 3), "ab ");
  EXPECT_EQ(s.cursor_col(), 2);
  // At window left it goes to the end of the row above and erases there.
  s.more("<Up><End>z<Home><BS>");
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_col(), 79);
  EXPECT_EQ(layer_char(0, 1, 79), ' ');
  EXPECT_EQ(s.beeps(), 0);
}

TEST(Backspace, AtTheTopLeftOfTheWindowDoesNothing) {
  Session s;
  s.run("a<Home><BS>");
  EXPECT_EQ(s.ch(0, 0), 'a');
  EXPECT_EQ(s.cursor_row(), 0);
  EXPECT_EQ(s.cursor_col(), 0);
  EXPECT_EQ(s.beeps(), 0);
}

TEST(Backspace, InsertModeClosesTheGap) {
  Session s;
  s.run("<Down><Down><End>Z<Up><Home>abcdef<Left><Left><Left><Ins><BS>");
  EXPECT_EQ(text(s, 2, 0, 6), "abdef ");
  EXPECT_EQ(layer_text(0, 2, 0, 6), "abdef ");
  // Z moved one place left, a blank in the text colour entered at the end.
  EXPECT_EQ(layer_char(0, 2, 78), 'Z');
  EXPECT_EQ(layer_char(0, 2, 79), ' ');
  EXPECT_EQ(layer_attr(0, 2, 79), 0x0F);
  EXPECT_EQ(s.cursor_col(), 2);
}

TEST(Del, ShiftsTheRowLeftInEitherMode) {
  Session s;
  s.run("<Down><Down>abcdef<Home><Del>");
  EXPECT_EQ(text(s, 2, 0, 6), "bcdef ");
  EXPECT_EQ(layer_text(0, 2, 0, 6), "bcdef ");
  EXPECT_EQ(s.cursor_col(), 0);
  EXPECT_FALSE(s.cursor_hidden());
  s.more("<Ins><Right><Del>");
  EXPECT_EQ(text(s, 2, 0, 6), "bdef  ");
}

TEST(Del, FlatModeTakesTheVisibleRowIntoTheBackground) {
  Session s;
  s.run("<Down><Down><Down><Down><Down><Down>hello");
  make_test_box(5, 10, 7, 20);
  s.more("<Alt-F><Home><Del>");
  EXPECT_EQ(TheDisplay.modes.flat, 1);
  EXPECT_EQ(text(s, 6, 0, 4), "ello");
  EXPECT_EQ(layer_text(0, 6, 0, 4), "ello");
  // The box's border, seen on this row, is now part of the background.
  EXPECT_EQ(layer_char(0, 6, 9), 0xB3);
  EXPECT_EQ(s.ch(6, 9), 0xB3);
  EXPECT_EQ(layer_char(1, 6, 10), 0xB3);  // the box itself is untouched
}

TEST(Del, UnderACoveringLayerWithoutUndertypeDoesNothing) {
  Session s;
  s.run("");
  make_test_box(5, 10, 9, 30);
  for (int c = 0; c < 80; c++) *own_cell(0, 7, c) = Cell(0x0F00 | ('a' + c % 26));
  s.more("<Down><Down><Down><Down><Down><Down><Down><Right><Right><Right><Right><Right>"
         "<Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Del>");
  EXPECT_EQ(s.cursor_col(), 15);
  EXPECT_EQ(layer_char(0, 7, 15), 'a' + 15);
  EXPECT_EQ(layer_char(0, 7, 79), 'a' + 79 % 26);
}

TEST(Del, RowEndUnderACoveringLayerStillTakesTheBlank) {
  Session s;
  s.run("");
  make_test_box(5, 70, 9, 79);
  for (int c = 0; c < 80; c++) *own_cell(0, 7, c) = Cell(0x0F00 | ('a' + c % 26));
  s.more("<Down><Down><Down><Down><Down><Down><Down><Del>");
  EXPECT_EQ(layer_char(0, 7, 0), 'b');
  EXPECT_EQ(layer_char(0, 7, 78), 'a' + 79 % 26);
  EXPECT_EQ(layer_char(0, 7, 79), ' ');
  EXPECT_EQ(s.ch(7, 79), 0xB3);  // the box still shows its border
}

TEST(WordMoves, RightAndLeftOverWords) {
  Session s;
  s.run("<Down><Down>one two  three<Home><Ctrl-Right>");
  EXPECT_EQ(s.cursor_col(), 4);
  s.more("<Ctrl-Right>");
  EXPECT_EQ(s.cursor_col(), 9);
  s.more("<Ctrl-Right>");  // no word follows: stops at window right
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_col(), 79);
  s.more("<Ctrl-Right>");  // at window right: start of the next row
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 0);
  EXPECT_FALSE(s.cursor_hidden());
  s.more("<Ctrl-Left>");
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_col(), 79);
  s.more("<Ctrl-Left>");  // last character of the previous word
  EXPECT_EQ(s.cursor_col(), 13);
  s.more("<Ctrl-Left>");
  EXPECT_EQ(s.cursor_col(), 6);
  s.more("<Ctrl-Left>");
  EXPECT_EQ(s.cursor_col(), 2);
  EXPECT_FALSE(s.cursor_hidden());
  EXPECT_EQ(s.beeps(), 0);
}

TEST(Movement, TabWrapsAndShiftTabComesBackWithoutDrawing) {
  Session s;
  s.run("<Down><Down><End><Left><Left><Left><Left><Ctrl-S><Tab>");
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 3);
  s.more("<S-Tab>");
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_col(), 75);
  EXPECT_EQ(text(s, 2, 70, 10), std::string(10, ' '));
  EXPECT_EQ(text(s, 3, 0, 8), std::string(8, ' '));
}

TEST(Movement, EdgesOfTheWindowDoNotMoveOrBeep) {
  Session s;
  s.run("<Left><Up><Home><PgUp>");
  EXPECT_EQ(s.cursor_row(), 0);
  EXPECT_EQ(s.cursor_col(), 0);
  s.more("<PgDn><End><Right><Down><Enter>");
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.cursor_col(), 79);
  s.more("x");  // typing on the last Cell of the window stays there
  EXPECT_EQ(s.ch(24, 79), 'x');
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.cursor_col(), 79);
  s.more("<Enter>");
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.beeps(), 0);
  // Enter goes to window left of the next row; nothing is split.
  s.more("<PgUp><Home><Right><Right><Enter>");
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_col(), 0);
  s.more("<Ctrl-C>");  // the middle of the row
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_col(), 39);
}

TEST(Movement, KeysStayInsideTheCurrentBox) {
  struct Case {
    const char* keys;
    int row, col;
  };
  // The box spans rows 5..15 and columns 10..30; its window is 6..14 by 11..29.
  const Case cases[] = {
      {"<Ctrl-C>", 6, 20},
      {"<PgUp><Home>", 6, 11},
      {"<Home><Left><Up>", 6, 11},
      {"<PgDn><End><Right>", 14, 29},
      {"<PgDn><Enter>", 14, 12},
      {"<Down><Home><Left>", 6, 29},
      {"<Down><Home><S-Tab>", 6, 22},
      {"<End><Tab>", 7, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s;
    s.run("");
    make_test_box(5, 10, 15, 30);
    s.more("<Down><Down><Down><Down><Down><Down><Right><Right><Right><Right><Right><Right><Right><Right><Right>"
           "<Right><Right><Right><Grey+>" + std::string(c.keys));
    ASSERT_EQ(TheDisplay.lay.current_layer, 1);
    EXPECT_EQ(s.cursor_row(), c.row);
    EXPECT_EQ(s.cursor_col(), c.col);
    EXPECT_EQ(s.beeps(), 0);
  }
}

TEST(Typing, IntoTheCurrentBoxWrappingAtItsEdge) {
  Session s;
  s.run("");
  make_test_box(5, 10, 15, 30);
  s.more("<Down><Down><Down><Down><Down><Down><Down><Right><Right><Right><Right><Right><Right><Right><Right>"
         "<Right><Right><Right><Right><Grey+><End>ab<Ctrl-C>");
  EXPECT_EQ(layer_char(1, 7, 29), 'a');
  EXPECT_EQ(layer_char(1, 8, 11), 'b');
  EXPECT_EQ(s.attr(8, 11), 0x1E);
  EXPECT_EQ(layer_char(0, 8, 11), ' ');
  EXPECT_EQ(s.cursor_row(), 8);
  EXPECT_EQ(s.cursor_col(), 20);
  EXPECT_EQ(text(s, 0, 69, 11), " O*01 08,20");
}

TEST(Covered, TypingUnderABoxBeepsWithoutUndertype) {
  Session s;
  s.run("<Down><Down><Down><Down><Down><Down><Down><Right><Right><Right><Right><Right><Right><Right><Right>"
        "<Right><Right><Right><Right><Right><Right><Right>Q<Left>");
  make_test_box(5, 10, 9, 30);
  s.more("x");
  EXPECT_EQ(s.beeps(), 1);
  EXPECT_EQ(s.ch(7, 15), ' ');
  EXPECT_EQ(layer_char(0, 7, 15), 'Q');
  EXPECT_EQ(layer_char(1, 7, 15), ' ');
  // In insert mode the refused character does not shift the row either.
  s.more("<Left><Ins>y");
  EXPECT_EQ(s.beeps(), 2);
  EXPECT_EQ(layer_char(0, 7, 15), 'Q');
  EXPECT_EQ(layer_char(0, 7, 16), ' ');
  // Backspace onto a covered Cell beeps too and erases nothing.
  s.more("<BS>");
  EXPECT_EQ(s.beeps(), 2);  // the Cell on the left is not owned: stops silently
  EXPECT_EQ(layer_char(0, 7, 15), 'Q');
}

TEST(Covered, UndertypeStoresInvisiblyIntoTheCurrentLayer) {
  Session s;
  s.run("");
  make_test_box(5, 10, 9, 30);
  s.more("<Alt-U><Down><Down><Down><Down><Down><Down><Down><Right><Right><Right><Right><Right><Right><Right>"
         "<Right><Right><Right><Right><Right><Right><Right><Right>x");
  EXPECT_EQ(TheDisplay.modes.undertype, 1);
  EXPECT_EQ(s.beeps(), 0);
  EXPECT_EQ(s.ch(7, 15), ' ');
  EXPECT_EQ(layer_char(0, 7, 15), 'x');
  EXPECT_EQ(layer_char(1, 7, 15), ' ');
  // Once the box is gone the character shows.
  TheDisplay.lay.layer_count = 1;
  repaint_rect(Rect{5, 10, 9, 30});
  EXPECT_EQ(s.ch(7, 15), 'x');
}

TEST(FlatMode, TypingOverABoxWritesTheBackground) {
  Session s;
  s.run("");
  make_test_box(5, 10, 9, 30);
  s.more("<Down><Down><Down><Down><Down><Down><Down><Right><Right><Right><Right><Right><Right><Right>"
         "<Right><Right><Right><Right><Right><Right><Right><Right><Grey+>");
  ASSERT_EQ(TheDisplay.lay.current_layer, 1);
  s.more("<Alt-F>");
  EXPECT_EQ(TheDisplay.lay.current_layer, 0);  // the background at once
  s.more("x");
  EXPECT_EQ(s.beeps(), 0);
  EXPECT_EQ(s.ch(7, 15), 'x');
  EXPECT_EQ(s.attr(7, 15), 0x1E);  // the attribute on the screen stays
  EXPECT_EQ(layer_char(0, 7, 15), 'x');
  EXPECT_EQ(layer_char(1, 7, 15), ' ');
  s.more("<Grey+>");  // in flat mode the background stays current
  EXPECT_EQ(TheDisplay.lay.current_layer, 0);
  s.more("<Alt-F>");
  repaint_rect(Rect{5, 10, 9, 30});
  EXPECT_EQ(s.ch(7, 15), ' ');
}

TEST(PushedKey, ACommandKeyReturnsWithoutReadingTheKeyboard) {
  Session s;
  s.start();
  // The key queue is empty: a read would throw.
  EXPECT_EQ(edit_step(Core.command_keys, key::CtrlD), key::CtrlD);
}

TEST(PushedKey, AnEditKeyIsCarriedOutLikeATypedOne) {
  Session s;
  s.start();
  EXPECT_THROW(edit_step(Core.command_keys, key::Right), headless::KeysExhausted);
  EXPECT_EQ(s.cursor_col(), 1);
}

TEST(PushedKey, F10OpensTheMenuBarAndPutsTheCursorBack) {
  Session s;
  s.run("<Down><Right><F10><Esc>");
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_col(), 1);
  EXPECT_EQ(TheDisplay.video.cursor_depth, 0);
}
