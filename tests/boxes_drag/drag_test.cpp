// Dragging, copying, raising and lowering boxes and fields, and the
// ownership of fields by boxes.
#include <string>

#include "fields/design.h"

using namespace design;

namespace {
// Takes the Layer's current position in the stack, 0 being the background. A drop, raise or lower
// can renumber Layers, so the tests ask again by index after each step, or go by field name
// through field_layer.
const Layer& lay(int i) { return TheDisplay.lay.layers[i]; }

Rect rect(int i) { return lay(i).rect; }
}  // namespace

std::ostream& operator<<(std::ostream& o, const Rect& r) {
  return o << "(" << r.top << "," << r.left << ")-(" << r.bottom << "," << r.right << ")";
}

using Drag = Design;

// The box is Layer 1 and its fields are Layers 2 and 3. Two steps right and one down add 2 to the
// columns and 1 to the rows: the box goes from (4,10)-(10,40) to (5,12)-(11,42), and NAME, 10
// wide, from columns 12-21 to 14-23. The FieldDef must follow along with the Layer's rect.
TEST_F(Drag, ABoxCarriesItsFieldsAndEscPutsEverythingBack) {
  make_box(4, 10, 10, 40);
  make_field("NAME", 6, 12, 10);
  make_field("CITY", 8, 12, 10);
  ASSERT_EQ(field_layer("NAME"), 2);
  move_cursor(4, 10);
  s.more("<F3><Right><Right><Down><Enter>");
  EXPECT_EQ(rect(1), (Rect{5, 12, 11, 42}));
  EXPECT_EQ(rect(2), (Rect{7, 14, 7, 23}));
  EXPECT_EQ(def(3).row, 9);
  EXPECT_EQ(def(3).column, 14);
  EXPECT_EQ(def(2).owner, 1);
  EXPECT_EQ(s.ch(5, 12), 0xDA);
  EXPECT_EQ(s.ch(4, 10), ' ');
  EXPECT_EQ(text_at(7, 14, 4), "NAME");
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_EQ(s.cursor_col(), 12);
  EXPECT_TRUE(consistent());

  // Taken after the first drop, so that Esc in the second drag is measured against the placed
  // position and not against the one where the box was made.
  const std::string placed = screen_body();
  const int heap = TheDisplay.heap.top;
  s.more("<F3><Left><Up><Up><End><Esc>");
  EXPECT_EQ(rect(1), (Rect{5, 12, 11, 42}));
  EXPECT_EQ(rect(3), (Rect{9, 14, 9, 23}));
  EXPECT_EQ(def(2).row, 7);
  EXPECT_EQ(def(2).column, 14);
  // The field began in row 6 and was dropped in row 7. The saved row must be that of the last
  // Enter, even after a cancelled drag.
  EXPECT_EQ(lay(2).saved_row, 7);
  EXPECT_EQ(screen_body(), placed);
  // Whatever Cells a drag takes from the heap while it runs must be given back on Esc.
  EXPECT_EQ(TheDisplay.heap.top, heap);
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_EQ(s.cursor_col(), 12);
}

TEST_F(Drag, TheGroupStopsAtTheEdgeAsAWhole) {
  make_box(5, 0, 9, 20);
  make_field("F", 7, 2, 5);
  move_cursor(7, 3);  // on the field: it is dragged alone
  s.more("<F3><Left><Left><Enter>");
  // The field left the box, so it now lies directly on the background, below the box. That makes
  // it Layer 1 and pushes the box up to Layer 2, which is why rect(2) is the box further down.
  ASSERT_EQ(field_layer("F"), 1);
  EXPECT_EQ(def(1).column, 0);
  EXPECT_EQ(def(1).owner, 0);  // on the box's border now: the background holds it

  const int beeps = s.beeps();
  // This point is inside the box but on no field, so F3 picks up the box itself. Its left border
  // is already in column 0, so the step is refused with one beep.
  move_cursor(6, 5);
  s.more("<F3><Left><Enter>");
  EXPECT_EQ(s.beeps(), beeps + 1);
  EXPECT_EQ(rect(2), (Rect{5, 0, 9, 20}));
}

