// Block-mark mode: marking a block with the cursor keys and the commands on
// it (blank, fill, colour, drag, copy), driven through the keyboard.
#include <cstdio>
#include <string>

#include "boxes_shape/box_checks.h"
#include "fields/design.h"

using namespace design;

namespace {
const Layer& lay(int i) { return TheDisplay.lay.layers[i]; }

// The attribute the design shows at a position (the topmost Layer's Cell).
uint8_t design_attr(int r, int c) {
  const int16_t r0 = TheDisplay.video.cursor_row, c0 = TheDisplay.video.cursor_col;
  set_cursor_vars(r, c);
  const int t = top_layer_at_cursor();
  set_cursor_vars(r0, c0);
  return layer_attr(t, r, c);
}

// Where the screen shows the design marked (its attributes XOR 0x77), as
// "top,left-bottom,right", or "none". Holes in the rectangle and Cells that
// show neither the design nor its marking are reported. The status area is
// left out.
std::string marked(const Session& s) {
  int top = 99, left = 99, bottom = -1, right = -1, count = 0, wrong = 0;
  for (int r = 0; r < TheDisplay.video.rows; r++) {
    for (int c = 0; c < (r == 0 ? 69 : TheDisplay.video.cols); c++) {
      const uint8_t want = design_attr(r, c), got = s.attr(r, c);
      if (got == (want ^ 0x77)) {
        count++;
        top = std::min(top, r);
        left = std::min(left, c);
        bottom = std::max(bottom, r);
        right = std::max(right, c);
      } else if (got != want) {
        wrong++;
      }
    }
  }
  if (count == 0 && wrong == 0) return "none";
  char buf[80];
  std::snprintf(buf, sizeof buf, "%d,%d-%d,%d", top, left, bottom, right);
  std::string out = buf;
  if (count != (bottom - top + 1) * (right - left + 1)) out += " with holes";
  if (wrong) out += " and " + std::to_string(wrong) + " wrong";
  return out;
}

// Shows the design again after a sequence that stopped inside the mode.
void unmark() { repaint_rect(screen_rect()); }

// The characters a Layer holds at row r, columns c..c+n-1.
std::string held(int index, int r, int c, int n) { return layer_chars(index, r, c, n); }

// The characters of a box's whole border, from its Cells.
std::string border_of(int index) {
  const Layer& l = lay(index);
  std::string out;
  for (int c = l.rect.left; c <= l.rect.right; c++) out += char(layer_char(index, l.rect.top, c));
  for (int c = l.rect.left; c <= l.rect.right; c++) out += char(layer_char(index, l.rect.bottom, c));
  for (int r = l.rect.top + 1; r < l.rect.bottom; r++) {
    out += char(layer_char(index, r, l.rect.left));
    out += char(layer_char(index, r, l.rect.right));
  }
  return out;
}

// The same border as the screen shows it.
std::string border_on_screen(const Session& s, int index) {
  const Layer& l = lay(index);
  std::string out;
  for (int c = l.rect.left; c <= l.rect.right; c++) out += char(s.ch(l.rect.top, c));
  for (int c = l.rect.left; c <= l.rect.right; c++) out += char(s.ch(l.rect.bottom, c));
  for (int r = l.rect.top + 1; r < l.rect.bottom; r++) {
    out += char(s.ch(r, l.rect.left));
    out += char(s.ch(r, l.rect.right));
  }
  return out;
}
}  // namespace

using Blocks = Design;

TEST_F(Blocks, MarkingFollowsTheCursorFromTheAnchor) {
  make_box(10, 40, 16, 60);
  struct {
    int row, col;
    std::string keys, want;
    int beeps, end_row, end_col;
  } cases[] = {
      {5, 10, times(4, "<Right>") + "<Down><Down>", "5,10-7,14", 0, 7, 14},
      {7, 14, times(4, "<Left>") + "<Up><Up>", "5,10-7,14", 0, 5, 10},  // the other way round
      {5, 10, "<Right><Right><Down>" + times(4, "<Left>"), "5,8-6,10", 0, 6, 8},  // across the anchor
      {5, 10, times(4, "<Right>") + times(3, "<Down>") + "<Up><Up><Left>", "5,10-6,13", 0, 6, 13},
      {5, 10, "<Right><Home>", "5,0-5,10", 0, 5, 0},
      {5, 10, "<End><End>", "5,10-5,79", 1, 5, 79},
      {5, 10, "<PgDn><PgDn><Left>", "5,9-24,10", 1, 24, 9},
      {5, 10, "<PgUp><PgUp>", "0,10-5,10", 1, 0, 10},
      {5, 79, "<Right><Down>", "5,79-6,79", 1, 6, 79},
      {5, 10, "a<Right><Ins>", "5,10-5,11", 2, 5, 11},  // keys outside the table
      {5, 10, "<Esc>", "none", 0, 5, 10},
      {5, 10, "<Right><Esc>", "none", 0, 5, 11},
      // Inside a box the edges are those of its editing window.
      {12, 45, "<Grey+><F6><Home><PgUp><PgUp>", "11,41-12,45", 1, 11, 41},
      {12, 45, "<Grey+><F6><End><PgDn><Down>", "12,45-15,59", 1, 15, 59},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const int beeps = s.beeps();
    move_cursor(c.row, c.col);
    const bool in_box = c.keys.rfind("<Grey+>", 0) == 0;
    s.more((in_box ? "" : "<F6>") + c.keys);
    EXPECT_EQ(marked(s), c.want);
    EXPECT_EQ(s.beeps() - beeps, c.beeps);
    EXPECT_EQ(s.cursor_row(), c.end_row);
    EXPECT_EQ(s.cursor_col(), c.end_col);
    unmark();
    if (in_box) s.more("<Grey->");
  }
}

