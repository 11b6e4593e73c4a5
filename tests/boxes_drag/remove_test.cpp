// Delete and Unbox, and the heap limit that removes the newest box.
#include <string>

#include "fields/design.h"

using namespace design;

using Remove = Design;

// B's fields are made out of reading order, FB2 on row 8 before FB1 on row 6, so the layers must
// be sorted by position and not by age. Deleting B takes one layer away and gives its two fields
// to A.
TEST_F(Remove, DeletingABoxHandsItsFieldsToTheBoxBeneath) {
  make_box(2, 2, 20, 60, 0, 0x1F);  // A
  make_field("FA", 15, 5, 6);
  make_box(4, 10, 10, 40, 1, 0x2F);  // B
  make_field("FB2", 8, 12, 6);
  make_field("FB1", 6, 12, 6);
  // The background is 0, A 1, FA 2 and B 3, so the field on row 6 comes next although it was made
  // last.
  ASSERT_EQ(field_layer("FB1"), 4);
  // Both corners belong to the box: rows 4 to 10 are 7 and columns 10 to 40 are 31, so B's buffer
  // holds 217 cells.
  const int heap = TheDisplay.heap.top, b_area = 7 * 31;
  move_cursor(4, 10);
  s.more("<Alt-D>");
  EXPECT_EQ(TheDisplay.lay.layer_count, 5);
  EXPECT_EQ(TheDisplay.heap.top, heap - b_area);
  // Now A's fields, in reading order.
  EXPECT_EQ(field_layer("FB1"), 2);
  EXPECT_EQ(field_layer("FB2"), 3);
  EXPECT_EQ(field_layer("FA"), 4);
  // FB1 now sits in layer 2, and its owner is A's layer index, 1.
  EXPECT_EQ(def(2).owner, 1);
  EXPECT_EQ(s.ch(4, 10), ' ');
  EXPECT_EQ(s.attr(4, 10), 0x1F);
  EXPECT_EQ(text_at(6, 12, 3), "FB1");
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 10);
  EXPECT_EQ(TheDisplay.lay.current_layer, 0);
  EXPECT_TRUE(consistent());

  // On the background: refused.
  const int beeps = s.beeps();
  move_cursor(22, 70);
  // Alt-D and Ctrl-U are refused separately, one beep for each.
  s.more("<Alt-D><Ctrl-U>");
  EXPECT_EQ(s.beeps(), beeps + 2);
  EXPECT_EQ(TheDisplay.lay.layer_count, 5);
}

TEST_F(Remove, UnboxOntoTheBackgroundLeavesTheTextInTheBackgroundColours) {
  make_box(5, 5, 9, 25, 1, 0x1F);
  // The text lies inside the frame and has the box's colour 0x1F; going down, it takes the
  // background's 0x0F.
  write_into(1, 7, 8, "TEXT");
  move_cursor(6, 6);
  s.more("<Ctrl-U>");
  EXPECT_EQ(TheDisplay.lay.layer_count, 1);
  EXPECT_EQ(TheDisplay.heap.top, 25 * 80);
  EXPECT_EQ(text_at(7, 8, 4), "TEXT");
  EXPECT_EQ(layer_char(0, 7, 8), 'T');
  EXPECT_EQ(layer_attr(0, 7, 8), 0x0F);
  EXPECT_EQ(s.attr(7, 8), 0x0F);
  EXPECT_EQ(s.ch(5, 5), ' ');  // no border left behind
  EXPECT_EQ(layer_char(0, 9, 10), ' ');
}

TEST_F(Remove, UnboxInsideABoxSparesItsBorder) {
  make_box(2, 2, 12, 40, 0, 0x1F);  // outer
  make_box(5, 30, 9, 50, 1, 0x2F);  // inner, across the outer's right border
  write_into(2, 7, 33, "ABCDEFGHIJKLM");  // columns 33 to 45; 40 is the border
  move_cursor(7, 45);
  s.more("<Ctrl-U>");
  EXPECT_EQ(TheDisplay.lay.layer_count, 2);
  EXPECT_EQ(layer_char(1, 7, 33), 'A');
  EXPECT_EQ(layer_attr(1, 7, 33), 0x1F);
  EXPECT_EQ(layer_char(1, 7, 39), 'G');
  EXPECT_EQ(layer_char(1, 7, 40), 0xB3);
  EXPECT_EQ(layer_char(1, 5, 35), ' ');  // the inner border did not go down
  EXPECT_EQ(layer_char(0, 7, 41), 'I');
  EXPECT_EQ(layer_char(0, 7, 45), 'M');
  EXPECT_EQ(layer_attr(0, 7, 45), 0x0F);
  EXPECT_EQ(text_at(7, 33, 13), "ABCDEFG\xB3IJKLM");
}

