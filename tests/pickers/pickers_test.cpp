// The colour picker, the box-type picker and the character picker.
#include <cstdio>

#include "boxes_shape/box_checks.h"
#include "harness.h"

namespace {
// In code page 437 these are ╒ and ╛. The window tests look for this pair at opposite corners,
// which pins down both the place and the size of a window.
constexpr uint8_t kTopLeft = 0xD5, kBottomRight = 0xBE;  // the pickers' Combo 1 frame

// Runs a picker whose keys run out while it is open.
template <typename Picker>
void leave_open(Picker picker) {
  // A picker returns only when a key ends it. With the keys used up, KeysExhausted unwinds out of
  // the call, and swallowing it here lets the test go on to examine the window still on the
  // screen. Reaching the line after the call therefore means that a key ended the picker too
  // early.
  try {
    picker();
    ADD_FAILURE() << "the picker ended";
  } catch (const headless::KeysExhausted&) {
  }
}
}  // namespace

// ------------------------------------------------------------ colour picker

TEST(ColourPicker, RowsHoldTheFifteenVisibleForegrounds) {
  Session s;
  start_at(s, 0, 0);
  s.more("<Alt-P>");  // left open: window over rows 15-24, columns 33-79
  EXPECT_EQ(s.ch(15, 33), kTopLeft);
  EXPECT_EQ(s.ch(24, 79), kBottomRight);
  EXPECT_EQ(s.row(15).substr(33), "╒═════ ♦ RETURN selects ♦♦ ESCAPE aborts ♦ ═══╕");
  EXPECT_EQ(s.row(24).substr(33), "╘══════ ♦ Toggle blink with GREY PLUS ♦ ══════╛");
  EXPECT_EQ(screen_chars(s, 16, 34, 45), "  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15");
  // 17 is left out because it is 0x11, blue on blue; the row above starts at 1 because 0 is black
  // on black.
  EXPECT_EQ(screen_chars(s, 17, 34, 45), " 16 18 19 20 21 22 23 24 25 26 27 28 29 30 31");
  int numbers = 0;
  for (int b = 0; b < 8; b++) {
    for (int slot = 0; slot < 15; slot++) {
      // A number takes three cells, so slot 14 starts at 34 + 42 = 76 and ends at 78, just inside
      // the frame in column 79.
      int col = 34 + 3 * slot;
      int a = std::atoi(screen_chars(s, 16 + b, col, 3).c_str());
      // Bits 4 to 6 of an attribute are the background, which must equal the grid row; the low
      // four bits are the foreground.
      EXPECT_EQ((a >> 4) & 7, b);
      EXPECT_NE(a & 15, b) << "invisible colour " << a << " shown";
      // The number doubles as its own sample: the three cells it takes are painted in the colour
      // it names.
      for (int i = 0; i < 3; i++) EXPECT_EQ(s.attr(16 + b, col + i), a) << "number " << a;
      numbers++;
    }
  }
  EXPECT_EQ(numbers, 120);
  // The cursor is on the middle of the current colour 15.
  EXPECT_EQ(s.cursor_row(), 16);
  EXPECT_EQ(s.cursor_col(), 34 + 3 * 14 + 1);
  EXPECT_FALSE(s.cursor_hidden());
}

TEST(ColourPicker, BlinkThenEnterOn30Gives158AndEscGivesZero) {
  Session s;
  start_at(s, 3, 5);
  Snapshot before = Snapshot::take();
  // From 15, Down adds 16 to give 31 and Left gives 30; the blink bit adds 128, which makes 158.
  s.more("<Alt-P><Grey+><Down><Left><Enter>");
  EXPECT_EQ(TheDisplay.modes.paint_colour, 158);
  expect_same(before, Snapshot::take());
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 5);

  // The second Grey+ takes the blink bit off again. Reaching 30 by the same moves also shows that
  // the picker starts from 15 again and not from the 158 chosen before.
  s.more("<Alt-P><Grey+><Grey+><Down><Left><Enter>");
  EXPECT_EQ(TheDisplay.modes.paint_colour, 30);
  // Esc does not keep the earlier 30: the paint colour goes back to 0.
  s.more("<Alt-P><Down><Down><Esc>");
  EXPECT_EQ(TheDisplay.modes.paint_colour, 0);
  expect_same(before, Snapshot::take());
}

