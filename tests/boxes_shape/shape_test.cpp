// New Box and Size Box.
#include "boxes_shape/box_checks.h"
#include "fields/design.h"

namespace {
// Every Cell of the Layer equals what the screen shows there.
void expect_buffer_is_screen(const Session& s, int index) {
  // Use this for a layer that nothing above covers: a cell hidden by a higher box would differ
  // from the screen without being wrong.
  const Layer& l = Display.lay.layers[index];
  for (int r = l.rect.top; r <= l.rect.bottom; r++)
    for (int c = l.rect.left; c <= l.rect.right; c++) {
      EXPECT_EQ(layer_char(index, r, c), s.ch(r, c)) << "at " << r << "," << c;
      EXPECT_EQ(layer_attr(index, r, c), s.attr(r, c)) << "at " << r << "," << c;
    }
}

// The same, except for the status area, which shows the status line.
void expect_buffer_is_screen_but_status(const Session& s, int index) {
  const Layer& l = Display.lay.layers[index];
  for (int r = l.rect.top; r <= l.rect.bottom; r++)
    for (int c = l.rect.left; c <= l.rect.right; c++) {
      // Columns 69 to 79 of row 0 show the status line, so there the screen may differ from a
      // correct buffer.
      if (r == 0 && c >= 69) continue;
      EXPECT_EQ(layer_char(index, r, c), s.ch(r, c)) << "at " << r << "," << c;
      EXPECT_EQ(layer_attr(index, r, c), s.attr(r, c)) << "at " << r << "," << c;
    }
}

// Writes the corners as top,left-bottom,right, both inclusive: "5,10-8,14" is four rows by five
// columns.
std::string rect(const Layer& l) {
  return std::to_string(l.rect.top) + "," + std::to_string(l.rect.left) + "-" + std::to_string(l.rect.bottom) + "," +
         std::to_string(l.rect.right);
}
}  // namespace

// Makes the same 5 by 4 box in each style and checks its layer record, its glyphs and its buffer.
// The blank style needs an extra Enter because B opens a colour choice first.
TEST(NewBox, FiveStyles) {
  struct Case {
    const char* keys;
    int style;
    const char* top;
    const char* middle;
    const char* bottom;
  } cases[] = {
      {"S", 0, "┌───┐", "│   │", "└───┘"},
      {"D", 1, "╔═══╗", "║   ║", "╚═══╝"},
      {"1", 2, "╒═══╕", "│   │", "╘═══╛"},
      {"2", 3, "╓───╖", "║   ║", "╙───╜"},
      {"B<Enter>", 4, "     ", "     ", "     "},
  };
  for (const Case& c : cases) {
    Session s;
    start_at(s, 2, 2);
    // The word covers columns 11 to 15 and the box ends at column 14, so four letters are hidden
    // and the r stays visible.
    type_at(s, 6, 11, "under");  // hidden by the box's inside
    // The band starts as the single cell (5,10); four steps right and three down put the corner at
    // (8,14).
    make_box(s, 5, 10, c.keys, "<Right><Right><Right><Right><Down><Down><Down>");
    ASSERT_EQ(Display.lay.layer_count, 2) << c.keys;
    const Layer& l = Display.lay.layers[1];
    EXPECT_EQ(rect(l), "5,10-8,14");
    EXPECT_EQ(l.style, c.style);
    EXPECT_EQ(l.inside_colour, 0x0F);
    EXPECT_EQ(l.frame_colour, 0x0F);
    // The saved position is the first cell inside the corner, one row and one column in from
    // (5,10), for the blank style too.
    EXPECT_EQ(l.saved_row, 6);
    EXPECT_EQ(l.saved_col, 11);
    EXPECT_EQ(l.field, kNoField);
    EXPECT_EQ(glyphs(s, 5, 10, 5), c.top) << c.keys;
    EXPECT_EQ(glyphs(s, 6, 10, 5), c.middle) << c.keys;
    EXPECT_EQ(glyphs(s, 7, 10, 5), c.middle) << c.keys;
    EXPECT_EQ(glyphs(s, 8, 10, 5), c.bottom) << c.keys;
    EXPECT_EQ(glyphs(s, 6, 15, 1), "r") << "the rest of the background text shows";
    expect_buffer_is_screen(s, 1);
    EXPECT_EQ(layer_glyphs(0, 6, 11, 5), "under") << "the background keeps its text";
    EXPECT_TRUE(heap_in_order());
    EXPECT_EQ(Display.lay.current_layer, 0);
    // The cursor stays where the moving corner was when Enter was pressed.
    EXPECT_EQ(s.cursor_row(), 8);
    EXPECT_EQ(s.cursor_col(), 14);
    EXPECT_EQ(s.beeps(), 0);
  }
}