TEST_F(Drag, JumpKeys) {
  make_box(5, 20, 8, 29);
  struct {
    // The cases run in order and build on each other: each starts where the one before dropped the
    // box. PgUp therefore still has the columns 70-79 that End left, and Ctrl-C changes the
    // columns but keeps the rows 21-24 from PgDn.
    const char* key;
    Rect want;
  } cases[] = {{"<Home>", {5, 0, 8, 9}},     {"<End>", {5, 70, 8, 79}}, {"<PgUp>", {0, 70, 3, 79}},
               {"<PgDn>", {21, 70, 24, 79}}, {"<Ctrl-C>", {21, 34, 24, 43}}};
  move_cursor(5, 20);
  for (auto& c : cases) {
    s.more(std::string("<F3>") + c.key + "<Enter>");
    EXPECT_EQ(rect(1), c.want) << c.key;
    // The cursor ends on the box's top left corner, which is what lets the next case press F3
    // without moving the cursor first.
    EXPECT_EQ(s.cursor_row(), c.want.top);
    EXPECT_EQ(s.cursor_col(), c.want.left);
  }
}

TEST_F(Drag, JumpKeysKeepAFieldStickingOutOfItsBoxOnTheScreen) {
  make_box(5, 20, 9, 50);
  make_field("F", 7, 40, 8);  // columns 40-47
  move_cursor(9, 50);
  // F4 resizes from the lower right corner: six steps left bring the right border from 50 to 44,
  // while the field still reaches column 47.
  s.more("<F4><Left><Left><Left><Left><Left><Left><Enter>");
  ASSERT_EQ(lay(1).rect.right, 44);
  ASSERT_EQ(def(2).owner, 1);  // still the box's, reaching past its right border
  move_cursor(5, 20);
  s.more("<F3><End><Enter>");
  // The field is the rightmost part of the group, so it decides how far End goes. Its right end
  // moves from 47 to 79, a shift of 32, and the box's right border stops at 44 + 32 = 76 instead
  // of at the edge.
  EXPECT_EQ(rect(2), (Rect{7, 72, 7, 79}));
  EXPECT_EQ(rect(1), (Rect{5, 52, 9, 76}));
  EXPECT_EQ(def(2).column, 72);
  s.more("<F3><Home><Enter>");
  // Going left, the box is the outermost part: it shifts by 52 to column 0 and the field goes from
  // 72 to 20.
  EXPECT_EQ(rect(1), (Rect{5, 0, 9, 24}));
  EXPECT_EQ(rect(2), (Rect{7, 20, 7, 27}));
  // Wide enough again to hold its field, as every owner does.
  move_cursor(9, 24);
  s.more("<F4><Right><Right><Right><Right><Right><Right><Enter>");
  EXPECT_TRUE(consistent());
  // The same below the box: PgDn keeps the field on the last row.
  s.more("<F4><Up><Up><Up><Enter>");
  ASSERT_EQ(lay(1).rect.bottom, 6);
  ASSERT_EQ(def(2).owner, 1);
  move_cursor(5, 0);
  s.more("<F3><PgDn><Enter>");
  // With the box cut to rows 5-6 and the field in row 7, the field is the lowest part. The shift
  // is 24 - 7 = 17, which leaves the box in rows 22-23.
  EXPECT_EQ(rect(2), (Rect{24, 20, 24, 27}));
  EXPECT_EQ(rect(1), (Rect{22, 0, 23, 30}));
  s.more("<F3><PgUp><Enter>");
  EXPECT_EQ(rect(2), (Rect{2, 20, 2, 27}));
  move_cursor(1, 30);
  s.more("<F4><Down><Down><Enter>");
  EXPECT_TRUE(consistent());
}

