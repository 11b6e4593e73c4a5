// Draw modes, auto-join, Join Lines At Cursor and Make All Lines Join.
#include "core/box_fixture.h"
#include "draw/draw.h"
#include "harness.h"

namespace {
constexpr uint8_t B = ' ', H1 = 0xC4, H2 = 0xCD, V1 = 0xB3, V2 = 0xBA;

std::string go(int row, int col) {
  std::string k;
  for (int i = 0; i < row; i++) k += "<Down>";
  for (int i = 0; i < col; i++) k += "<Right>";
  return k;
}

std::string repeat(const char* key, int n) {
  std::string k;
  for (int i = 0; i < n; i++) k += key;
  return k;
}
}  // namespace

TEST(JoinTable, CentreAndFourNeighbours) {
  struct Case {
    uint8_t up, left, right, down, centre, expected;
  };
  const Case cases[] = {
      // Group A: a single line from above.
      {V1, H2, H2, V1, B, 0xD8},    // ╪
      {V1, B, B, B, H2, 0xCF},      // ╧
      {V1, B, B, V1, H1, 0xC5},     // ┼
      {V1, H1, H1, B, B, 0xC1},     // ┴
      {V1, H1, B, V1, V1, 0xB4},    // ┤
      {V1, H1, B, B, V1, 0xD9},     // ┘
      {V1, H2, B, V1, V1, 0xB5},    // ╡
      {V1, H2, B, B, V1, 0xBE},     // ╛
      {V1, B, H2, V1, V1, 0xC6},    // ╞
      {V1, B, H2, B, V1, 0xD4},     // ╘
      {V1, B, H1, V1, V1, 0xC3},    // ├
      {V1, B, H1, B, V1, 0xC0},     // └
      {V1, B, B, V1, 'x', 0xB3},    // │
      {V1, B, B, B, 'x', 'x'},      // unchanged
      {V1, H1, H2, V1, V1, 0xB4},   // L = H1 is looked at first
      {V1, H2, H1, V1, V1, 0xB5},   // then L = H2
      {V1, B, B, V2, H1, 0xC1},     // the double line below is ignored
      {0xC2, B, B, 0xC1, H1, 0xC5}, // tees count by their strokes
      // Group B: a single line from below only.
      {B, H2, H2, V1, B, 0xD1},     // ╤
      {B, B, B, V1, H1, 0xC2},      // ┬
      {B, H1, B, V1, V1, 0xBF},     // ┐
      {B, H2, B, V1, V1, 0xB8},     // ╕
      {B, B, H2, V1, V1, 0xD5},     // ╒
      {B, B, H1, V1, V1, 0xDA},     // ┌
      {B, B, B, V1, V1, V1},        // unchanged
      {V2, B, B, V1, H2, 0xD1},     // a single line below wins over a double above
      // Group C: a double line from above.
      {V2, H1, H1, V2, H2, 0xD7},   // ╫ (H1 is looked at before H2)
      {V2, B, B, B, H1, 0xD0},      // ╨
      {V2, H2, H2, V2, B, 0xCE},    // ╬
      {V2, B, B, B, H2, 0xCA},      // ╩
      {V2, H2, H1, V2, V2, 0xB9},   // ╣ (L = H2 first)
      {V2, H2, B, B, V2, 0xBC},     // ╝
      {V2, H1, H2, V2, V2, 0xB6},   // ╢
      {V2, H1, B, B, V2, 0xBD},     // ╜
      {V2, B, H1, V2, V2, 0xC7},    // ╟
      {V2, B, H1, B, V2, 0xD3},     // ╙
      {V2, B, H2, V2, V2, 0xCC},    // ╠
      {V2, B, H2, B, V2, 0xC8},     // ╚
      {V2, B, B, V2, 'x', 0xBA},    // ║
      {V2, B, B, B, 'x', 'x'},      // unchanged
      // Group D: a double line from below only.
      {B, B, B, V2, H1, 0xD2},      // ╥
      {B, H2, H2, V2, B, 0xCB},     // ╦
      {B, H2, H1, V2, V2, 0xBB},    // ╗
      {B, H1, B, V2, V2, 0xB7},     // ╖
      {B, B, H1, V2, V2, 0xD6},     // ╓
      {B, B, H2, V2, V2, 0xC9},     // ╔
      {B, B, B, V2, 'x', 'x'},      // unchanged
      // No vertical line touches the Cell.
      {B, H1, H1, B, 0xC5, 0xC5},
      {H1, B, B, H2, V1, V1},
      {0xC1, B, B, 0xC2, H1, H1},   // ┴ above and ┬ below have no stroke towards it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.up) << " " << int(c.left) << " " << int(c.right) << " "
                                    << int(c.down) << " " << int(c.centre));
    EXPECT_EQ(join_char(c.up, c.left, c.right, c.down, c.centre), c.expected);
  }
}