// Boxes too thin for a full frame. One row is drawn as a horizontal line and one column as a
// vertical line. A single cell depends on how it was reached: untouched it is a corner, narrowed
// last it is a vertical line, flattened last a horizontal one. With End, PgDn, PgUp, Home the last
// key narrows, which gives the vertical line.
TEST(NewBox, RowsColumnsAndOneCell) {
  struct Case {
    const char* style;
    const char* keys;
    std::vector<std::string> rows;  // from the anchor (5,10)
  } cases[] = {
      {"S", "", {"┌"}},
      {"B<Enter>", "", {" "}},
      {"S", "<Right><Right>", {"───"}},
      {"S", "<Down><Down>", {"│", "│", "│"}},
      {"S", "<Right><Right><Down>", {"┌─┐", "└─┘"}},
      {"D", "<Down><Down><Right>", {"╔╗", "║║", "╚╝"}},
      {"S", "<Right><Right><Left><Left>", {"│"}},
      {"S", "<Down><Down><Up><Up>", {"─"}},
      {"S", "<Right><Down><Home>", {"│", "│"}},
      {"S", "<Right><Down><PgUp>", {"──"}},
      {"S", "<End><PgDn><PgUp><Home>", {"│"}},
      {"S", "<Right><Right><Right><Down><Down><Left><Up>", {"┌─┐", "└─┘"}},
  };
  for (const Case& c : cases) {
    Session s;
    start_at(s, 0, 0);
    make_box(s, 5, 10, c.style, c.keys);
    ASSERT_EQ(Display.lay.layer_count, 2);
    const Layer& l = Display.lay.layers[1];
    // The width comes from the layer because the expected rows are UTF-8, where a line glyph takes
    // three bytes and the string length is not the column count. A wrong width still fails, since
    // the glyphs read from the screen then differ from the expected row.
    const int width = int(c.rows.size()) ? l.rect.right - l.rect.left + 1 : 0;
    EXPECT_EQ(l.rect.bottom - l.rect.top + 1, int(c.rows.size())) << c.keys;
    for (size_t i = 0; i < c.rows.size(); i++) EXPECT_EQ(glyphs(s, 5 + int(i), 10, width), c.rows[i]) << c.keys;
    // The cells just right of and just below the box must be blank, which catches band remains
    // left behind after the corner moved out and back.
    EXPECT_EQ(s.ch(5, 10 + width), ' ') << "nothing drawn past the box";
    EXPECT_EQ(s.ch(5 + int(c.rows.size()), 10), ' ');
    expect_buffer_is_screen(s, 1);
    EXPECT_TRUE(heap_in_order());
    EXPECT_EQ(s.beeps(), 0);
  }
}