TEST_F(Blocks, EscapeAtOnceChangesNothing) {
  make_box(3, 3, 8, 30);
  make_field("F", 5, 5, 6);
  const std::string before = screen_body();
  const Snapshot design = Snapshot::take(false);
  const int beeps = s.beeps();
  move_cursor(5, 6);
  s.more("<F6><Esc>");
  EXPECT_EQ(screen_body(), before);
  expect_same(Snapshot::take(false), design);
  EXPECT_EQ(s.beeps(), beeps);
  // After marking too, Esc leaves the design on the screen as it was.
  s.more("<F6><Right><Right><Down><Down><Esc>");
  EXPECT_EQ(screen_body(), before);
  expect_same(Snapshot::take(false), design);
  EXPECT_EQ(s.beeps(), beeps);
}

TEST(BlockMono, MarkingAndUnmarkingOnAMonochromeDisplay) {
  Session s(pc::Adapter::Mono);
  s.start();
  type_at(s, 5, 10, "MONO");
  const std::string before = screen_body();
  for (const char* keys : {"<F6><Esc>", "<F6><Right><Right><Esc>", "<F6><Right><Ctrl-B><Esc>"}) {
    move_cursor(5, 15);  // just after the text
    s.more(keys);
    EXPECT_EQ(screen_body(), before) << keys;
  }
  move_cursor(5, 12);
  s.more("<F6><Right><Right>");
  EXPECT_EQ(s.attr(5, 12), 0x78);
  EXPECT_EQ(s.attr(5, 14), 0x78);
  EXPECT_EQ(s.attr(5, 11), s.attr(5, 10));
  EXPECT_NE(s.attr(5, 11), 0x78);
}

// A design for the fills: text on the background, a field, a box whose left
// border and inside the block crosses, and a Blank-style box inside it.
struct FillDesign : Design {
  int box = 0, blank = 0, field = 0;
  std::string field_text;
  void SetUp() override {
    Design::SetUp();
    type_at(s, 5, 10, "ABCDEFGHIJ");
    ASSERT_GE(make_field("NAME", 6, 12, 6), 0);
    field = field_layer("NAME");
    box = make_box(3, 20, 12, 40);
    write_into(box, 5, 22, "INSIDE");
    blank = make_box(14, 12, 16, 16, 4, 0x2E);
    field_text = held(field, 6, 12, 6);
    move_cursor(4, 10);
  }
};

TEST_F(FillDesign, BlankLeavesFieldsAndBordersAlone) {
  const std::string border = border_of(box);
  s.more("<F6>" + times(3, "<Down>") + times(15, "<Right>") + "<Ctrl-B>");
  // The block shows marked, the field and border Cells included.
  EXPECT_EQ(marked(s), "4,10-7,25");
  EXPECT_EQ(screen_chars(s, 6, 12, 6), field_text);
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.cursor_col(), 25);
  unmark();
  EXPECT_EQ(held(0, 5, 10, 10), "          ");
  EXPECT_EQ(held(field, 6, 12, 6), field_text);
  EXPECT_EQ(held(box, 5, 21, 7), "     DE");
  EXPECT_EQ(border_of(box), border);
  EXPECT_EQ(screen_chars(s, 5, 20, 8), "\xB3     DE");
  EXPECT_TRUE(consistent());
  EXPECT_TRUE(heap_in_order());
}