// At each edge of the screen, on every height the screen can have: the jump
// key reaches the edge, one step back and one towards it are taken, the next
// step is refused.
TEST_F(Drag, EveryEdgeRefusesTheStepPastIt) {
  struct {
    pc::Adapter adapter;
    int rows;
  } screens[] = {{pc::Adapter::VGA, 25}, {pc::Adapter::EGA, 43}, {pc::Adapter::VGA, 50}};
  for (auto& sc : screens) {
    const int last = sc.rows - 1;
    struct {
      const char *jump, *back, *towards;
      // The box is 4 rows high, so at the bottom it starts at last - 3: rows 21-24 on a 25-row
      // screen, 39-42 on a 43-row one.
      Rect want;
    } edges[] = {{"<Home>", "<Right>", "<Left>", {5, 0, 8, 9}},
                 {"<End>", "<Left>", "<Right>", {5, 70, 8, 79}},
                 {"<PgUp>", "<Down>", "<Up>", {0, 20, 3, 29}},
                 {"<PgDn>", "<Up>", "<Down>", {last - 3, 20, last, 29}}};
    for (auto& e : edges) {
      SCOPED_TRACE(testing::Message() << sc.rows << " rows " << e.jump);
      // A new Session for each edge starts with no beeps and an empty design, so the box is Layer
      // 1 again and the beep counts below are absolute.
      Session t(sc.adapter, sc.rows);
      t.start();
      ASSERT_EQ(TheDisplay.video.rows, sc.rows);
      make_box(5, 20, 8, 29);
      move_cursor(5, 20);
      // If the limit were one too small, the step towards the edge would beep here; if it were one
      // too large, the further step below would be accepted. Together the two drags pin the limit
      // exactly.
      t.more(std::string("<F3>") + e.jump + e.back + e.towards + "<Enter>");
      EXPECT_EQ(t.beeps(), 0);
      EXPECT_EQ(rect(1), e.want);
      t.more(std::string("<F3>") + e.towards + "<Enter>");
      EXPECT_EQ(t.beeps(), 1);
      EXPECT_EQ(rect(1), e.want);
      EXPECT_EQ(t.ch(e.want.bottom, e.want.right), 0xD9);  // ┘
      EXPECT_EQ(t.cursor_row(), e.want.top);
      EXPECT_EQ(t.cursor_col(), e.want.left);
      EXPECT_TRUE(consistent());
    }
  }
}

// The Layers are the first box (1), its field (2) and the second box (3). The second box starts in
// column 0, so both steps left pass it by, while the step up moves it from row 12 to 11.
TEST_F(Drag, DragAllMovesEveryLayerEachStoppingOnItsOwn) {
  make_box(5, 5, 8, 15, 0, 0x1F);
  make_box(12, 0, 14, 10, 1, 0x2F);
  make_field("F", 6, 7, 4);
  int beeps = s.beeps();
  move_cursor(20, 40);
  s.more("<Alt-F3><Left><Up><Left><Home><Esc><Ctrl-PgUp><Enter>");
  EXPECT_EQ(s.beeps(), beeps + 3);  // Home, Esc and Ctrl-PgUp are refused
  EXPECT_EQ(rect(1), (Rect{4, 3, 7, 13}));
  EXPECT_EQ(rect(3), (Rect{11, 0, 13, 10}));  // at the left edge it only went up
  EXPECT_EQ(def(2).column, 5);
  EXPECT_EQ(def(2).row, 5);
  // The background is no part of the move and still covers the whole screen.
  EXPECT_EQ(rect(0), (Rect{0, 0, 24, 79}));
  EXPECT_EQ(s.ch(4, 3), 0xDA);
  EXPECT_EQ(s.cursor_row(), 0);
  EXPECT_EQ(s.cursor_col(), 0);

  // Layer 1 at the edge: the key is refused although other Layers could move.
  beeps = s.beeps();
  // Layer 1 starts in column 3, so three steps bring it to 0 and the fourth is refused. The field
  // then stands in column 2 and would have room, but it stays there too.
  s.more("<Alt-F3><Left><Left><Left><Left><Enter>");
  EXPECT_EQ(rect(1), (Rect{4, 0, 7, 10}));
  EXPECT_EQ(s.beeps(), beeps + 1);
  EXPECT_EQ(rect(3), (Rect{11, 0, 13, 10}));
  EXPECT_EQ(def(2).column, 2);

  // At the right and bottom edges each Layer stops on its own as well.
  make_box(22, 70, 24, 79);
  beeps = s.beeps();
  s.more("<Alt-F3><Right><Right><Down><Enter>");
  // The new box in the corner can go neither right nor down, yet no key beeps, because Layer 1 can
  // still move.
  EXPECT_EQ(s.beeps(), beeps);
  EXPECT_EQ(rect(1), (Rect{5, 2, 8, 12}));
  EXPECT_EQ(rect(4), (Rect{22, 70, 24, 79}));
  EXPECT_EQ(def(2).column, 4);
  EXPECT_TRUE(consistent());
}