TEST(NewBox, CornerStopsAtTheScreenEdgesAndOneCell) {
  {
    Session s;
    start_at(s, 5, 10);
    // The first End and the first PgDn reach column 79 and row 24; the repeats cannot move the
    // corner and beep.
    s.more("<Alt-B>S<End><End><PgDn><PgDn>");  // left in the key loop
    EXPECT_EQ(s.beeps(), 2);
    EXPECT_EQ(s.cursor_row(), 24);
    EXPECT_EQ(s.cursor_col(), 79);
    EXPECT_FALSE(s.cursor_hidden());
    EXPECT_EQ(glyphs(s, 24, 78, 2), "─┘");
  }
  Session s;
  start_at(s, 5, 10);
  s.more("<Alt-B>S<End><End><PgDn><PgDn><Home><Home><PgUp><PgUp><Left><Up>x<Tab><Enter>");
  // The repeated End, PgDn, Home and PgUp give four beeps, Left and Up at one cell two more, and
  // the unknown keys x and Tab the last two. Neither of those ends the shaping.
  EXPECT_EQ(s.beeps(), 8);
  EXPECT_EQ(rect(Display.lay.layers[1]), "5,10-5,10");
  // PgUp flattened the box after Home had narrowed it, so the single cell is a horizontal line.
  EXPECT_EQ(glyphs(s, 5, 10, 2), "─ ");

  // The cursor was left on (5,10), so the second box starts from the same anchor.
  s.more("<Alt-B>S<End><PgDn><Enter>");
  EXPECT_EQ(rect(Display.lay.layers[2]), "5,10-24,79");
  EXPECT_EQ(glyphs(s, 24, 78, 2), "─┘");
  EXPECT_TRUE(heap_in_order());
}

TEST(NewBox, FortyThreeLinesReachRow42) {
  Session s(pc::Adapter::EGA, 43);
  start_at(s, 0, 0);
  ASSERT_EQ(Display.video.rows, 43);
  // PgDn goes to the last row of the current screen mode, here 42 and not 24.
  make_box(s, 20, 10, "S", "<PgDn><Right>");
  EXPECT_EQ(rect(Display.lay.layers[1]), "20,10-42,11");
  // Back at 25 lines the box reaches below the last row and cannot be sized.
  s.more("<Alt-E>");
  ASSERT_EQ(Display.video.rows, 25);
  // Row 22 is on the box and still on the 25-row screen, so F4 does find a box here and refuses it
  // for its height.
  move_cursor(22, 10);
  s.more("");
  Snapshot before = Snapshot::take(false);
  int beeps = s.beeps();
  s.more("<F4>");
  EXPECT_EQ(s.beeps(), beeps + 1);
  EXPECT_EQ(rect(Display.lay.layers[1]), "20,10-42,11");
  expect_same(before, Snapshot::take(false));
}

TEST(NewBox, CancelLeavesNothing) {
  // The four ways out: from the style choice, from the colour choice, and from the moving band of
  // a framed and of a blank box.
  const char* cancels[] = {"<Alt-B><Esc>", "<Alt-B>B<Esc>", "<Alt-B>S<Right><Right><Down><Esc>",
                           "<Alt-B>B<Enter><End><PgDn><Left><Esc>"};
  for (const char* keys : cancels) {
    Session s;
    start_at(s, 0, 0);
    // The text starts below the anchor, inside the area that both bands cover, so a cell not put
    // back after Esc shows up in the snapshot.
    type_at(s, 6, 10, "text under the box");
    move_cursor(5, 10);
    s.more("");
    Snapshot before = Snapshot::take();
    s.more(keys);
    expect_same(before, Snapshot::take());
    EXPECT_EQ(s.cursor_row(), 5) << keys;
    EXPECT_EQ(s.cursor_col(), 10) << keys;
    EXPECT_EQ(Display.lay.context_depth, 0);
    EXPECT_EQ(s.beeps(), 0);
  }
}

TEST(NewBox, CurrentLayerAndFlatModeAfterwards) {
  Session s;
  start_at(s, 0, 0);
  // The box is 5,10-8,79, so (6,12) lies inside it.
  make_box(s, 5, 10, "S", "<End><Down><Down><Down>");
  // Esc in the picker: the box being edited stays current.
  move_cursor(6, 12);
  // The A is typed after the cancelled picker, and reaching layer 1 proves that the edited box is
  // still the current one and not just recorded as such.
  s.more("<Grey+><Alt-B><Esc>A");
  EXPECT_EQ(Display.lay.current_layer, 1);
  EXPECT_EQ(layer_char(1, 6, 12), 'A');
  // Esc in the key loop: the background is current.
  s.more("<Alt-B>S<Esc>");
  EXPECT_EQ(Display.lay.current_layer, 0);
  // Flat mode is back on after the box is made and after a cancel.
  s.more("<Alt-F><Alt-B>D<Right><Enter>");
  EXPECT_EQ(Display.modes.flat, 1);
  EXPECT_EQ(Display.lay.layer_count, 3);
  s.more("<Alt-B><Esc>");
  EXPECT_EQ(Display.modes.flat, 1);
  EXPECT_TRUE(heap_in_order());
}