TEST_F(Remove, UnboxingABlankBoxHandsDownItsEdges) {
  // Style 4 has no frame, so its edge cells are contents like the rest. X and Y stand on two
  // opposite corners to prove that they go down too.
  make_box(5, 5, 7, 15, 4, 0x4F);
  write_into(1, 5, 5, "X");
  write_into(1, 7, 15, "Y");
  move_cursor(6, 10);
  s.more("<Ctrl-U>");
  EXPECT_EQ(layer_char(0, 5, 5), 'X');
  EXPECT_EQ(layer_char(0, 7, 15), 'Y');
  EXPECT_EQ(s.ch(7, 15), 'Y');
  EXPECT_EQ(s.attr(7, 15), 0x0F);
}

TEST_F(Remove, DeletingAFieldFreesItsTextsAndCells) {
  make_box(4, 10, 10, 40);
  make_field("QTY", 6, 12, 5);
  make_field("NOTE", 8, 12, 9);
  ASSERT_EQ(store_string(&def(2).picture, "999"), 1);
  ASSERT_EQ(store_string(&def(2).range_high, "100"), 1);
  ASSERT_EQ(store_string(&def(2).reserved[1], "kept?"), 1);
  ASSERT_EQ(store_string(&def(3).valid, "!EMPTY(NOTE)"), 1);
  const int heap = TheDisplay.heap.top;
  move_cursor(6, 13);
  s.more("<Alt-D>");
  // QTY is five cells long, and its layer buffer goes with it.
  EXPECT_EQ(TheDisplay.heap.top, heap - 5);
  EXPECT_EQ(TheDisplay.lay.layer_count, 3);
  const FieldDef& qty = Fields.defs[0];
  EXPECT_EQ(qty.owner, kOwnerDeleted);
  EXPECT_EQ(qty.picture, kNoString);
  EXPECT_EQ(qty.range_high, kNoString);
  EXPECT_EQ(qty.reserved[1], kNoString);
  // QTY's three texts were stored before NOTE's, so these are the slots that must be free. NOTE's
  // text still reads back through def(2), the layer it has moved up to.
  for (int h = 0; h < 3; h++) EXPECT_EQ(Fields.owners[h], nullptr) << h;
  EXPECT_STREQ(string_text(def(2).valid), "!EMPTY(NOTE)");
  EXPECT_EQ(text_at(6, 12, 5), "     ");
  EXPECT_EQ(text_at(8, 12, 4), "NOTE");
  EXPECT_EQ(field_layer("NOTE"), 2);
}

TEST_F(Remove, TheHeapLimitRemovesTheNewestBox) {
  make_box(2, 2, 12, 20);
  make_box(14, 30, 20, 60);
  write_into(2, 16, 35, "NEWEST");
  const int box_cells = 7 * 31;
  TheDisplay.heap.top = kHeapLimit + 100;  // as if the design had grown that far
  move_cursor(22, 5);
  s.more("a<Space>");
  EXPECT_EQ(TheDisplay.lay.layer_count, 2);
  // The newest box covers rows 14 to 20 and columns 30 to 60, so 217 cells come off the raised
  // top. The older box and the typed letter stay.
  EXPECT_EQ(TheDisplay.heap.top, kHeapLimit + 100 - box_cells);
  EXPECT_EQ(text_at(16, 35, 6), "      ");
  EXPECT_EQ(s.ch(2, 2), 0xDA);
  EXPECT_EQ(layer_char(0, 22, 5), 'a');
  // The growth was only pretended: the design check at the end wants the real top.
  TheDisplay.heap.top = layer_buffers_end();
}