TEST_F(FillDesign, FillStopsAtEveryBorderCell) {
  const std::string border = border_of(box);
  // From above the box down past its bottom border, across both sides.
  move_cursor(1, 18);
  s.more("<F6>" + times(13, "<Down>") + times(24, "<Right>") + "<Ctrl-F>#<Enter><Esc>");
  EXPECT_EQ(border_of(box), border);
  EXPECT_EQ(border_on_screen(s, box), border);
  EXPECT_EQ(held(box, 4, 21, 19), std::string(19, '#'));
  EXPECT_EQ(held(box, 11, 21, 19), std::string(19, '#'));
  EXPECT_EQ(held(0, 13, 18, 25), std::string(25, '#'));
  // A Blank-style box is filled to its edges; the field is left alone.
  move_cursor(4, 10);
  s.more("<F6>" + times(12, "<Down>") + times(8, "<Right>") + "<Ctrl-F>#<Enter><Esc>");
  EXPECT_EQ(held(blank, 14, 12, 5), "#####");
  EXPECT_EQ(held(blank, 16, 12, 5), "#####");
  EXPECT_EQ(held(field, 6, 12, 6), field_text);
  EXPECT_EQ(screen_chars(s, 6, 12, 6), field_text);
  EXPECT_EQ(held(0, 6, 10, 2), "##");
  // Esc in the picker fills nothing.
  const Snapshot before = Snapshot::take(false);
  move_cursor(8, 25);
  s.more("<F6><Down><Right><Ctrl-F>$<Esc><Esc>");
  expect_same(Snapshot::take(false), before);
  EXPECT_TRUE(consistent());
}

TEST_F(FillDesign, ColourLeavesFieldsBordersAndBlankEdges) {
  const uint8_t field_colour = lay(field).inside_colour;
  s.more("<F6>" + times(12, "<Down>") + times(15, "<Right>") + "<Alt-C><Right><Enter>");
  EXPECT_EQ(marked(s), "4,10-16,25");
  unmark();
  const uint8_t chosen = layer_attr(0, 4, 10);
  EXPECT_NE(chosen, 0x0F);
  EXPECT_EQ(layer_attr(0, 5, 10), chosen);
  EXPECT_EQ(layer_attr(box, 5, 21), chosen);
  EXPECT_EQ(layer_attr(box, 5, 20), lay(box).frame_colour);  // the border keeps its colour
  EXPECT_EQ(layer_attr(field, 6, 12), field_colour);
  EXPECT_EQ(s.attr(6, 12), field_colour);
  EXPECT_EQ(layer_attr(blank, 14, 12), 0x2E);  // the outermost Cells keep theirs
  EXPECT_EQ(layer_attr(blank, 15, 13), chosen);
  EXPECT_EQ(layer_attr(blank, 15, 16), 0x2E);
  EXPECT_EQ(layer_attr(0, 17, 10), 0x0F);  // outside the block
  EXPECT_EQ(TheDisplay.lay.layers[box].inside_colour, 0x1F);  // the records keep their colours
  EXPECT_TRUE(consistent());
}

// Color Block gives the block the colour chosen for it, also while painting
// with another colour; painting goes on afterwards.
TEST(BlockPaint, ColourBlockTakesTheChosenColourWhilePainting) {
  uint8_t chosen[2] = {}, paint[2] = {};
  for (int painting = 0; painting < 2; painting++) {
    Session s;
    s.start();
    if (painting) s.more("<Alt-P><Down><Down><Right><Enter>");
    paint[painting] = TheDisplay.modes.paint_colour;
    move_cursor(5, 10);
    s.more("<F6><Down>" + times(3, "<Right>") + "<Alt-C><Down><Right><Enter><Esc>");
    chosen[painting] = layer_attr(0, 5, 10);
    for (int r = 5; r <= 6; r++)
      for (int c = 10; c <= 13; c++) EXPECT_EQ(layer_attr(0, r, c), chosen[painting]) << r << "," << c;
    EXPECT_EQ(TheDisplay.modes.paint_colour, paint[painting]);
  }
  ASSERT_NE(paint[1], 0);
  ASSERT_NE(chosen[0], paint[1]);
  EXPECT_EQ(chosen[1], chosen[0]);
}

TEST_F(Blocks, TheBlockMenuEntriesActLikeTheirKeys) {
  type_at(s, 5, 10, "ABCDEFGH");
  move_cursor(5, 10);
  // Blank Text by its hot key; the mode goes on with the block marked.
  s.more("<F6><Right><Right><F10>B<Right>");
  EXPECT_EQ(marked(s), "5,10-5,13");
  unmark();
  EXPECT_EQ(held(0, 5, 10, 8), "   DEFGH");
  // Fill With Character, then Color Block, which only the cursor keys reach
  // (the menu is still on the entry chosen last).
  move_cursor(5, 14);
  s.more("<F6><Right><F10>F*<Enter><F10><Up><Enter><Right><Enter><Esc>");
  EXPECT_EQ(held(0, 5, 13, 5), "D**GH");
  EXPECT_NE(layer_attr(0, 5, 14), 0x0F);
  EXPECT_EQ(layer_attr(0, 5, 14), layer_attr(0, 5, 15));
  EXPECT_EQ(layer_attr(0, 5, 16), 0x0F);
  // Copy by its hot key C, Drag by D; Esc in the menu keeps the mode.
  move_cursor(5, 16);
  s.more("<F6><Right><F10><Esc><F10>C<Down><Enter><F10>D<Down><Enter><Esc>");
  EXPECT_EQ(held(0, 5, 16, 2), "GH");
  EXPECT_EQ(held(0, 6, 16, 2), "  ");
  EXPECT_EQ(held(0, 7, 16, 2), "GH");
  EXPECT_TRUE(consistent());
  EXPECT_TRUE(heap_in_order());
}