TEST(NewBox, BlankBoxWithAColour) {
  Session s;
  start_at(s, 0, 0);
  // The colour choice starts at 0x0F. Down adds 16 and Left takes away 1: 15 + 16 - 1 = 30, which
  // is 0x1E.
  make_box(s, 5, 10, "B<Down><Left><Enter>", "<Right><Right><Down>");  // colour 30
  const Layer& l = Display.lay.layers[1];
  EXPECT_EQ(l.style, 4);
  EXPECT_EQ(l.inside_colour, 0x1E);
  EXPECT_EQ(l.frame_colour, 0x1E);
  for (int r = 5; r <= 6; r++)
    for (int c = 10; c <= 12; c++) {
      EXPECT_EQ(s.ch(r, c), ' ');
      EXPECT_EQ(s.attr(r, c), 0x1E);
    }
  EXPECT_EQ(s.attr(5, 13), 0x0F);
  expect_buffer_is_screen(s, 1);
  EXPECT_EQ(Display.video.text_colour, 0x0F) << "the background is current again";
}

// While the band moves, the box's buffer stays as it was, so cells given up by shrinking return
// when it grows again before Enter. The first part stops inside the command to look at that state;
// the second runs it through to the commit.
TEST(SizeBox, ShrinkAndGrowBackShowsTheEarlierContents) {
  auto setup = [](Session& s) {
    start_at(s, 0, 0);
    make_box(s, 5, 10, "S", times(20, "<Right>") + times(5, "<Down>"));  // 5,10-10,30
    type_in_box(s, 7, 12, "HELLO WORLD");
    type_in_box(s, 9, 11, "bottom line of text");
    ASSERT_EQ(layer_glyphs(1, 7, 12, 11), "HELLO WORLD");
    move_cursor(6, 11);
    s.more("");
  };
  {
    Session s;
    setup(s);
    int own_top = 0, layers = 0;  // at the last key wait, inside the Size Box
    // The hook runs when the keys run out, while Size Box is still active. The table has to be
    // read there, because it is restored once the run ends.
    s.hl.on_exhausted = [&] {
      own_top = Display.lay.layers[1].rect.top;
      layers = Display.lay.layer_count;
    };
    // Twelve steps left and two up move the corner from (10,30) to (8,18), which cuts WORLD off on
    // the screen.
    s.more("<F4>" + times(12, "<Left>") + "<Up><Up>");  // 5,10-8,18 on the screen only
    EXPECT_EQ(glyphs(s, 7, 10, 12), "│ HELLO │   ");
    EXPECT_EQ(glyphs(s, 8, 10, 9), "└───────┘");
    EXPECT_EQ(glyphs(s, 9, 10, 12), "            ") << "given up: the background shows";
    std::string kept;  // the box's own slot is empty meanwhile: read its block
    // The background takes the first 25 * 80 = 2000 cells. Row 7 is two rows of 21 below the box's
    // top and column 12 is two cells in, so the H is at 2000 + 42 + 2 = 2044. The low byte of a
    // cell is its character.
    for (int c = 12; c < 23; c++) kept += char(Display.heap.cells[2000 + 2 * 21 + (c - 10)] & 0xFF);
    EXPECT_EQ(kept, "HELLO WORLD") << "the buffer is untouched meanwhile";
    // The box's own record is set aside with top -1, and a copy added at the end of the table is
    // shaped instead, so the count is 3.
    EXPECT_EQ(own_top, -1);
    EXPECT_EQ(layers, 3) << "the working copy";
    // The run ended there: the box and the table are given back.
    EXPECT_EQ(Display.lay.layers[1].rect.top, 5);
    EXPECT_EQ(Display.lay.layer_count, 2);
    EXPECT_EQ(s.cursor_row(), 8);
    EXPECT_EQ(s.cursor_col(), 18);
  }
  Session s;
  setup(s);
  // Taken without the status line, which shows the cursor: it ends on the corner (10,30) and not
  // on (6,11).
  Snapshot before = Snapshot::take(false);
  s.more("<F4>" + times(12, "<Left>") + "<Up><Up>" + times(12, "<Right>") + "<Down><Down><Enter>");
  expect_same(before, Snapshot::take(false));
  EXPECT_TRUE(heap_in_order());
  EXPECT_EQ(s.cursor_row(), 10);
  EXPECT_EQ(s.cursor_col(), 30);
  EXPECT_EQ(s.beeps(), 0);
}