TEST_F(Drag, RaiseAndLower) {
  make_box(4, 10, 10, 40, 0, 0x1F);   // A
  make_field("FA", 6, 12, 6);
  make_box(6, 30, 14, 60, 1, 0x2F);   // B
  make_field("FB", 12, 40, 6);
  ASSERT_EQ(field_layer("FB"), 4);
  // Row 8, column 35 lies in both boxes, so its attribute tells which of them is on top: 0x1F for
  // A, 0x2F for B.
  EXPECT_EQ(s.attr(8, 35), 0x2F);

  int beeps = s.beeps();
  move_cursor(6, 30);
  s.more("<F3><Ctrl-PgUp><Enter>");  // B and its field are on top already
  move_cursor(4, 10);
  s.more("<F3><Ctrl-PgDn><Enter>");  // A is Layer 1
  EXPECT_EQ(s.beeps(), beeps + 2);

  move_cursor(4, 10);
  s.more("<F3><Ctrl-PgUp><Enter>");
  // A box and its field change places with the other pair as a block: A and FA go from Layers 1
  // and 2 to 3 and 4, B and FB down to 1 and 2. The owner numbers must be rewritten to match,
  // since they are Layer indexes.
  EXPECT_EQ(lay(3).frame_colour, 0x1F);
  EXPECT_EQ(field_layer("FA"), 4);
  EXPECT_EQ(field_layer("FB"), 2);
  EXPECT_EQ(def(4).owner, 3);
  EXPECT_EQ(def(2).owner, 1);
  EXPECT_EQ(s.attr(8, 35), 0x1F);  // A shows over B now
  EXPECT_EQ(rect(3), (Rect{4, 10, 10, 40}));
  EXPECT_TRUE(consistent());

  move_cursor(4, 10);
  // Lowering and moving are combined in one drag. A now covers columns 11-41, so column 36 is
  // still in the overlap and must show B.
  s.more("<F3><Ctrl-PgDn><Right><Enter>");
  EXPECT_EQ(lay(1).frame_colour, 0x1F);
  EXPECT_EQ(field_layer("FA"), 2);
  EXPECT_EQ(def(2).owner, 1);
  EXPECT_EQ(def(4).owner, 3);
  EXPECT_EQ(s.attr(8, 36), 0x2F);
}