TEST(ColourPicker, GreyPlusSetsTheBlinkBitOfTheWholeGrid) {
  Session s;
  start_at(s, 0, 0);
  s.more("<Alt-P><Grey+>");
  EXPECT_EQ(s.attr(16, 34), 0x81);
  // The last cell holds 127, and 0x7F with the blink bit 0x80 is 0xFF.
  EXPECT_EQ(s.attr(23, 78), 0xFF);
  EXPECT_EQ(s.attr(15, 34), 0x0F) << "the frame is not part of the grid";
}

TEST(ColourPicker, StartAndMoves) {
  // A start colour with equal foreground and background moves to the next foreground, as 0x11 to
  // 0x12, and a blink bit is dropped. Left and Right run on across row ends, 15 to 16 and back,
  // but moves past the edge of the grid leave the selection where it is.
  struct Case {
    uint8_t current;
    const char* keys;
    uint8_t result;
  } cases[] = {
      {0x0F, "", 0x0F},          {0x11, "", 0x12},          {0x9E, "", 0x1E},  // not in the grid: nearest
      {0x00, "", 0x01},          {0x77, "", 0x78},          {0x70, "", 0x70},
      {0x0F, "<Right>", 16},     {0x0F, "<Left>", 14},      {0x0F, "<Up>", 15},
      {0x0F, "<Down>", 31},      {0x10, "<Left>", 15},      {0x01, "<Left>", 1},
      {0x7F, "<Right>", 127},    {0x7F, "<Down>", 127},     {0x0F, "x<Home><Ins>", 15},
  };
  for (const Case& c : cases) {
    Session s;
    start_at(s, 0, 0);
    // The picker takes its starting colour from here, so this must be set before Alt-P opens it.
    TheDisplay.lay.layers[0].inside_colour = c.current;
    s.more(std::string("<Alt-P>") + c.keys + "<Enter>");
    EXPECT_EQ(TheDisplay.modes.paint_colour, c.result) << "from " << int(c.current) << " with " << c.keys;
  }
}

TEST(ColourPicker, WindowOppositeTheCursor) {
  struct Case {
    // The window takes the half the cursor is not in, judged separately for rows and columns. Row
    // 11 still sends it to the bottom and row 12 to the top; column 39 sends it right and column
    // 40 left.
    int row, col, top, left;
  } cases[] = {{0, 0, 15, 33}, {20, 70, 0, 0}, {12, 40, 0, 0}, {11, 39, 15, 33}, {24, 0, 0, 33}};
  for (const Case& c : cases) {
    Session s;
    start_at(s, c.row, c.col);
    s.more("<Alt-P>");
    EXPECT_EQ(s.ch(c.top, c.left), kTopLeft) << c.row << "," << c.col;
    // The window is 10 rows by 47 columns, so from 15,33 it ends exactly at 24,79.
    EXPECT_EQ(s.ch(c.top + 9, c.left + 46), kBottomRight) << c.row << "," << c.col;
  }
}

// ---------------------------------------------------------- box-type picker

TEST(BoxTypePicker, HotKeyEndsAtOnce) {
  struct Case {
    const char* keys;
    int style;
  } cases[] = {{"S", 0}, {"D", 1}, {"1", 2}, {"2", 3}, {"B", 4}, {"d", 1}, {"b", 4}, {"<Right>s", 0}};
  for (const Case& c : cases) {
    Session s;
    s.start();
    Snapshot before = Snapshot::take();
    s.keys(c.keys);
    EXPECT_EQ(pick_box_type(), c.style) << c.keys;  // no Enter needed: it would run out of keys
    expect_same(before, Snapshot::take());
    EXPECT_EQ(Ui.line.value_count, 0);
  }
}

