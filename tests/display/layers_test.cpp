// The layer table: hit test, writes into the design, composition, absorption.
#include "harness.h"

namespace {
// Returns the new box's index in TheDisplay.lay.layers. The background is 0, so a test's first box
// is 1.
int make_box(int top, int left, int bottom, int right, int style, uint8_t colour) {
  return make_test_box(top, left, bottom, right, style, colour);
}

// Each test begins with a started session. s.ch and s.attr read the screen, layer_char and
// layer_attr what a Layer stores; checking both tells a screen-only change from a change to the
// design.
struct Design : ::testing::Test {
  Session s;
  void SetUp() override { s.start(); }
};
}  // namespace

using Layers = Design;

TEST_F(Layers, HitTestFindsTheTopmostLayer) {
  int a = make_box(2, 2, 10, 30, 0, 0x1F);
  int b = make_box(5, 20, 12, 50, 1, 0x2F);
  // The box made later lies on top: (6,25) is inside both rectangles and must give b. (13,40) is
  // one row below b's last row, 12.
  struct { int row, col, want; } cases[] = {{0, 0, 0}, {3, 3, a}, {6, 25, b}, {11, 40, b}, {10, 5, a}, {13, 40, 0}};
  for (auto& c : cases) {
    set_cursor_vars(c.row, c.col);
    EXPECT_EQ(top_layer_at_cursor(), c.want) << c.row << "," << c.col;
  }
  TheDisplay.modes.flat = 1;
  set_cursor_vars(6, 25);
  EXPECT_EQ(top_layer_at_cursor(), 0);
  // Block marking passes limits that see the boxes.
  EXPECT_EQ(top_layer_at_cursor(every_layer()), b);
}

// A zero character or attribute leaves that byte as it is: 'A' with 0x1E, then 0 with 0x4F, gives
// 'A' with 0x4F. put_cell does not advance the cursor, so the three writes share (4,4).
TEST_F(Layers, PutCellWithZeroKeepsThatByte) {
  move_cursor(4, 4);
  put_cell('A', 0x1E, design_pen());
  put_cell(0, 0x4F, design_pen());
  EXPECT_EQ(s.ch(4, 4), 'A');
  EXPECT_EQ(s.attr(4, 4), 0x4F);
  put_cell('B', 0, design_pen());
  EXPECT_EQ(s.ch(4, 4), 'B');
  EXPECT_EQ(s.attr(4, 4), 0x4F);
  EXPECT_EQ(layer_char(0, 4, 4), 'B');
  EXPECT_EQ(layer_attr(0, 4, 4), 0x4F);
}

TEST_F(Layers, TypingUnderACoveringLayer) {
  make_box(2, 2, 6, 20, 0, 0x1F);
  // Undertype off: refused with a beep, nothing changes.
  move_cursor(4, 5);
  put_char('Q', design_pen());
  EXPECT_EQ(s.beeps(), 1);
  EXPECT_EQ(s.ch(4, 5), ' ');
  EXPECT_EQ(layer_char(0, 4, 5), ' ');
  EXPECT_EQ(layer_char(1, 4, 5), ' ');
  // Undertype on: stored invisibly in the background, shown once the box goes.
  TheDisplay.modes.undertype = 1;
  move_cursor(4, 5);
  put_char('Q', design_pen());
  EXPECT_EQ(s.beeps(), 1);
  EXPECT_EQ(s.ch(4, 5), ' ');
  EXPECT_EQ(layer_char(0, 4, 5), 'Q');
  // A count of 1 leaves the background alone in the table, but the screen shows the box until
  // repaint_rect composes the area again.
  TheDisplay.lay.layer_count = 1;
  repaint_rect(Rect{2, 2, 6, 20});
  EXPECT_EQ(s.ch(4, 5), 'Q');
}

TEST_F(Layers, FlatModeWritesTheBackgroundOverBoxes) {
  make_box(2, 2, 6, 20, 0, 0x1F);
  TheDisplay.modes.flat = 1;
  move_cursor(4, 5);
  put_char('F', design_pen());
  EXPECT_EQ(s.ch(4, 5), 'F');
  EXPECT_EQ(s.attr(4, 5), 0x1F);  // flat mode keeps the attribute shown
  EXPECT_EQ(layer_char(0, 4, 5), 'F');
  EXPECT_EQ(layer_char(1, 4, 5), ' ');
  TheDisplay.modes.flat = 0;
  repaint_rect(Rect{0, 0, 24, 79});
  EXPECT_EQ(s.ch(4, 5), ' ');
}

TEST_F(Layers, PaintColourAppliesToEveryWriteButScreenOnly) {
  TheDisplay.modes.paint_colour = 0x4E;
  move_cursor(1, 1);
  put_char('P', design_pen());
  EXPECT_EQ(s.attr(1, 1), 0x4E);
  EXPECT_EQ(layer_attr(0, 1, 1), 0x4E);
  move_cursor(1, 2);
  // A screen pen ignores paint_colour and stores nothing: 0x0A is shown and the background keeps
  // its blank.
  put_cell('S', 0x0A, screen_pen(0x0A));
  EXPECT_EQ(s.attr(1, 2), 0x0A);
  EXPECT_EQ(layer_char(0, 1, 2), ' ');
}