TEST_F(Drag, AFieldDroppedInABoxJoinsItsFieldsInReadingOrder) {
  make_box(2, 2, 8, 30);  // A
  make_field("F", 4, 5, 6);
  make_box(10, 2, 20, 40);  // B
  make_field("G1", 12, 5, 6);
  make_field("G2", 16, 5, 6);
  move_cursor(4, 6);
  // Ten steps take F from row 4 to 14, between G1 in row 12 and G2 in row 16. Taking F out from
  // below B lowers B to Layer 2 and G1 to 3; F then goes in at 4, and G2 keeps 5.
  s.more("<F3><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Enter>");
  ASSERT_EQ(def(field_layer("F")).row, 14);
  EXPECT_EQ(field_layer("F"), 4);
  EXPECT_EQ(def(4).owner, 2);
  EXPECT_EQ(lay(2).rect.bottom, 20);  // B slid down to 2
  EXPECT_EQ(field_layer("G1"), 3);
  EXPECT_EQ(field_layer("G2"), 5);
  EXPECT_EQ(text_at(14, 5, 6), "F     ");
  EXPECT_TRUE(consistent());

  s.more("<F3><End><Enter>");
  EXPECT_EQ(def(field_layer("F")).column, 74);
  // Column 74 is outside B, whose right border is 40, so the background becomes the owner and the
  // field goes below both boxes.
  EXPECT_EQ(field_layer("F"), 1);
  EXPECT_EQ(def(1).owner, 0);
  EXPECT_EQ(text_at(14, 74, 6), "F     ");
}

TEST_F(Drag, RefusedWhenTheTablesAreFull) {
  Core.check_design = 0;  // the tables are filled by hand
  make_box(4, 10, 10, 40);
  make_field("F", 6, 12, 6);
  const int layers = TheDisplay.lay.layer_count, heap = TheDisplay.heap.top;
  struct {
    const char* keys;
    int row, col, layer_count, field_count;
  } cases[] = {{"<F3><Right><Enter>", 5, 20, kMaxLayers - 1, 1},
               {"<F8><Right><Enter>", 5, 20, kMaxLayers - 2, 1},
               {"<F8><Right><Enter>", 6, 12, layers, kMaxFields},
               {"<F3><Enter>", 20, 60, layers, 1}};  // the background
  for (auto& c : cases) {
    const int beeps = s.beeps();
    TheDisplay.lay.layer_count = int16_t(c.layer_count);
    Fields.field_count = int16_t(c.field_count);
    move_cursor(c.row, c.col);
    s.more(c.keys);
    // At least one beep, not exactly one: the keys behind the refused one are still read, now
    // outside a drag.
    EXPECT_GE(s.beeps(), beeps + 1) << c.keys;
    EXPECT_EQ(TheDisplay.lay.layer_count, c.layer_count);
    EXPECT_EQ(Fields.field_count, c.field_count);
    EXPECT_EQ(TheDisplay.heap.top, heap);
    EXPECT_EQ(rect(1), (Rect{4, 10, 10, 40}));
  }
  // The real counts go back before the test ends: the faked ones claim entries that were never
  // filled.
  TheDisplay.lay.layer_count = int16_t(layers);
  Fields.field_count = 1;
}

using Copy = Design;

TEST_F(Copy, ABoxIsCopiedWithItsCellsOnly) {
  make_box(4, 10, 8, 30, 1, 0x1F);
  write_into(1, 6, 12, "HELLO");
  make_field("F", 7, 12, 6);
  const std::string before = screen_body();
  const int heap = TheDisplay.heap.top;
  move_cursor(4, 10);
  s.more("<F8><Right><Down><Down><Esc>");
  EXPECT_EQ(TheDisplay.lay.layer_count, 3);
  EXPECT_EQ(TheDisplay.heap.top, heap);
  EXPECT_EQ(screen_body(), before);

  s.more("<F8><PgDn><Enter>");
  ASSERT_EQ(TheDisplay.lay.layer_count, 4);
  EXPECT_EQ(rect(3), (Rect{20, 10, 24, 30}));
  // The copy is 5 rows by 21 columns, so a drop keeps 105 more Cells, where the Esc above kept
  // none.
  EXPECT_EQ(TheDisplay.heap.top, heap + 5 * 21);
  // PgDn moved the copy 16 rows down, so the text written in row 6 is found in row 22. The field
  // of row 7 would be in row 23, which must be blank.
  EXPECT_EQ(layer_char(3, 22, 12), 'H');
  EXPECT_EQ(layer_char(3, 20, 10), 0xC9);
  EXPECT_EQ(text_at(23, 12, 6), std::string(6, ' '));  // the field stays behind
  EXPECT_EQ(Fields.field_count, 1);
  EXPECT_EQ(rect(1), (Rect{4, 10, 8, 30}));
}