// After Enter the cut-off cells are gone for good, unlike cells given up and regained within one
// Size Box.
TEST(SizeBox, CommittedSmallerLosesTheCutOff) {
  Session s;
  start_at(s, 0, 0);
  make_box(s, 5, 10, "D", times(20, "<Right>") + times(5, "<Down>"));
  type_in_box(s, 7, 12, "HELLO WORLD");
  move_cursor(7, 12);
  s.more("<F4>" + times(12, "<Left>") + "<Enter>");
  EXPECT_EQ(rect(Display.lay.layers[1]), "5,10-10,18");
  EXPECT_EQ(layer_glyphs(1, 7, 10, 9), "║ HELLO ║");
  EXPECT_TRUE(heap_in_order());
  // Six rows of nine columns are left, so the buffer shrinks from 126 cells to 54.
  EXPECT_EQ(Display.heap.top, 2000 + 6 * 9);
  expect_buffer_is_screen(s, 1);

  // The cursor still stands on the new corner, which is part of the box, so F4 can follow at once.
  // Growing back finds blanks where WORLD was.
  s.more("<F4>" + times(12, "<Right>") + "<Down><Enter>");
  EXPECT_EQ(rect(Display.lay.layers[1]), "5,10-11,30");
  EXPECT_EQ(glyphs(s, 7, 10, 21), "║ HELLO             ║");
  EXPECT_EQ(glyphs(s, 10, 10, 21), "║                   ║") << "the old bottom border is gone";
  EXPECT_EQ(glyphs(s, 11, 10, 21), "╚═══════════════════╝");
  expect_buffer_is_screen(s, 1);
  EXPECT_TRUE(heap_in_order());
}

TEST(SizeBox, EscLeavesEverythingAsBefore) {
  Session s;
  start_at(s, 0, 0);
  // The text runs from column 0 to 52 of row 8, through the background under both boxes, so a
  // wrong restore at any of the three depths shows.
  type_at(s, 8, 0, "background text across the whole box area and further");
  make_box(s, 5, 10, "S", times(20, "<Right>") + times(5, "<Down>"));
  make_box(s, 8, 25, "D", times(15, "<Right>") + times(4, "<Down>"));  // over the first
  type_in_box(s, 7, 12, "first");
  move_cursor(6, 11);
  s.more("");
  Snapshot before = Snapshot::take();
  // The corner goes left to 27, down to 12, up to 8 and right to 32, so the band is both smaller
  // and larger than the box before Esc, and it crosses the box above.
  s.more("<F4><Left><Left><Left><Down><Down><Up><Up><Up><Up><Right><Right><Right><Right><Right><Esc>");
  expect_same(before, Snapshot::take());
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_col(), 11);
  EXPECT_EQ(Display.lay.current_layer, 0);
  EXPECT_EQ(Display.lay.context_depth, 0);
  EXPECT_EQ(s.beeps(), 0);
}