TEST_F(Layers, PutCharWrapsInTheEditingWindow) {
  // The window holds 2 rows of 3 Cells, and the cursor must start at its top left, as no
  // move_cursor follows. 'a' to 'f' fill it; 'g' and 'h' then overwrite the last Cell in turn.
  set_window(Rect{3, 10, 4, 12}, 0x0F);
  for (char c : std::string("abcdefgh")) put_char(uint8_t(c), design_pen());
  EXPECT_EQ(s.row(3).substr(10, 3), "abc");
  EXPECT_EQ(s.row(4).substr(10, 2), "de");
  EXPECT_EQ(TheDisplay.video.cursor_row, 4);
  EXPECT_EQ(TheDisplay.video.cursor_col, 12);  // stays on the last column of the last row
  EXPECT_EQ(s.ch(4, 12), 'h');
}

TEST_F(Layers, AbsorbSkipsTheStatusArea) {
  // write_string_at changes the screen only, so the text reaches the background through
  // absorb_rect. 'J' stands at column 69, the first one held back while status_flag is set.
  write_string_at(0, 60, "ABCDEFGHIJKLMNOPQRST", 0x0F);
  absorb_rect(Rect{0, 0, 0, 79});
  EXPECT_EQ(layer_char(0, 0, 60), 'A');
  EXPECT_EQ(layer_char(0, 0, 68), 'I');
  EXPECT_EQ(layer_char(0, 0, 69), ' ');
  EXPECT_EQ(layer_char(0, 0, 79), ' ');
  TheDisplay.modes.status_flag = 0;
  absorb_rect(Rect{0, 0, 0, 79});
  EXPECT_EQ(layer_char(0, 0, 69), 'J');
}

TEST_F(Layers, AbsorbCharactersOnlySkipsBorders) {
  int b = make_box(2, 2, 6, 20, 0, 0x1F);
  write_string_at(2, 2, "XXXX", 0x4F);  // over the top border
  write_string_at(4, 4, "in", 0x4F);
  // With chars_only a border Cell keeps its line character although the screen shows 'X' there;
  // inside the box the character is taken over without its colour.
  absorb_rect(Rect{2, 2, 6, 20}, whole_table(), {.chars_only = true});
  EXPECT_EQ(layer_char(b, 2, 3), 0xC4);
  EXPECT_EQ(layer_char(b, 4, 4), 'i');
  EXPECT_EQ(layer_attr(b, 4, 4), 0x1F);  // attributes stay
}

TEST_F(Layers, EnterLayerTakesTheCursorOffTheBorder) {
  int b = make_box(2, 2, 6, 20, 0, 0x1F);
  // (2,2) is the box's corner. Entering sets the window to the inside, rows 3 to 5 and columns 3
  // to 19, and moves the cursor to (3,3).
  move_cursor(2, 2);
  select_layer_under_cursor(0);
  EXPECT_EQ(TheDisplay.lay.current_layer, b);
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 3);
  EXPECT_EQ(TheDisplay.video.win_top, 3);
  EXPECT_EQ(TheDisplay.video.win_right, 19);
  EXPECT_EQ(TheDisplay.video.text_colour, 0x1F);
  // A Blank box's inside is its whole rectangle.
  int blank = make_box(10, 10, 12, 30, 4, 0x2E);
  move_cursor(10, 10);
  select_layer_under_cursor(0);
  EXPECT_EQ(TheDisplay.lay.current_layer, blank);
  EXPECT_EQ(TheDisplay.video.win_top, 10);
  EXPECT_EQ(TheDisplay.video.win_left, 10);
  EXPECT_EQ(s.cursor_row(), 10);
  leave_layer();
  EXPECT_EQ(TheDisplay.lay.current_layer, 0);
  leave_layer();  // on the background already: the Grey - command beeps, not the verb
  EXPECT_EQ(s.beeps(), 0);
  move_cursor(20, 70);
  // Only the background lies at (20,70): argument 0 beeps, argument 1 leaves the beep count at 1.
  select_layer_under_cursor(0);
  EXPECT_EQ(s.beeps(), 1);
  select_layer_under_cursor(1);
  EXPECT_EQ(s.beeps(), 1);
}

TEST_F(Layers, LayerContextParksAndResumes) {
  int b = make_box(2, 2, 6, 20, 0, 0x1F);
  move_cursor(4, 5);
  select_layer_under_cursor(0);
  // Pushing returns to the background and its window down to row 24 but leaves the cursor at
  // (4,5). Popping enters b again, with the window's bottom at 5, one row above the border.
  push_layer_context();
  EXPECT_EQ(TheDisplay.lay.current_layer, 0);
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 5);
  EXPECT_EQ(TheDisplay.video.win_bottom, 24);
  pop_layer_context();
  EXPECT_EQ(TheDisplay.lay.current_layer, b);
  EXPECT_EQ(TheDisplay.video.win_bottom, 5);
}

