// Leak Text From Below.
#include "boxes_shape/box_checks.h"
#include "fields/design.h"

namespace {
// Both corners are inclusive, so a box from row 5, column 10 to row 10, column 30 reads
// "5,10-10,30".
std::string rect_text(const Layer& l) {
  return std::to_string(l.rect.top) + "," + std::to_string(l.rect.left) + "-" + std::to_string(l.rect.bottom) + "," +
         std::to_string(l.rect.right);
}
}  // namespace

TEST(LeakText, BackgroundTextComesUpInTheBoxColours) {
  Session s;
  start_at(s, 0, 0);
  type_at(s, 7, 12, "HELLO");
  type_at(s, 5, 15, "X");  // under the box's border: stays below
  make_box(s, 5, 10, "S", times(20, "<Right>") + times(5, "<Down>"));  // 5,10-10,30
  move_cursor(7, 20);
  // The colour picker starts at the box's 0x0F, which is 15. Down adds 16 and Left takes one off:
  // 15 + 16 - 1 = 30, or 0x1E.
  s.more("<Alt-C><Down><Left><Enter>");  // the whole box in 30
  ASSERT_EQ(glyphs(s, 7, 12, 5), "     ");
  s.more("<Ctrl-L>");
  EXPECT_EQ(glyphs(s, 7, 12, 5), "HELLO");
  for (int c = 12; c < 17; c++) {
    EXPECT_EQ(s.attr(7, c), 0x1E);
    EXPECT_EQ(layer_attr(1, 7, c), 0x1E);
    EXPECT_EQ(layer_char(0, 7, c), ' ');
    // Only characters move up. The emptied background cells become spaces in their old colour, and
    // the text takes the box's 0x1E.
    EXPECT_EQ(layer_attr(0, 7, c), 0x0F) << "the background keeps its colours";
  }
  EXPECT_EQ(layer_glyphs(1, 7, 12, 5), "HELLO");
  EXPECT_EQ(layer_char(0, 5, 15), 'X');
  // Columns 14 to 16 include the cell above the X at 5,15. The border must stay whole there,
  // because a frame cell takes no text from below.
  EXPECT_EQ(layer_glyphs(1, 5, 14, 3), "───");
  EXPECT_TRUE(heap_in_order());
  EXPECT_EQ(Display.lay.layer_count, 2);
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.cursor_col(), 20);
  EXPECT_EQ(s.beeps(), 0);
}

TEST(LeakText, ReachesThroughTheBorderOfABoxBeneath) {
  Session s;
  start_at(s, 0, 0);
  type_at(s, 9, 20, "0123456789");
  make_box(s, 4, 5, "S", times(20, "<Right>") + times(5, "<Down>"));  // 4,5-9,25
  type_in_box(s, 7, 21, "abc");
  make_box(s, 6, 18, "D", times(12, "<Right>") + times(5, "<Down>"));  // 6,18-11,30
  move_cursor(8, 22);
  // The cursor is inside both boxes, and the upper one, Layer 2, receives the text. It gathers
  // from the box beneath and from the background in one go.
  s.more("<Ctrl-L>");
  EXPECT_EQ(layer_glyphs(2, 7, 18, 13), "║  abc      ║");
  // Digits 0 to 5 lie at columns 20 to 25, under the lower box's bottom border, and 6 to 9 lie
  // outside that box. All ten must arrive.
  EXPECT_EQ(layer_glyphs(2, 9, 18, 13), "║ 0123456789║") << "the border beneath is skipped";
  EXPECT_EQ(layer_glyphs(2, 8, 25, 1), " ");
  EXPECT_EQ(glyphs(s, 9, 18, 13), "║ 0123456789║");
  EXPECT_EQ(layer_glyphs(1, 7, 21, 3), "   ");
  EXPECT_EQ(layer_glyphs(1, 9, 20, 6), "─────┘") << "the border stays in the box beneath";
  EXPECT_EQ(layer_glyphs(1, 7, 25, 1), "│");
  EXPECT_EQ(layer_glyphs(0, 9, 20, 10), "          ");
  EXPECT_TRUE(heap_in_order());
}

TEST(LeakText, BlankBoxTakesItsWholeRectangle) {
  Session s;
  start_at(s, 0, 0);
  type_at(s, 5, 10, "edge");
  make_box(s, 5, 10, "B<Enter>", "<Right><Right><Right><Down>");
  move_cursor(6, 11);
  s.more("<Ctrl-L>");
  // The box is 5,10-6,13, so the text lies on its top row. With no frame, the edge cells accept
  // text like the others.
  EXPECT_EQ(layer_glyphs(1, 5, 10, 4), "edge");
  EXPECT_EQ(layer_glyphs(0, 5, 10, 4), "    ");
}

TEST(LeakText, OnTheBackgroundOnlyBeeps) {
  Session s;
  start_at(s, 0, 0);
  type_at(s, 7, 12, "HELLO");
  make_box(s, 5, 10, "S", times(20, "<Right>") + times(5, "<Down>"));
  move_cursor(2, 2);
  s.more("");
  Snapshot before = Snapshot::take();
  s.more("<Ctrl-L>");
  EXPECT_EQ(s.beeps(), 1);
  expect_same(before, Snapshot::take());
}

TEST(LeakText, FieldBeneathBecomesTheBoxsField) {
  Session s;
  start_at(s, 0, 0);
  type_at(s, 7, 12, "ab");
  ASSERT_EQ(design::make_field("NAME", 7, 14, 5), 1);
  // The field was made first and has index 1, so it lies below the box until the leak.
  make_box(s, 5, 10, "S", times(20, "<Right>") + times(5, "<Down>"));  // 5,10-10,30, index 2
  const std::string field_text = layer_glyphs(1, 7, 14, 5);
  ASSERT_NE(glyphs(s, 7, 14, 5), field_text) << "the new box hides the field";
  move_cursor(6, 11);
  s.more("<Ctrl-L>");
  const int f = design::field_layer("NAME");
  // The two Layers change places: the field goes from 1 to 2 and the box from 2 to 1. The owner
  // below must therefore name the box's new index.
  ASSERT_EQ(f, 2) << "the field moved up above the box";
  EXPECT_EQ(Display.lay.layers[1].field, kNoField);
  EXPECT_EQ(rect_text(Display.lay.layers[1]), "5,10-10,30");
  EXPECT_EQ(design::def(f).owner, 1);
  EXPECT_EQ(glyphs(s, 7, 14, 5), field_text) << "and shows above it";
  EXPECT_EQ(layer_glyphs(f, 7, 14, 5), field_text) << "not copied as text";
  EXPECT_EQ(layer_glyphs(1, 7, 12, 2), "ab");
  // The field's text stays in its own Layer. A copy here would leave a second set of characters
  // under the field.
  EXPECT_EQ(layer_glyphs(1, 7, 14, 5), "     ");
  EXPECT_TRUE(heap_in_order());
}