// Every code as the neighbour above, below, left and right: a vertical
// neighbour counts by the stroke it has towards the Cell, a horizontal one only
// when it is a plain line.
TEST(JoinTable, EveryCodeAsANeighbour) {
  const std::string single_down = "\xB3\xDA\xC2\xBF\xC3\xC5\xB4\xD8\xD5\xD1\xB8\xC6\xB5";
  const std::string single_up = "\xB3\xC0\xC1\xD9\xC3\xC5\xB4\xD8\xD4\xCF\xBE\xC6\xB5";
  const std::string double_down = "\xBA\xC9\xCB\xBB\xCC\xCE\xB9\xD7\xD6\xD2\xB7\xC7\xB6";
  const std::string double_up = "\xBA\xC8\xCA\xBC\xCC\xCE\xB9\xD7\xD3\xD0\xBD\xC7\xB6";
  auto in = [](const std::string& set, int x) { return set.find(char(x)) != std::string::npos; };
  for (int x = 0; x < 256; x++) {
    const uint8_t n = uint8_t(x);
    SCOPED_TRACE(testing::Message() << std::hex << x);
    // Above, with a horizontal line through the centre and nothing below.
    EXPECT_EQ(join_char(n, B, B, B, H1), in(single_down, x) ? 0xC1 : in(double_down, x) ? 0xD0 : H1);  // ┴ ╨
    // Below, nothing above.
    EXPECT_EQ(join_char(B, B, B, n, H1), in(single_up, x) ? 0xC2 : in(double_up, x) ? 0xD2 : H1);  // ┬ ╥
    // Below a line from above: does the line go on?
    EXPECT_EQ(join_char(V1, B, B, n, H2), in(single_up, x) ? 0xD8 : 0xCF);  // ╪ ╧
    EXPECT_EQ(join_char(V2, B, B, n, H1), in(single_up, x) ? 0xC2 : in(double_up, x) ? 0xD7 : 0xD0);  // ┬ ╫ ╨
    // Left and right.
    EXPECT_EQ(join_char(V1, n, B, V1, 'c'), n == H1 ? 0xB4 : n == H2 ? 0xB5 : 0xB3);  // ┤ ╡ │
    EXPECT_EQ(join_char(V2, B, n, B, 'c'), n == H1 ? 0xD3 : n == H2 ? 0xC8 : 'c');    // ╙ ╚
  }
}

TEST(Drawing, SingleLineToTheRightLeavesTheRestingCellEmpty) {
  Session s;
  s.run(go(5, 10) + "<Ctrl-S><Right><Right><Right>");
  EXPECT_EQ(s.ch(5, 10), H1);
  EXPECT_EQ(s.ch(5, 11), H1);
  EXPECT_EQ(s.ch(5, 12), H1);
  EXPECT_EQ(s.ch(5, 13), B);
  EXPECT_EQ(s.cursor_col(), 13);
  EXPECT_EQ(layer_char(0, 5, 12), H1);
  EXPECT_EQ(s.attr(5, 11), 0x0F);
  EXPECT_EQ(Draw.prev_draw_key, 0x4D00);
}

TEST(Drawing, CornerCompletesOnTheSecondDown) {
  Session s;
  s.run(go(5, 10) + "<Alt-A><Ctrl-S><Right><Down>");
  EXPECT_EQ(s.ch(5, 10), H1);
  EXPECT_EQ(s.ch(5, 11), V1);
  s.more("<Down>");
  EXPECT_EQ(s.ch(5, 11), 0xBF);  // ┐
  EXPECT_EQ(layer_char(0, 5, 11), 0xBF);
  EXPECT_EQ(s.ch(6, 11), V1);
}