// During shaping the band is drawn over the layers above it; after the commit the old stacking is
// back, and their buffers have moved in the heap without losing their contents.
TEST(SizeBox, LayersAboveShowAgainAndKeepTheirBuffers) {
  auto setup = [](Session& s) {
    start_at(s, 0, 0);
    make_box(s, 5, 10, "S", times(20, "<Right>") + times(5, "<Down>"));  // 5,10-10,30
    make_box(s, 8, 25, "S", times(15, "<Right>") + times(4, "<Down>"));  // 8,25-12,40, above
    type_in_box(s, 9, 27, "upper");
    move_cursor(6, 11);
  };
  {
    Session s;
    setup(s);
    // Here the upper box disappears behind the band, whose right border is at column 30.
    s.more("<F4>");
    EXPECT_EQ(glyphs(s, 8, 25, 6), "     │") << "the box being sized shows above all";
    EXPECT_EQ(glyphs(s, 10, 25, 6), "─────┘");
  }
  {
    Session s;
    setup(s);
    // The right edge moves from 30 to 20, so columns 21 to 30 show the upper box again.
    s.more("<F4>" + times(10, "<Left>"));
    EXPECT_EQ(glyphs(s, 8, 25, 6), "┌─────") << "the strip given up shows the box above";
    EXPECT_EQ(glyphs(s, 9, 27, 5), "upper");
  }
  Session s;
  setup(s);
  s.more("<F4>" + times(10, "<Left>") + "<Enter>");
  EXPECT_EQ(rect(Display.lay.layers[1]), "5,10-10,20");
  EXPECT_EQ(Display.lay.layers[1].cells, 2000);
  // The lower buffer shrinks from 6 * 21 to 6 * 11 cells, so the upper one slides down from 2126
  // to 2066 to keep the heap free of gaps.
  EXPECT_EQ(Display.lay.layers[2].cells, 2000 + 6 * 11);
  EXPECT_EQ(layer_glyphs(2, 9, 27, 5), "upper");
  EXPECT_EQ(glyphs(s, 8, 25, 6), "┌─────");
  EXPECT_TRUE(heap_in_order());

  // Grown under the box above: that box still shows on top afterwards.
  move_cursor(6, 11);
  // The right edge goes to 35, under the upper box, which starts at column 25.
  s.more("<F4>" + times(15, "<Right>") + "<Enter>");
  EXPECT_EQ(glyphs(s, 8, 25, 6), "┌─────");
  EXPECT_EQ(glyphs(s, 9, 27, 5), "upper");
  // Columns 25 and 26 are covered by the upper box on the screen, so the lower border is read from
  // the buffer.
  EXPECT_EQ(layer_glyphs(1, 10, 24, 3), "───");
  EXPECT_TRUE(heap_in_order());
}

TEST(SizeBox, FieldsOfTheBoxHideDuringTheBandAndShowAfterwards) {
  std::string field_text;
  auto setup = [&](Session& s) {
    start_at(s, 0, 0);
    make_box(s, 5, 10, "S", times(20, "<Right>") + times(5, "<Down>"));  // 5,10-10,30
    ASSERT_EQ(design::make_field("NAME", 7, 14, 5), 2);
    // The field's own cells are kept as the expected text. The second setup fills the string again
    // before it is compared with the screen.
    field_text = layer_glyphs(2, 7, 14, 5);
    move_cursor(6, 11);
  };
  {
    Session s;
    setup(s);
    s.more("<F4>");
    EXPECT_EQ(glyphs(s, 7, 14, 5), "     ");
  }
  Session s;
  setup(s);
  // The right edge moves to 16, in the middle of the field's columns 14 to 18. The field is
  // neither cut nor moved and may stick out past its box.
  s.more("<F4>" + times(14, "<Left>") + "<Enter>");
  EXPECT_EQ(rect(Display.lay.layers[1]), "5,10-10,16");
  EXPECT_EQ(glyphs(s, 7, 14, 5), field_text) << "the field shows at its old place";
  EXPECT_EQ(rect(Display.lay.layers[2]), "7,14-7,18");
  EXPECT_TRUE(heap_in_order());
}