// Text, a field wholly inside the block and one reaching out of it, with
// text below the part that lies inside.
struct DragDesign : Design {
  std::string part_text;
  void SetUp() override {
    Design::SetUp();
    type_at(s, 5, 5, "TEXT");
    type_at(s, 7, 4, "UNDERNEATH");
    ASSERT_GE(make_field("WHOLE", 6, 5, 5), 0);
    ASSERT_GE(make_field("PART", 7, 8, 6), 0);
    part_text = held(field_layer("PART"), 7, 8, 6);
    move_cursor(5, 4);
  }
  // The block (5,4)-(7,10) marked and taken ten rows down, twenty columns right.
  std::string to_new_place(const char* command) {
    return "<F6><Down><Down>" + times(6, "<Right>") + command + times(10, "<Down>") + times(20, "<Right>") +
           "<Enter>";
  }
};

TEST_F(DragDesign, DragMovesTheTextAndTheWholeFields) {
  const std::string whole_text = held(field_layer("WHOLE"), 6, 5, 5);
  s.more(to_new_place("<F3>"));
  // Marked at its new place, the cursor on its moving corner.
  EXPECT_EQ(marked(s), "15,24-17,30");
  EXPECT_EQ(s.cursor_row(), 17);
  EXPECT_EQ(s.cursor_col(), 30);
  unmark();
  const int whole = field_layer("WHOLE"), part = field_layer("PART");
  EXPECT_EQ(def(whole).row, 16);
  EXPECT_EQ(def(whole).column, 25);
  EXPECT_EQ(def(whole).owner, 0);
  EXPECT_EQ(held(whole, 16, 25, 5), whole_text);
  EXPECT_EQ(def(part).row, 7);  // reaching outside: it stays
  EXPECT_EQ(def(part).column, 8);
  EXPECT_EQ(held(0, 15, 24, 7), " TEXT  ");
  EXPECT_EQ(held(0, 17, 24, 7), "UNDERNE");  // what lies below the partly covered field
  EXPECT_EQ(text_at(17, 24, 7), "UNDERNE");
  // The old place is blank, the partly covered field's Cells inside it too.
  EXPECT_EQ(held(0, 5, 4, 7), "       ");
  EXPECT_EQ(held(0, 7, 4, 4), "    ");
  EXPECT_EQ(held(part, 7, 8, 6), "   " + part_text.substr(3));
  EXPECT_EQ(held(0, 7, 8, 6), "RNEATH");  // below the field nothing changed
  EXPECT_EQ(TheDisplay.lay.layer_count, 3);
  EXPECT_TRUE(consistent());
  EXPECT_TRUE(heap_in_order());
}

// Dragged by a step, the block's new place overlaps its old one: blanking the
// old place leaves the fields that came along whole.
TEST_F(DragDesign, ShortDragsKeepTheCarriedFieldWhole) {
  const int whole = field_layer("WHOLE");
  const std::string whole_text = held(whole, 6, 5, 5);
  ASSERT_NE(whole_text, "     ");
  s.more("<F6><Down><Down>" + times(6, "<Right>") + "<F3><Right><Enter><F3><Down><Enter><F3><Up><Left><Enter><Esc>");
  EXPECT_EQ(def(field_layer("WHOLE")).row, 6);
  EXPECT_EQ(def(field_layer("WHOLE")).column, 5);
  EXPECT_EQ(held(field_layer("WHOLE"), 6, 5, 5), whole_text);
  EXPECT_EQ(text_at(6, 5, 5), whole_text);
  EXPECT_EQ(held(0, 5, 4, 8), " TEXT   ");
  EXPECT_TRUE(consistent());
  EXPECT_TRUE(heap_in_order());
}

// A box made smaller keeps a field that now reaches past its border. A block
// around that field does not carry it (its owner is not the box that holds it
// there), so its text does not go along either: no copy of it is left on the
// background at the new place.
TEST(BlockOwners, AFieldThatStaysBehindLeavesNoCopyOfItsText) {
  for (const char* command : {"<F3>", "<F8>"}) {
    SCOPED_TRACE(command);
    Session s;
    s.start();
    const int box = make_box(2, 2, 8, 30);
    ASSERT_GE(make_field("NAME", 4, 20, 8), 0);
    move_cursor(5, 5);
    s.more("<F4>" + times(8, "<Left>") + "<Enter>");
    const int field = field_layer("NAME");
    ASSERT_EQ(lay(box).rect.right, 22);
    ASSERT_EQ(def(field).owner, box);
    move_cursor(3, 15);
    s.more("<F6><Down><Down>" + times(14, "<Right>") + command + times(10, "<Down>") + "<Enter><Esc>");
    EXPECT_EQ(def(field_layer("NAME")).row, 4);
    EXPECT_EQ(held(0, 14, 20, 8), std::string(8, ' '));
    EXPECT_EQ(text_at(14, 20, 8), std::string(8, ' '));
    // The owner that no longer holds the field is the one rule the checker
    // of the program allows that consistent() does not.
    EXPECT_EQ(design_faults(), "");
    EXPECT_TRUE(heap_in_order());
  }
}