TEST(Drawing, Crossings) {
  struct Case {
    const char* vertical;
    const char* horizontal;
    uint8_t expected;
  };
  // A vertical line at column 20 from row 5 (going Down three times: rows 5..7
  // or, from row 4, rows 4..8), then a horizontal line along row 5 or 6.
  const Case cases[] = {
      {"<Ctrl-S>", "<Ctrl-S>", 0xC5},  // ┼
      {"<Ctrl-D>", "<Ctrl-S>", 0xD7},  // ╫
      {"<Ctrl-D>", "<Ctrl-D>", 0xCE},  // ╬
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vertical) + c.horizontal);
    Session s;
    s.run(go(4, 20) + c.vertical + repeat("<Down>", 5) + "<Ctrl-Q><Up><Up><Up><Left><Left><Left><Alt-A>" +
          c.horizontal + repeat("<Right>", 6));
    EXPECT_EQ(s.ch(6, 20), c.expected);
    EXPECT_EQ(layer_char(0, 6, 20), c.expected);
    EXPECT_EQ(s.ch(6, 19), c.horizontal[6] == 'S' ? H1 : H2);
  }
  // The other way round: a horizontal line along row 6 from column 17, then a
  // vertical one drawn upwards through it from row 8. The crossing Cell gets
  // its line above only when the next Up refits it from behind.
  const Case upwards[] = {
      {"<Ctrl-S>", "<Ctrl-S>", 0xC5},  // ┼
      {"<Ctrl-D>", "<Ctrl-S>", 0xD7},  // ╫
      {"<Ctrl-D>", "<Ctrl-D>", 0xCE},  // ╬
      {"<Ctrl-S>", "<Ctrl-D>", 0xD8},  // ╪
  };
  for (const Case& c : upwards) {
    SCOPED_TRACE(std::string("upwards ") + c.vertical + c.horizontal);
    Session s;
    s.run(go(6, 17) + c.horizontal + repeat("<Right>", 6) + "<Ctrl-Q><Down><Down><Left><Left><Left><Alt-A>" +
          c.vertical + repeat("<Up>", 5));
    EXPECT_EQ(s.ch(6, 20), c.expected);
    EXPECT_EQ(layer_char(0, 6, 20), c.expected);
    EXPECT_EQ(s.cursor_row(), 3);
  }
  // Leftwards along row 6 from column 23 through a vertical line drawn as in
  // the first cases, in each of the four mixes. Stopped with the cursor on the
  // line, the line is untouched: only the Cell behind is refitted, never the
  // one ahead.
  for (const Case& c : upwards) {
    SCOPED_TRACE(std::string("leftwards ") + c.vertical + c.horizontal);
    Session s;
    s.run(go(4, 20) + c.vertical + repeat("<Down>", 5) + "<Ctrl-Q><Up><Up><Up><Right><Right><Right><Alt-A>" +
          c.horizontal + repeat("<Left>", 3));
    EXPECT_EQ(s.ch(6, 20), c.vertical[6] == 'S' ? V1 : V2);
    s.more(repeat("<Left>", 3));
    EXPECT_EQ(s.ch(6, 20), c.expected);
    EXPECT_EQ(layer_char(0, 6, 20), c.expected);
    EXPECT_EQ(s.ch(6, 21), c.horizontal[6] == 'S' ? H1 : H2);
    EXPECT_EQ(s.cursor_col(), 17);
  }
}