TEST(BoxTypePicker, CursorKeysAndSpace) {
  // Unlike the colour grid, this row of options wraps: Left from 0 gives 4, and Right from 4 gives
  // 0. Letters that begin no option are passed over.
  struct Case {
    const char* keys;
    int style;
  } cases[] = {
      {"<Enter>", 0},
      {"<Space><Enter>", 1},  // the next option that begins with a blank
      {"<Space><Space><Enter>", 2},
      {"<Space><Space><Space><Space><Enter>", 0},  // B)lank does not
      {"<Down><Enter>", 1},  // five per row: Down acts as Right
      {"<Up><Enter>", 4},
      {"<Left><Enter>", 4},
      {"<End><Enter>", 4},
      {"<End><Right><Enter>", 0},
      {"<Right><Right><Home><Enter>", 0},
      {"xyz<Right><Enter>", 1},
  };
  for (const Case& c : cases) {
    Session s;
    s.start();
    s.keys(c.keys);
    EXPECT_EQ(pick_box_type(), c.style) << c.keys;
    EXPECT_EQ(s.hl.next_key, s.hl.keys.size()) << c.keys;  // ended by its last key
  }
  Session s;
  s.start();
  s.keys("<Right><Esc>");
  // Esc needs a result of its own, because 0 already means the first option.
  EXPECT_EQ(pick_box_type(), std::nullopt);
  EXPECT_EQ(s.hl.next_key, s.hl.keys.size());
}

TEST(BoxTypePicker, LayoutOverTheBottomRows) {
  Session s;
  s.start();
  s.keys("<Right>");
  leave_open(pick_box_type);
  EXPECT_EQ(s.row(22), "╒═════ Pick Box Type With First Letter or Use Cursor Keys and Press Enter ═════╕");
  EXPECT_EQ(s.row(23), "│   S)ingle         D)ouble          Combo 1)       Combo 2)       B)lank      │");
  EXPECT_EQ(s.ch(24, 0), 0xD4);
  EXPECT_EQ(s.ch(24, 79), kBottomRight);
  for (int c = 19; c < 28; c++) EXPECT_EQ(s.attr(23, c), 0x70);  // " D)ouble " selected
  EXPECT_EQ(s.attr(23, 3), 0x0F);
  EXPECT_EQ(s.attr(23, 28), 0x0F);
  EXPECT_TRUE(s.cursor_hidden());
}

TEST(BoxTypePicker, SharedStartIndex) {
  // The five options are 0 to 4. A start index outside them, such as -1 or 5, falls back to 0
  // instead of being clamped to the nearest end.
  struct Case {
    int start, style;
  } cases[] = {{3, 3}, {4, 4}, {64, 0}, {-1, 0}, {5, 0}};
  for (const Case& c : cases) {
    Session s;
    s.start();
    Ui.pick.shared_start = int16_t(c.start);
    s.keys("<Enter>");
    EXPECT_EQ(pick_box_type(), c.style) << "start index " << c.start;
  }
}

// --------------------------------------------------------- character picker

TEST(CharacterPicker, ChoicesThroughAnyCharacter) {
  // Entry n stands for character n + 1, 32 to a row, so Down from 1 gives 33 and Up from 254 gives
  // 222. A repeated letter goes on to the next cell showing it in either case: P finds 0x50, then
  // 0x70, then 0x90, whose cell shows a P.
  struct Case {
    const char* keys;
    uint8_t ch;
  } cases[] = {
      {"<Enter>", 1},          {"a<Enter>", 0x41},        {"A<Enter>", 0x41},
      {"ab<Enter>", 0x42},     {"P<Enter>", 0x50},        {"<Space><Enter>", 0x20},
      {"aa<Enter>", 0x61},     {"PPP<Enter>", 0x90},      {"<Down>pp<Enter>", 0x70},  // either case, in turn
      {"<0x00FE><Enter>", 254},  // the last one too
      {"<End><Enter>", 254},   {"<Left><Enter>", 254},    {"<End><Right><Enter>", 1},
      {"<Down><Enter>", 33},   {"<End><Down><Enter>", 254}, {"<End><Up><Enter>", 222},
      {"<Up><Enter>", 1},      {"<0x00FF>", 1},           {"<Right><Esc>", 0},
  };
  for (const Case& c : cases) {
    Session s;
    start_at(s, 5, 5);
    Snapshot before = Snapshot::take(false);
    s.more(std::string("<Ctrl-S><Ctrl-A>") + c.keys);
    EXPECT_EQ(TheDisplay.modes.draw_char, c.ch) << c.keys;
    EXPECT_EQ(TheDisplay.modes.draw_single, 0);
    EXPECT_EQ(TheDisplay.modes.draw_double + TheDisplay.modes.draw_blank, 0);
    EXPECT_EQ(s.cursor_row(), 5);
    EXPECT_EQ(s.cursor_col(), 5);
    expect_same(before, Snapshot::take(false));
  }
}