TEST_F(Copy, AFieldCopyHasItsOwnFieldDefAndTexts) {
  make_box(4, 10, 12, 40);
  make_field("PRICE", 6, 12, 8);
  ASSERT_EQ(store_string(&def(2).picture, "999.99"), 1);
  ASSERT_EQ(store_string(&def(2).valid, "PRICE > 0"), 1);
  const int heap = TheDisplay.heap.top;
  move_cursor(6, 12);
  s.more("<F8><Down><Down><Esc>");
  EXPECT_EQ(Fields.field_count, 1);
  EXPECT_EQ(TheDisplay.lay.layer_count, 3);
  EXPECT_EQ(TheDisplay.heap.top, heap);

  s.more("<F8><Down><Down><Enter>");
  ASSERT_EQ(Fields.field_count, 2);
  // Fields.defs is indexed by field number, which a Layer holds in its field member, whereas def()
  // takes a Layer index. The original is def(2) but defs[0].
  const FieldDef& a = Fields.defs[0];
  const FieldDef& b = Fields.defs[1];
  EXPECT_STREQ(b.name, "PRICE");
  EXPECT_EQ(b.row, 8);
  EXPECT_EQ(b.column, 12);
  EXPECT_EQ(b.owner, 1);
  // Different handles with equal text: the copy must have its own strings, so that changing one
  // field's picture leaves the other's alone. A text that was not set stays kNoString.
  EXPECT_NE(b.picture, a.picture);
  EXPECT_STREQ(string_text(b.picture), "999.99");
  EXPECT_STREQ(string_text(b.valid), "PRICE > 0");
  EXPECT_EQ(b.default_value, kNoString);
  EXPECT_EQ(TheDisplay.lay.layers[3].field, 1);
  // One Cell for each of the 8 columns; the copied texts take nothing from this heap.
  EXPECT_EQ(TheDisplay.heap.top, heap + 8);
  EXPECT_EQ(text_at(8, 12, 8), "PRICE   ");
}

using Owners = Design;

TEST_F(Owners, GatheredFieldsMoveUpIntoTheBoxAboveThem) {
  make_field("LOW", 6, 12, 6);  // on the background, later covered
  make_box(4, 10, 10, 40);
  ASSERT_EQ(TheDisplay.lay.layer_count, 3);
  // LOW belongs to the background, so it is gathered for lying inside the box, not for its owner.
  // The group is then two entries, with LOW at index 1. rehome_marked works on that result and
  // must come second.
  gather_box_fields(2, 3);
  ASSERT_EQ(Boxes.group_count, 2);
  EXPECT_EQ(Boxes.group[1].index, 1);
  rehome_marked(3);
  // LOW leaves Layer 1, the box slides down into it, and LOW lands on top as Layer 2, where it can
  // be seen again.
  EXPECT_EQ(field_layer("LOW"), 2);
  EXPECT_EQ(def(2).owner, 1);
  EXPECT_EQ(text_at(6, 12, 3), "LOW");
}