TEST_F(DragDesign, BlankRightAfterADragBlanksTheNewPlace) {
  const std::string whole_text = held(field_layer("WHOLE"), 6, 5, 5);
  s.more(to_new_place("<F3>") + "<Ctrl-B>");
  EXPECT_EQ(marked(s), "15,24-17,30");
  EXPECT_EQ(s.cursor_row(), 17);
  EXPECT_EQ(s.cursor_col(), 30);
  unmark();
  for (int r = 15; r <= 17; r++) EXPECT_EQ(held(0, r, 24, 7), "       ") << r;
  EXPECT_EQ(held(field_layer("WHOLE"), 16, 25, 5), whole_text);
  EXPECT_EQ(text_at(16, 25, 5), whole_text);
  EXPECT_EQ(held(0, 5, 4, 7), "       ");  // the old place stays blank
  EXPECT_TRUE(heap_in_order());
}

TEST_F(DragDesign, CopyLeavesTheTextAndMovesTheFields) {
  s.more(to_new_place("<F8>") + "<Ctrl-B><Esc>");
  const int whole = field_layer("WHOLE"), part = field_layer("PART");
  EXPECT_EQ(def(whole).row, 16);
  EXPECT_EQ(def(whole).column, 25);
  EXPECT_EQ(held(0, 5, 4, 7), " TEXT  ");
  EXPECT_EQ(held(0, 7, 4, 10), "UNDERNEATH");
  EXPECT_EQ(held(part, 7, 8, 6), part_text);
  // Ctrl-B right after the copy blanked the block at its new place, not the field.
  EXPECT_EQ(held(0, 15, 24, 7), "       ");
  EXPECT_EQ(held(0, 17, 24, 7), "       ");
  EXPECT_NE(held(whole, 16, 25, 5), "     ");
  EXPECT_EQ(text_at(16, 25, 5), held(whole, 16, 25, 5));
  EXPECT_EQ(marked(s), "none");
  EXPECT_TRUE(consistent());
  EXPECT_TRUE(heap_in_order());
}

TEST_F(DragDesign, ACancelledDragLeavesTheDesignAsItWas) {
  const std::string screen = screen_body();
  const Snapshot before = Snapshot::take(false);
  const int beeps = s.beeps();
  for (const char* command : {"<F3>", "<F8>"}) {
    move_cursor(5, 4);
    s.more("<F6><Down><Down>" + times(6, "<Right>") + command + "<Down><Down><Right><Esc>");
    // Still marked at the old place, the cursor back on the moving corner.
    EXPECT_EQ(marked(s), "5,4-7,10") << command;
    EXPECT_EQ(s.cursor_row(), 7);
    EXPECT_EQ(s.cursor_col(), 10);
    unmark();
    expect_same(Snapshot::take(false), before);
  }
  move_cursor(5, 4);
  s.more("<F6><Down><Down>" + times(6, "<Right>") + "<F3><Down><Down><Right><Esc><Esc>");
  EXPECT_EQ(screen_body(), screen);
  expect_same(Snapshot::take(false), before);
  EXPECT_EQ(def(field_layer("WHOLE")).row, 6);
  EXPECT_EQ(s.beeps(), beeps);
}

TEST_F(Blocks, ABoxBorderIsCarriedOnlyWithTheWholeBox) {
  // Text on the background below where the second box's border will be.
  write_into(0, 10, 26, "TOPS");
  write_into(0, 11, 25, "Q");
  const int inner = make_box(10, 10, 13, 20);
  const int outer = make_box(10, 25, 16, 40);
  write_into(outer, 11, 26, "IN");
  move_cursor(9, 9);
  s.more("<F6>" + times(5, "<Down>") + times(21, "<Right>") + "<F8>" + times(8, "<Down>") + "<Enter><Esc>");
  // The whole box's border comes along as text; the other box is looked
  // through where its border lies in the block.
  EXPECT_EQ(held(0, 18, 10, 11), screen_chars(s, 10, 10, 11));
  EXPECT_EQ(held(0, 18, 10, 1), "\xDA");
  EXPECT_EQ(held(0, 19, 10, 1), "\xB3");
  EXPECT_EQ(held(0, 18, 25, 6), " TOPS ");
  EXPECT_EQ(held(0, 19, 25, 3), "QIN");
  EXPECT_EQ(held(0, 20, 25, 1), " ");
  EXPECT_EQ(lay(inner).rect.top, 10);  // boxes do not move with a block
  EXPECT_EQ(lay(outer).rect.top, 10);
  // A block across the box's bottom and right borders looks through both.
  write_into(0, 13, 19, "BR");
  write_into(0, 12, 20, "S");
  move_cursor(12, 19);
  s.more("<F6><Down><Down>" + times(3, "<Right>") + "<F8>" + times(8, "<Down>") + times(26, "<Right>") +
         "<Enter><Esc>");
  EXPECT_EQ(held(0, 21, 45, 2), "BR");
  EXPECT_EQ(held(0, 20, 46, 1), "S");
  EXPECT_EQ(held(0, 20, 45, 1), " ");  // the inside of the box
  EXPECT_TRUE(consistent());
}