TEST(Drawing, CornersCompleteOnTheSecondStepInEveryDirection) {
  struct Case {
    int row, col;  // start
    const char* keys;
    int corner_row, corner_col;
    uint8_t expected;
  };
  const Case cases[] = {
      {5, 10, "<Ctrl-S><Right><Down><Down>", 5, 11, 0xBF},    // ┐
      {6, 10, "<Ctrl-S><Right><Up><Up>", 6, 11, 0xD9},        // ┘
      {5, 11, "<Ctrl-S><Down><Left><Left>", 6, 11, 0xD9},     // ┘
      {5, 10, "<Ctrl-S><Down><Right><Right>", 6, 10, 0xC0},   // └
      {6, 11, "<Ctrl-D><Left><Up><Up>", 6, 10, 0xC8},         // ╚
      {5, 11, "<Ctrl-D><Down><Left><Left>", 6, 11, 0xBC},     // ╝
      {6, 10, "<Ctrl-D><Up><Right><Right>", 5, 10, 0xC9},     // ╔
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s;
    s.run(go(c.row, c.col) + "<Alt-A>" + c.keys);
    EXPECT_EQ(s.ch(c.corner_row, c.corner_col), c.expected);
    EXPECT_EQ(layer_char(0, c.corner_row, c.corner_col), c.expected);
  }
}

TEST(Drawing, DoubleLineOverTheTopEndOfADoubleVertical) {
  Session s;
  s.run(go(5, 20) + "<Ctrl-D><Down><Down><Down><Ctrl-Q><Up><Up><Up><Left><Left><Left><Alt-A><Ctrl-D>" +
        repeat("<Right>", 6));
  EXPECT_EQ(s.ch(5, 20), 0xCB);  // ╦
  EXPECT_EQ(s.ch(6, 20), V2);
}

TEST(Drawing, AutoJoinOffOverwritesAndCtrlJJoins) {
  Session s;
  s.run(go(4, 20) + "<Ctrl-S>" + repeat("<Down>", 5) + "<Ctrl-Q><Up><Up><Up><Left><Left><Left><Ctrl-S>" +
        repeat("<Right>", 6));
  EXPECT_EQ(s.ch(6, 20), H1);
  s.more("<Ctrl-Q><Left><Left><Left><Ctrl-J>");
  EXPECT_EQ(s.cursor_col(), 20);
  EXPECT_EQ(s.ch(6, 20), 0xC5);
  EXPECT_EQ(layer_char(0, 6, 20), 0xC5);  // the background is current: absorbed
  EXPECT_EQ(TheDisplay.modes.flat, 0);
}

TEST(Drawing, BlankModeErasesAndKeepsColours) {
  Session s;
  s.run(go(5, 0) + "abc");
  colour_rect(Rect{5, 0, 5, 2}, 0x4E, design_pen());
  s.more("<Home><Ctrl-B><Right><Right><Right>");
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(s.ch(5, c), B);
    EXPECT_EQ(s.attr(5, c), 0x4E);
    EXPECT_EQ(layer_char(0, 5, c), B);
    EXPECT_EQ(layer_attr(0, 5, c), 0x4E);
  }
}

TEST(Drawing, AnyCharacterNeverJoins) {
  Session s;
  s.run(go(4, 20) + "<Ctrl-S>" + repeat("<Down>", 5) + "<Ctrl-Q><Up><Up><Up><Left><Left><Alt-A>");
  TheDisplay.modes.draw_char = '*';  // as chosen in the character picker
  s.more("<Right><Right><Right>");
  EXPECT_EQ(s.ch(6, 18), '*');
  EXPECT_EQ(s.ch(6, 19), '*');
  EXPECT_EQ(s.ch(6, 20), '*');
  EXPECT_EQ(s.ch(5, 20), V1);
  EXPECT_EQ(s.ch(7, 20), V1);
}

TEST(Drawing, PaintingAloneRecoloursWhatItPasses) {
  Session s;
  s.run(go(5, 0) + "abc<Home>");
  TheDisplay.modes.paint_colour = 0x4E;  // as chosen in the colour picker
  s.more("<Right><Right><Right>");
  EXPECT_EQ(s.ch(5, 0), 'a');
  EXPECT_EQ(s.ch(5, 2), 'c');
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(s.attr(5, c), 0x4E);
    EXPECT_EQ(layer_attr(0, 5, c), 0x4E);
  }
  EXPECT_EQ(s.attr(5, 3), 0x0F);  // the resting Cell is not painted yet
  s.more("<Ctrl-Q><Right>");
  EXPECT_EQ(s.attr(5, 3), 0x0F);
  EXPECT_EQ(Draw.prev_draw_key, 0);
}