// The two fills treat a Blank box differently: colour_rect stops short of its outermost Cells,
// while fill_rect_char goes up to its edges. A box with a drawn border keeps both bytes there.
TEST_F(Layers, BlockFillsRespectBoxEdges) {
  int plain = make_box(2, 2, 6, 10, 0, 0x1F);
  int blank = make_box(2, 20, 6, 28, 4, 0x2E);
  colour_rect(Rect{0, 0, 8, 40}, 0x4C, design_pen());
  EXPECT_EQ(layer_attr(0, 0, 0), 0x4C);
  EXPECT_EQ(layer_attr(plain, 2, 2), 0x1F);   // border untouched
  EXPECT_EQ(layer_attr(plain, 3, 3), 0x4C);   // inside coloured
  EXPECT_EQ(layer_attr(blank, 2, 20), 0x2E);  // a Blank box keeps its outermost Cells
  EXPECT_EQ(layer_attr(blank, 3, 21), 0x4C);
  // The bottom and right lines keep their colour too, of both boxes.
  for (int c = 2; c <= 10; c++) EXPECT_EQ(layer_attr(plain, 6, c), 0x1F) << c;
  for (int r = 2; r <= 6; r++) EXPECT_EQ(layer_attr(plain, r, 10), 0x1F) << r;
  for (int c = 20; c <= 28; c++) EXPECT_EQ(layer_attr(blank, 6, c), 0x2E) << c;
  for (int r = 2; r <= 6; r++) EXPECT_EQ(layer_attr(blank, r, 28), 0x2E) << r;
  EXPECT_EQ(layer_attr(plain, 5, 9), 0x4C);
  fill_rect_char(Rect{0, 0, 8, 40}, '#', design_pen());
  // Every border Cell keeps its character, the bottom and right lines too.
  for (int c = 2; c <= 10; c++) {
    EXPECT_EQ(layer_char(plain, 2, c), c == 2 ? 0xDA : c == 10 ? 0xBF : 0xC4) << c;
    EXPECT_EQ(layer_char(plain, 6, c), c == 2 ? 0xC0 : c == 10 ? 0xD9 : 0xC4) << c;
  }
  for (int r = 3; r <= 5; r++) {
    EXPECT_EQ(layer_char(plain, r, 2), 0xB3) << r;
    EXPECT_EQ(layer_char(plain, r, 10), 0xB3) << r;
  }
  EXPECT_EQ(layer_char(plain, 3, 3), '#');
  EXPECT_EQ(layer_char(blank, 2, 20), '#');   // ... but is filled to its edges
  EXPECT_EQ(TheDisplay.modes.flat, 0);
}

TEST(FitBackground, From25To43Rows) {
  Session s(pc::Adapter::EGA);
  s.start();
  int b = make_box(3, 3, 8, 30, 1, 0x1F);
  write_string_at(5, 5, "box text", 0x1F);
  absorb_rect(Rect{5, 5, 5, 12});
  int before = TheDisplay.heap.top;
  // The order matters: the font gives the machine 43 rows, detect_rows picks that up, and
  // fit_background_rows grows the background to match.
  pc::bios_load_8x8_font();
  detect_rows();
  fit_background_rows();
  EXPECT_EQ(TheDisplay.lay.layers[0].rect.bottom, 42);
  EXPECT_EQ(TheDisplay.heap.top, before + 18 * 80);
  // The background's Cells start at 0 of the heap, so growing it by 18 * 80 = 1440 Cells moves the
  // box's Cells from 2000 to 3440.
  EXPECT_EQ(TheDisplay.lay.layers[b].cells, 43 * 80);
  repaint_rect(Rect{0, 0, 42, 79});
  EXPECT_EQ(s.ch(5, 5), 'b');
  EXPECT_EQ(s.ch(5, 12), 't');
  EXPECT_EQ(s.ch(3, 3), 0xC9);
  for (int r = 25; r < 43; r++) {
    EXPECT_EQ(layer_char(0, r, 0), ' ');
    EXPECT_EQ(layer_attr(0, r, 79), 0x0F);
  }
}

TEST(FitBackground, FullHeapKeepsTheBackground) {
  Session s(pc::Adapter::EGA);
  s.start();
  // Only 100 Cells are left where 18 more rows need 1440, so the background must stay at 25 rows,
  // with one beep.
  TheDisplay.heap.top = kHeapCells - 100;
  pc::bios_load_8x8_font();
  detect_rows();
  fit_background_rows();
  EXPECT_EQ(TheDisplay.lay.layers[0].rect.bottom, 24);
  EXPECT_EQ(TheDisplay.heap.top, kHeapCells - 100);
  EXPECT_EQ(s.beeps(), 1);
}