TEST(SizeBox, RefusedOnTheBackgroundAndOnAField) {
  Session s;
  start_at(s, 0, 0);
  // The field lies outside the box made next, so at (15,22) the cursor is on the field itself.
  add_field_layer(15, 20, 29, 0x70);
  make_box(s, 5, 10, "S", "<Right><Right><Down><Down>");
  const char* places[][2] = {{"2", "2"}, {"15", "22"}};
  for (auto& p : places) {
    move_cursor(std::atoi(p[0]), std::atoi(p[1]));
    // Running without a key first lets the status line follow the moved cursor, so the snapshots
    // differ only by what F4 does.
    s.more("");
    Snapshot before = Snapshot::take();
    int beeps = s.beeps();
    s.more("<F4>");
    EXPECT_EQ(s.beeps(), beeps + 1);
    expect_same(before, Snapshot::take());
  }
}

TEST(ShapeBox, FullLayerTableIsRefused) {
  Session s;
  start_at(s, 0, 0);
  // The background and 79 boxes of two cells fill the table's 80 entries while the heap stays
  // small, so the table is the limit reached.
  for (int i = 0; i < 79; i++) make_box(s, 3, 3, "S", "<Right>");
  ASSERT_EQ(Display.lay.layer_count, 80);
  move_cursor(3, 3);
  s.more("");
  Snapshot before = Snapshot::take();
  int beeps = s.beeps();
  s.more("<Alt-B>");
  // Size Box is refused too, since it needs a free entry for its working copy.
  s.more("<F4>");
  EXPECT_EQ(s.beeps(), beeps + 2);
  expect_same(before, Snapshot::take());
  EXPECT_EQ(Display.lay.layer_count, 80);
  EXPECT_TRUE(heap_in_order());
}

namespace {
// Fills the save heap: the background and seven whole-screen boxes, 16000
// Cells, then boxes of the given rows from row 0 and from that row down.
// Made through shape_box itself, since the main loop keeps the heap lower.
void fill_heap(Session& s, int rows, bool rest) {
  for (int i = 0; i < 7; i++) {
    move_cursor(0, 0);
    // The keys are queued first and then read by shape_box, called directly. An index equal to the
    // layer count makes a new box.
    s.keys("S<End><PgDn><Enter>");
    ASSERT_EQ(shape_box(Display.lay.layer_count), 1);
  }
  move_cursor(0, 0);
  // The band already has one row, so rows - 1 steps down give a box of the wanted height.
  s.keys("S<End>" + times(rows - 1, "<Down>") + "<Enter>");
  ASSERT_EQ(shape_box(Display.lay.layer_count), 1);
  if (rest) {
    // The last box takes the rows left over: with 17 rows above, 8 * 80 = 640 cells bring the heap
    // from 17360 to 18000.
    move_cursor(rows, 0);
    s.keys("S<End><PgDn><Enter>");
    ASSERT_EQ(shape_box(Display.lay.layer_count), 1);
  }
}
}  // namespace

TEST(ShapeBox, NoRoomForANewBox) {
  Session s;
  s.start();
  fill_heap(s, 17, false);
  ASSERT_EQ(Display.heap.top, 16000 + 17 * 80);
  move_cursor(0, 0);
  // No key follows Enter, so the message's wait for one runs out of keys and throws KeysExhausted.
  // That is the expected way out; a normal return from shape_box reaches FAIL.
  s.keys("S<End><PgDn><Enter>");
  try {
    shape_box(Display.lay.layer_count);
    FAIL() << "no message";
  } catch (const headless::KeysExhausted&) {
  }
  EXPECT_EQ(s.row(0).substr(0, 37), "screen heap corrupted...press any key");
}