TEST(CharacterPicker, ReopensOnTheLastChoice) {
  Session s;
  s.start();
  s.more("<Ctrl-A>a<Enter>");
  s.more("<Ctrl-A><Enter>");
  EXPECT_EQ(TheDisplay.modes.draw_char, 0x41);
  s.more("<Ctrl-A><Right><Enter>");
  EXPECT_EQ(TheDisplay.modes.draw_char, 0x42);
  s.more("<Ctrl-A><Home><Esc>");  // Esc keeps the last choice
  EXPECT_EQ(TheDisplay.modes.draw_char, 0);
  // The remembered position is separate from draw_char: Esc has just set that to 0, yet the list
  // reopens on 0x42 and not on the entry Home moved to.
  s.more("<Ctrl-A><Enter>");
  EXPECT_EQ(TheDisplay.modes.draw_char, 0x42);
  // The box-type picker, sharing the start index, starts on its first option.
  s.keys("<Enter>");
  // The index left behind is 65, the entry of 0x42, which is beyond the five box types.
  EXPECT_EQ(pick_box_type(), 0);
}

TEST(CharacterPicker, WindowAwayFromTheCursorOffersOneTo254) {
  struct Case {
    int row, col, top, left;
  } cases[] = {{0, 0, 15, 13}, {20, 70, 0, 0}, {12, 40, 0, 0}, {11, 39, 15, 13}};
  for (const Case& c : cases) {
    Session s;
    start_at(s, c.row, c.col);
    s.more("<Ctrl-A>");
    const int t = c.top, l = c.left;
    EXPECT_EQ(s.ch(t, l), kTopLeft) << c.row << "," << c.col;
    EXPECT_EQ(s.ch(t + 9, l + 66), kBottomRight) << c.row << "," << c.col;
    EXPECT_EQ(screen_chars(s, t, l + 2, 62),
              " \x04 Select character to use \x04 RETURN selects \x04 ESCAPE aborts \x04 ");
    EXPECT_EQ(s.ch(t + 1, l + 2), 0x01);
    EXPECT_EQ(s.attr(t + 1, l + 2), 0x70) << "selected first";
    EXPECT_EQ(s.ch(t + 1, l + 3), ' ');
    // Entry e is at row t + 1 + e / 32 and column l + 2 + 2 * (e % 32), with a blank after the
    // character. Entry 64 thus opens the third row, and entry 253 is slot 29 of the eighth.
    EXPECT_EQ(s.ch(t + 3, l + 2 + 2 * 0), 0x41);   // entry 64
    EXPECT_EQ(s.ch(t + 5, l + 2 + 2 * 15), 'P');   // 0x90
    EXPECT_EQ(s.ch(t + 5, l + 2 + 2 * 23), 'X');   // 0x98
    EXPECT_EQ(s.ch(t + 8, l + 2 + 2 * 29), 0xFE);  // entry 253, the last
    EXPECT_EQ(s.ch(t + 8, l + 2 + 2 * 30), ' ');   // 255 is not offered
    EXPECT_TRUE(s.cursor_hidden());
  }
}

TEST(PaintColour, ChosenColourPaintsTypedText) {
  Session s;
  start_at(s, 2, 2);
  s.more("<Alt-P><Down><Left><Enter>AB");
  EXPECT_EQ(TheDisplay.modes.paint_colour, 30);
  EXPECT_EQ(s.ch(2, 2), 'A');
  EXPECT_EQ(s.attr(2, 3), 30);
  // The colour must reach the layer's own cells as well as the screen.
  EXPECT_EQ(layer_attr(0, 2, 2), 30);
}