TEST_F(Owners, ABlockDragCarriesTheFieldsInsideAndReHomesThem) {
  make_box(2, 2, 12, 30);
  make_field("IN", 5, 5, 4);
  make_field("OUT", 15, 5, 4);
  // The block Layer of block-mark mode: on top, its Cells past the heap top.
  const std::string before = screen_body();
  Layer& block = TheDisplay.lay.layers[TheDisplay.lay.layer_count];
  block = Layer{};
  block.rect.top = 4;
  block.rect.left = 4;
  block.rect.bottom = 6;
  block.rect.right = 10;
  // The block borrows the Cells from the heap top on without raising it, so nothing may be
  // allocated there before the block is filled and the drag begins.
  block.cells = TheDisplay.heap.top;
  TheDisplay.lay.layer_count++;
  // The Cells lie row by row, 7 to a row, with the attribute in the high byte and the character in
  // the low one. Row 5, column 6 is at offset 1 * 7 + 2 = 9.
  for (int r = 4; r <= 6; r++)
    for (int c = 4; c <= 10; c++) TheDisplay.heap.cells[block.cells + (r - 4) * 7 + (c - 4)] = 0x0F00 | ' ';
  move_cursor(4, 4);
  // The keys are queued first because drag_group is called directly and reads them itself. Nine
  // steps take IN from row 5 to 14, below the box, which ends in row 12.
  s.keys("<Down><Down><Down><Down><Down><Down><Down><Down><Down><Enter>");
  EXPECT_EQ(drag_group({.block = true}), 1);
  TheDisplay.lay.layer_count--;
  EXPECT_EQ(def(field_layer("IN")).row, 14);
  EXPECT_EQ(def(field_layer("IN")).owner, 0);  // out of the box now
  // The dropped block covers rows 13-15 and so lies over OUT, but OUT was not inside it at the
  // start and must not be carried.
  EXPECT_EQ(def(field_layer("OUT")).row, 15);
  // Both fields are now the background's and in reading order: row 14 comes before row 15.
  EXPECT_EQ(field_layer("IN"), 1);
  EXPECT_EQ(field_layer("OUT"), 2);
}

// Only a box of more Cells than the heap keeps free above its limit can fail
// to fit: a large box on a 50-row screen.
TEST(CopyHeap, ACopyThatDoesNotFitInTheHeapIsRefusedWithTheHeapMessage) {
  Session s(pc::Adapter::VGA, 50);
  s.start();
  ASSERT_EQ(TheDisplay.video.rows, 50);
  make_box(1, 0, 48, 79);
  const int real_top = TheDisplay.heap.top;
  Core.check_design = 0;  // the heap is filled by hand
  TheDisplay.heap.top = kHeapLimit - 60;  // 48 x 80 Cells do not fit above this
  const int beeps = s.beeps();
  move_cursor(1, 0);
  s.more("<F8><Space>");
  EXPECT_EQ(s.beeps(), beeps + 1);
  EXPECT_EQ(TheDisplay.heap.top, kHeapLimit - 60);
  EXPECT_EQ(TheDisplay.lay.layer_count, 2);
  // The real top must be back before consistent() looks at the heap.
  TheDisplay.heap.top = real_top;
  EXPECT_TRUE(consistent());
}

TEST(Highlight, ColourFlipsAttributesMonochromeMarksThem) {
  struct {
    pc::Adapter adapter;
    // In colour the XOR with 0x77 swaps bits between foreground and background and is its own
    // inverse: 0x1F becomes 0x68 and then 0x1F again. In monochrome a second pass does not restore
    // the first value: 0x07 becomes 0x78, then 0x10.
    uint8_t before, once, twice;
  } cases[] = {{pc::Adapter::VGA, 0x1F, 0x1F ^ 0x77, 0x1F}, {pc::Adapter::Mono, 0x07, 0x78, 0x10}};
  for (auto& c : cases) {
    Session s(c.adapter);
    s.start();
    write_string_at(3, 3, "abc", c.before);
    highlight_rect(Rect{3, 3, 3, 5});
    EXPECT_EQ(s.attr(3, 4), c.once);
    // The rectangle includes its right column, 5, so column 6 is the first one outside.
    EXPECT_EQ(s.attr(3, 6), 0x0F);  // outside: unchanged
    highlight_rect(Rect{3, 3, 3, 5});
    EXPECT_EQ(s.attr(3, 5), c.twice);
    EXPECT_EQ(layer_attr(0, 3, 4), TheDisplay.lay.layers[0].inside_colour);  // the screen only
  }
}