TEST(ShapeBox, NoRoomAtTheCommitChangesNothing) {
  {
    Session s;
    s.start();
    fill_heap(s, 17, false);
    Snapshot before = Snapshot::take(false);
    int beeps = s.beeps();
    move_cursor(0, 0);
    // The x at the end answers the "press any key" message, so this time shape_box returns and its
    // result can be checked.
    s.keys("S<End><PgDn><Enter>x");
    EXPECT_EQ(shape_box(Display.lay.layer_count), 0);
    expect_same(before, Snapshot::take(false));
    EXPECT_EQ(s.beeps(), beeps + 1);
    // The background, seven whole-screen boxes and the 17-row box remain; the refused one leaves
    // no entry behind.
    EXPECT_EQ(Display.lay.layer_count, 9);
    EXPECT_TRUE(heap_in_order());
  }
  {
    Session s;
    s.start();
    fill_heap(s, 17, true);
    ASSERT_EQ(Display.heap.top, 18000);
    Snapshot before = Snapshot::take(false);
    // At (0,0) the topmost box is layer 8, the one with 17 rows, since layer 9 starts at row 17.
    // Index 0 makes shape_box size the box under the cursor.
    move_cursor(0, 0);
    // One more row needs 80 more cells, which the heap at 18000 does not have.
    s.keys("<Down><Enter>x");
    EXPECT_EQ(shape_box(0), 0);
    expect_same(before, Snapshot::take(false));
    EXPECT_EQ(rect(Display.lay.layers[8]), "0,0-16,79") << "the box keeps its old size";
    EXPECT_TRUE(heap_in_order());
    // Shrinking needs no room.
    s.keys("<Up><Enter>");
    EXPECT_EQ(shape_box(0), 1);
    EXPECT_EQ(rect(Display.lay.layers[8]), "0,0-15,79");
    // Going from 17 rows to 16 frees 80 cells, and the heap must close the gap below layer 9's
    // buffer.
    EXPECT_EQ(Display.heap.top, 18000 - 80);
    EXPECT_TRUE(heap_in_order());
  }
}

// While the band moves the status area says how wide and high it is; the
// status line is back after the commit, and a band through the status area
// keeps its own Cells there. (When the keys run out inside the command, the
// screen shows the band as it was.)
TEST(NewBox, TheStatusAreaShowsTheSizeWhileShaping) {
  const std::string corner = "<Alt-B>S<Right><Right><Down>";
  // Running out of keys ends the command, so the later stages use new sessions that repeat the
  // keys from the start.
  Session s;
  start_at(s, 3, 10);
  s.more(corner);
  // Width comes first: two steps right make 3 columns, one step down makes 2 rows.
  EXPECT_EQ(glyphs(s, 0, 69, 11), " 3 x 2     ");
  EXPECT_EQ(s.attr(0, 70), 0x70);
  Session t;
  start_at(t, 3, 10);
  t.more(corner + "<Right><Enter>");
  // One more step right puts the corner at row 4, column 13, the position the returned status line
  // shows.
  EXPECT_EQ(glyphs(t, 0, 69, 11), " O*00 04,13");

  // A box reaching through row 0 under the status area, made and then sized.
  const std::string top = "<Alt-B>D<End><Down><Down>";
  Session u;
  start_at(u, 0, 60);
  u.more(top);
  // Columns 60 to 68 show the band's own top border; from column 69 the size text covers it.
  EXPECT_EQ(glyphs(u, 0, 60, 20), "╔════════ 20 x 3    ");
  Session v;
  start_at(v, 0, 60);
  v.more(top + "<Enter>");
  expect_buffer_is_screen_but_status(v, 1);
  // The buffer holds the border up to the corner at column 79, so the size text on the screen was
  // not saved into the box.
  EXPECT_EQ(layer_glyphs(1, 0, 69, 11), "══════════╗");
  v.more("<F4><Left><Up>");
  EXPECT_EQ(glyphs(v, 0, 69, 11), " 19 x 2    ");
  Session w;
  start_at(w, 0, 60);
  w.more(top + "<Enter><F4><Left><Up><Esc>");
  // After Esc the top border in the buffer must again be free of the size text that was shown over
  // it.
  EXPECT_EQ(layer_glyphs(1, 0, 69, 11), "══════════╗");
  EXPECT_EQ(glyphs(w, 0, 69, 3), " O*");
}