TEST_F(Blocks, BordersAtTheNewPlaceKeepTheirCharacters) {
  type_at(s, 3, 3, "XYZ");
  const int box = make_box(8, 2, 12, 20);
  const std::string border = border_of(box);
  move_cursor(3, 3);
  // Dropped across the box's top border: only its inside takes the text.
  s.more("<F6><Down><Right><Right><F3>" + times(5, "<Down>") + "<Enter>");
  EXPECT_EQ(marked(s), "8,3-9,5");
  unmark();
  EXPECT_EQ(border_of(box), border);
  EXPECT_EQ(screen_chars(s, 8, 3, 3), "\xC4\xC4\xC4");
  EXPECT_EQ(held(0, 3, 3, 3), "   ");
  // Dropped inside the box, the text goes into it and takes the box's colour.
  type_at(s, 3, 3, "XYZ");
  move_cursor(3, 3);
  s.more("<F6><Right><Right><F3>" + times(6, "<Down>") + "<Enter><Esc>");
  EXPECT_EQ(border_of(box), border);
  EXPECT_EQ(held(box, 9, 3, 3), "XYZ");
  EXPECT_EQ(layer_attr(box, 9, 3), 0x1F);
  EXPECT_EQ(s.attr(9, 3), 0x1F);
  EXPECT_TRUE(consistent());
}

// The status line covers the end of row 0 while it is shown; text put down
// there still goes into the design, and with F3 it is not lost from both
// places.
TEST(BlockStatus, TextPutDownUnderTheStatusLineIsKept) {
  for (const char* command : {"<F3>", "<F8>"}) {
    SCOPED_TRACE(command);
    Session s;
    s.start();
    ASSERT_EQ(TheDisplay.modes.status_flag, 1);
    type_at(s, 2, 66, "ABCDEFGHIJ");
    move_cursor(2, 66);
    s.more("<F6>" + times(9, "<Right>") + command + "<Up><Up><Enter><Esc>");
    EXPECT_EQ(held(0, 0, 66, 10), "ABCDEFGHIJ");
    EXPECT_EQ(held(0, 2, 66, 10), std::string(command) == "<F3>" ? std::string(10, ' ') : "ABCDEFGHIJ");
    EXPECT_EQ(TheDisplay.modes.status_flag, 1);
    s.more("<F5>");
    EXPECT_EQ(text_at(0, 66, 10), "ABCDEFGHIJ");
    EXPECT_TRUE(consistent());
    EXPECT_TRUE(heap_in_order());
  }
}

TEST_F(Blocks, ACornerDraggedOutOfTheBoxBeingEditedCanStillMove) {
  const int box = make_box(5, 5, 12, 30);
  move_cursor(7, 7);
  // Marked inside the box, then dragged so that the moving corner leaves it.
  s.more("<Grey+><F6><Down><Down><Down><Right><F8><Down><Down><Enter><Right><Up><Esc>");
  EXPECT_EQ(s.beeps(), 0);
  EXPECT_EQ(TheDisplay.lay.current_layer, 0);
  EXPECT_EQ(s.cursor_row(), 11);
  EXPECT_EQ(s.cursor_col(), 9);
  // Onto the box's right border: the box is left too, and what is typed
  // next goes into the background.
  move_cursor(7, 7);
  s.more("<Grey+><F6><Right><F3>" + times(22, "<Right>") + "<Enter><Esc>");
  EXPECT_EQ(Display.lay.current_layer, 0);
  EXPECT_EQ(s.cursor_col(), 30);
  s.more("<Right>z");
  EXPECT_EQ(layer_char(0, 7, 31), 'z');
  // Within the box it stays the one being edited.
  move_cursor(7, 7);
  s.more("<Grey+><F6><Right><F3><Down><Enter><Esc>");
  EXPECT_EQ(TheDisplay.lay.current_layer, box);
  EXPECT_EQ(s.beeps(), 0);
  s.more("<Grey->");
}