TEST(Drawing, AcrossABoxBorderFromTheBackgroundBeeps) {
  Session s;
  s.run("");
  make_test_box(5, 20, 9, 30);
  s.more(go(7, 17) + "<Ctrl-S><Right><Right><Right>");
  EXPECT_EQ(s.beeps(), 0);
  s.more("<Right><Right>");
  EXPECT_EQ(s.beeps(), 2);
  EXPECT_EQ(s.ch(7, 19), H1);
  EXPECT_EQ(s.ch(7, 20), V1);  // the border is unchanged
  EXPECT_EQ(s.ch(7, 21), B);
  EXPECT_EQ(layer_char(1, 7, 20), V1);
  EXPECT_EQ(layer_char(0, 7, 20), B);
  // With auto-join the refit of a covered Cell is refused the same way.
  s.more("<Alt-A><Right>");
  EXPECT_EQ(s.beeps(), 5);  // the line Cell, its join and the refit behind
  EXPECT_EQ(layer_char(1, 7, 22), B);
}

TEST(Drawing, CtrlJOnABoxBorderSeenFromTheBackgroundStaysOnTheScreen) {
  Session s;
  s.run("");
  make_test_box(5, 20, 9, 30);
  s.more(go(7, 15) + "<Ctrl-S>" + repeat("<Right>", 5) + "<Ctrl-J>");
  EXPECT_EQ(s.cursor_col(), 20);
  EXPECT_EQ(s.ch(7, 20), 0xB4);  // ┤
  EXPECT_EQ(layer_char(1, 7, 20), V1);
  EXPECT_EQ(layer_char(0, 7, 20), B);
  EXPECT_EQ(s.beeps(), 0);
}

TEST(Drawing, MakeAllLinesJoinChangesTheScreenOnly) {
  Session s;
  // A square drawn without auto-join, with a line through its middle.
  s.run(go(3, 10) + "<Ctrl-S>" + repeat("<Right>", 6) + repeat("<Down>", 4) + repeat("<Left>", 6) +
        repeat("<Up>", 4) + "<Ctrl-Q><Down><Down><Ctrl-S>" + repeat("<Right>", 7) + "<Ctrl-Q>");
  TheDisplay.modes.paint_colour = 0x4E;
  s.more("<Alt-J>");
  // A horizontal line's own end counts as a line on both sides: the ends
  // where a horizontal line meets a vertical one become tees and crosses.
  EXPECT_EQ(s.ch(3, 10), 0xC2);  // ┬
  EXPECT_EQ(s.ch(3, 16), 0xBF);  // ┐
  EXPECT_EQ(s.ch(4, 10), V1);
  EXPECT_EQ(s.ch(5, 10), 0xC5);  // ┼
  EXPECT_EQ(s.ch(5, 13), H1);
  EXPECT_EQ(s.ch(5, 16), 0xC5);  // ┼
  EXPECT_EQ(s.ch(7, 10), 0xC0);  // └
  EXPECT_EQ(s.ch(7, 16), 0xC1);  // ┴
  EXPECT_EQ(s.attr(5, 16), 0x0F);  // painting is not applied
  EXPECT_EQ(TheDisplay.modes.paint_colour, 0x4E);
  EXPECT_EQ(TheDisplay.modes.flat, 0);
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_EQ(s.cursor_col(), 17);
  EXPECT_EQ(layer_char(0, 3, 10), H1);  // the Layers keep their own characters
  repaint_rect(Rect{0, 0, 24, 79});
  EXPECT_EQ(s.ch(3, 10), H1);
  EXPECT_EQ(s.ch(7, 10), V1);

  // A square in the bottom right corner: the last row and the last column
  // are joined too.
  move_cursor(20, 70);
  s.more("<Ctrl-S>" + repeat("<Right>", 9) + repeat("<Down>", 4) + repeat("<Left>", 9) + repeat("<Up>", 4) +
         "<Ctrl-Q><Alt-J>");
  EXPECT_EQ(s.ch(20, 70), 0xC2);  // ┬
  EXPECT_EQ(s.ch(20, 79), 0xBF);  // ┐
  EXPECT_EQ(s.ch(24, 70), 0xC0);  // └
  EXPECT_EQ(s.ch(24, 79), 0xC1);  // ┴
  EXPECT_EQ(s.ch(22, 79), V1);
}