TEST_F(Blocks, DragOrCopyRefusedWithoutTheSpareLayerRecords) {
  Core.check_design = 0;  // the layer table is filled by hand
  type_at(s, 5, 5, "TEXT");
  const Snapshot before = Snapshot::take(false);
  const int16_t layers = TheDisplay.lay.layer_count;
  for (const char* command : {"<F3>", "<F8>"}) {
    // The block Layer and the drag's saved record need two free slots.
    TheDisplay.lay.layer_count = int16_t(kMaxLayers - 2);
    const int beeps = s.beeps();
    move_cursor(5, 5);
    s.more(std::string("<F6><Right><Right>") + command + "<Right>");
    EXPECT_EQ(s.beeps(), beeps + 1) << command;
    EXPECT_EQ(TheDisplay.lay.layer_count, kMaxLayers - 2);
    TheDisplay.lay.layer_count = layers;
    EXPECT_EQ(marked(s), "5,5-5,8");
    unmark();
    expect_same(Snapshot::take(false), before);
  }
  // Blank needs no spare record.
  TheDisplay.lay.layer_count = int16_t(kMaxLayers);
  move_cursor(5, 5);
  s.more("<F6><Right><Ctrl-B><Esc>");
  TheDisplay.lay.layer_count = layers;
  EXPECT_EQ(held(0, 5, 5, 4), "  XT");
}

TEST(BlockStrips, OnlyTheStripThatAMoveChangesIsDrawn) {
  const std::string block = "<F6><Down>" + times(4, "<Right>");  // 5,10-6,14
  struct {
    std::string keys, row5, row6, want;
  } cases[] = {
      // The strip added is only marked.
      {"<Right>", "ABCDEFGH", "IJKLMNOP", "5,10-6,15"},
      // The strip taken away shows the Layers again.
      {"<Right><Left><Left>", "ABCDxxGH", "IJKLyyOP", "5,10-6,13"},
      {"<Right><Left><Left><Up>", "ABCDxxGH", "yyyyyyOP", "5,10-5,13"},
      // Across the anchor: columns 11 to 13 leave, 0 to 9 join, 10 stays marked.
      {"<Right><Left><Left><Up><Home>", "AxxxxxGH", "yyyyyyOP", "5,0-5,10"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s;
    s.start();
    type_at(s, 5, 10, "ABCDEFGH");
    type_at(s, 6, 10, "IJKLMNOP");
    // The background changes behind the screen's back: a Cell shows the
    // change only when a move draws it from the Layers.
    for (int col = 0; col < 20; col++) {
      *own_cell(0, 5, col) = Cell((*own_cell(0, 5, col) & 0xFF00) | 'x');
      *own_cell(0, 6, col) = Cell((*own_cell(0, 6, col) & 0xFF00) | 'y');
    }
    move_cursor(5, 10);
    s.more(block + c.keys);
    EXPECT_EQ(screen_chars(s, 5, 10, 8), c.row5);
    EXPECT_EQ(screen_chars(s, 6, 10, 8), c.row6);
    EXPECT_EQ(screen_chars(s, 5, 0, 10), std::string(10, ' '));
    EXPECT_EQ(marked(s), c.want);
  }
}

// A full table, made of real boxes: the block Layer and the drag's saved
// record need two records above the table, so drag and copy are refused from
// 78 Layers on; the block stays marked and the mode goes on. Blank, Fill and
// Color need no record and work up to 80 Layers.
TEST_F(Blocks, AFullLayerTableRefusesDragAndCopyOnly) {
  struct {
    int layers;
    bool refused;
  } cases[] = {{77, false}, {78, true}, {79, true}, {80, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.layers);
    while (TheDisplay.lay.layer_count < c.layers) {
      const int k = TheDisplay.lay.layer_count % 25;
      make_box(15, 3 * k, 18, 3 * k + 4);
    }
    ASSERT_EQ(TheDisplay.lay.layer_count, c.layers);
    type_at(s, 5, 5, "TEXT");
    const Snapshot before = Snapshot::take(false);
    const int beeps = s.beeps();
    move_cursor(5, 5);
    // A refused F3 and F8 beep; otherwise the drag and the copy are cancelled.
    s.more(c.refused ? "<F6>" + times(3, "<Right>") + "<F3><F8>" : "<F6>" + times(3, "<Right>") + "<F3><Esc><F8><Esc>");
    EXPECT_EQ(s.beeps() - beeps, c.refused ? 2 : 0);
    EXPECT_EQ(marked(s), "5,5-5,8");
    EXPECT_EQ(s.cursor_row(), 5);
    EXPECT_EQ(s.cursor_col(), 8);
    unmark();
    expect_same(Snapshot::take(false), before);
    // The same mode goes on to fill, colour and blank the block.
    move_cursor(5, 5);
    s.more("<F6>" + times(3, "<Right>") + (c.refused ? "<F3>" : "") +
           "<Ctrl-F>#<Enter><Alt-C><Right><Enter><Right><Ctrl-B><Esc>");
    EXPECT_EQ(held(0, 5, 5, 5), "     ");
    EXPECT_NE(layer_attr(0, 5, 5), 0x0F);
    EXPECT_EQ(TheDisplay.lay.layer_count, c.layers);
    EXPECT_TRUE(consistent());
    EXPECT_TRUE(heap_in_order());
  }
}

// Help in the middle of a drag is shown and taken away without touching the
// block Layer, whose Cells lie above the heap top: through the help's own
// save buffer, above the block, or (snow suppression) by copying.
TEST(BlockHelp, HelpDuringADragLeavesTheBlockAsItWas) {
  struct {
    const char* snow;
    bool save_buffer;
  } cases[] = {{"", true}, {"", false}, {"<Alt-S>", true}, {"<Alt-S>", false}};
  const std::string mark = "<F6><Down><Down>" + times(9, "<Right>") + "<F3><Down><Right>";
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.snow) + (c.save_buffer ? " with the save buffer" : " without it"));
    Snapshot done[2];
    for (int with_help = 0; with_help < 2; with_help++) {
      Session s;
      s.start();
      Help.save_reserved = c.save_buffer ? 1 : 0;
      type_at(s, 5, 5, std::string("TEXT HERE") + c.snow);
      type_at(s, 7, 5, "MORE TEXT");
      ASSERT_GE(make_field("F", 6, 6, 4), 0);
      move_cursor(5, 5);
      s.more(mark + (with_help ? "<F1>x" : "") + "<Down><Right><Enter><Esc>");
      EXPECT_EQ(held(0, 7, 7, 9), "TEXT HERE");
      EXPECT_TRUE(consistent());
      EXPECT_TRUE(heap_in_order());
      done[with_help] = Snapshot::take(false);
    }
    expect_same(done[1], done[0]);
  }
}

// Block commands among box and field commands: after every one the layer
// table, the heap and the field owners agree and no flag is left set.
TEST_F(Blocks, LongSessionsStayConsistent) {
  auto block = [](int down, int right) { return "<F6>" + times(down, "<Down>") + times(right, "<Right>"); };
  step(s, 2, 2, "<Alt-B>S" + times(28, "<Right>") + times(8, "<Down>") + "<Enter>");  // A 2,2-10,30
  step(s, 4, 4, "<Grey+>HELLO WORLD<Grey->");
  ASSERT_GE(make_field("FA", 6, 5, 6), 0);
  ASSERT_GE(make_field("FB", 8, 20, 4), 0);
  step(s, 5, 40, "<Alt-B>D" + times(30, "<Right>") + times(10, "<Down>") + "<Enter>");  // B 5,40-15,70
  step(s, 18, 2, "ON THE BACKGROUND");
  ASSERT_GE(make_field("FC", 19, 4, 5), 0);
  ASSERT_EQ(TheDisplay.lay.layer_count, 6);

  // FA and HELLO carried into B: FA belongs to B afterwards.
  step(s, 4, 3, block(2, 8) + "<F3>" + times(40, "<Right>") + times(3, "<Down>") + "<Enter><Esc>");
  EXPECT_EQ(def(field_layer("FA")).owner, field_layer("FA") - 1);
  EXPECT_EQ(lay(def(field_layer("FA")).owner).rect.left, 40);
  EXPECT_EQ(text_at(7, 44, 5), "HELLO");
  // Copied back out of B onto the background, blanked and filled there.
  step(s, 7, 43, block(2, 8) + "<F8>" + times(30, "<Left>") + times(9, "<Down>") + "<Enter><Ctrl-B><Ctrl-F>+<Enter><Esc>");
  EXPECT_EQ(def(field_layer("FA")).owner, 0);
  EXPECT_EQ(def(field_layer("FA")).row, 18);
  // Box commands in between: B dragged, A resized, a copy of A, C made.
  step(s, 5, 40, "<F3><Left><Left><Down><Enter>");
  step(s, 10, 30, "<F4><Right><Right><Down><Enter>");
  step(s, 3, 3, "<F8>" + times(12, "<Down>") + times(40, "<Right>") + "<Enter>");
  step(s, 20, 60, "<Alt-B>1" + times(10, "<Right>") + times(3, "<Down>") + "<Enter>");
  // A block over several boxes and fields, coloured, then dragged and cancelled.
  step(s, 1, 1, block(20, 70) + "<Alt-C><Right><Enter><F3><Down><Down><Esc><Esc>");
  // A block across box borders dragged with its fields into the copy of A.
  step(s, 18, 2, block(2, 20) + "<F3>" + times(40, "<Right>") + "<Up><Up><Enter><Ctrl-B><Esc>");
  // Boxes removed and unboxed under the fields that block drags moved.
  step(s, 6, 39, "<Alt-D>");
  step(s, 2, 2, "<Ctrl-U>");
  step(s, 1, 1, block(22, 77) + "<F8><Esc><Ctrl-F>.<Enter><F8><Enter><Esc>");
  step(s, 15, 42, "<Alt-D>");
  step(s, 10, 10, block(5, 5) + "<F3><PgUp><Home><Enter><F8><End><PgDn><Enter><Esc>");
  // Flat mode: the block commands still see the boxes.
  step(s, 0, 0, "<Alt-F>");
  step(s, 1, 1, block(20, 70) + "<Ctrl-B><F3><Right><Enter><Esc>");
  step(s, 0, 0, "<Alt-F>");
  step(s, 20, 60, "<F3><Left><Left><Enter>");
}
