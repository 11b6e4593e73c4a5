// Long user sessions: many box and field commands in a row, with the layer
// table, the heap and the field owners checked after every one.
#include <string>

#include "boxes_shape/box_checks.h"
#include "fields/design.h"

using namespace design;

namespace {
const Layer& lay(int i) { return Display.lay.layers[i]; }
}  // namespace

using Sessions = Design;

TEST_F(Sessions, BoxesAndFieldsThroughEveryCommand) {
  Ui.menu.pulldown = 1;  // F10 opens the BOX/FIELD MENU
  step(s, 22, 1, "UNDER THE BOXES");
  step(s, 2, 2, "<Alt-B>S" + times(28, "<Right>") + times(8, "<Down>") + "<Enter>");  // A 2,2-10,30
  step(s, 4, 4, "<Grey+>HELLO<Grey->");
  ASSERT_GE(make_field("FA", 6, 5, 6), 0);
  step(s, 5, 40, "<Alt-B>D" + times(30, "<Right>") + times(10, "<Down>") + "<Enter>");  // B 5,40-15,70
  ASSERT_GE(make_field("FB", 8, 45, 8), 0);
  step(s, 12, 10, "<Alt-B>1" + times(25, "<Right>") + times(8, "<Down>") + "<Enter>");  // C 12,10-20,35
  step(s, 13, 60, "<Alt-B>2" + times(18, "<Right>") + times(7, "<Down>") + "<Enter>");  // D 13,60-20,78
  step(s, 21, 0, "<Alt-B>B<Down><Enter>" + times(20, "<Right>") + times(2, "<Down>") + "<Enter>");  // E
  ASSERT_EQ(Display.lay.layer_count, 8);
  EXPECT_EQ(field_layer("FA"), 2);
  EXPECT_EQ(field_layer("FB"), 4);
  EXPECT_EQ(lay(7).style, 4);
  EXPECT_NE(lay(7).inside_colour, 0x0F);

  // A smaller and back within its extent: HELLO comes back; then a little larger.
  step(s, 10, 30, "<F4>" + times(20, "<Left>") + times(4, "<Up>") + times(20, "<Right>") + times(4, "<Down>") +
                      "<Right><Right><Down><Enter>");
  EXPECT_EQ(text_at(4, 4, 5), "HELLO");
  EXPECT_EQ(lay(1).rect.bottom, 11);
  EXPECT_EQ(lay(1).rect.right, 32);
  step(s, 15, 70, "<F4><Up><Up><Left><Esc>");  // B, cancelled
  EXPECT_EQ(lay(3).rect.bottom, 15);

  // C restyled; A's frame, then its inside recoloured.
  step(s, 12, 10, "<F10>BD");
  EXPECT_EQ(lay(5).style, 1);
  EXPECT_EQ(s.ch(12, 10), 0xC9);
  step(s, 2, 2, "<F10>F<Down><Enter>");
  const uint8_t frame = lay(1).frame_colour;
  EXPECT_NE(frame, lay(1).inside_colour);
  step(s, 4, 10, "<Alt-C><Right><Enter>");
  EXPECT_NE(lay(1).inside_colour, 0x0F);
  EXPECT_NE(lay(1).inside_colour, frame);
  EXPECT_EQ(lay(1).frame_colour, frame);
  EXPECT_EQ(s.attr(2, 2), frame);
  EXPECT_EQ(s.attr(4, 10), lay(1).inside_colour);

  // A dragged with its field; FB dragged out of B into A.
  step(s, 2, 2, "<F3><Right><Right><Down><Enter>");
  EXPECT_EQ(def(2).row, 7);
  EXPECT_EQ(def(2).column, 7);
  step(s, 8, 45, "<F3>" + times(30, "<Left>") + "<Up><Up><Enter>");
  EXPECT_EQ(def(field_layer("FB")).owner, 1);
  EXPECT_EQ(field_layer("FB"), 2);  // before FA in reading order
  // A copy of B, then A raised over B and C and lowered again.
  step(s, 5, 40, "<F8>" + times(4, "<Down>") + "<Enter>");
  ASSERT_EQ(Display.lay.layer_count, 9);
  EXPECT_EQ(lay(8).rect.top, 9);
  step(s, 3, 4, "<F3><Ctrl-PgUp><Ctrl-PgUp><Enter>");
  EXPECT_EQ(lay(3).frame_colour, frame);  // past B and C
  EXPECT_EQ(field_layer("FA"), 5);
  EXPECT_EQ(def(5).owner, 3);
  step(s, 3, 4, "<F3><Ctrl-PgDn><Ctrl-PgDn><Enter>");
  EXPECT_EQ(lay(1).frame_colour, frame);

  // E takes the text beneath it and carries it away.
  step(s, 21, 5, "<Ctrl-L>");
  EXPECT_EQ(text_at(22, 1, 15), "UNDER THE BOXES");
  EXPECT_EQ(layer_chars(0, 22, 1, 15), std::string(15, ' '));
  step(s, 21, 5, "<F3>" + times(10, "<Up>") + "<Esc>");
  step(s, 21, 5, "<F3>" + times(20, "<Up>") + "<Enter>");
  EXPECT_EQ(text_at(2, 1, 15), "UNDER THE BOXES");
  EXPECT_EQ(text_at(22, 1, 15), std::string(15, ' '));

  // The copy of B deleted, C unboxed, FA copied, everything dragged, then
  // FA and A deleted.
  step(s, 12, 40, "<Alt-D>");
  EXPECT_EQ(Display.lay.layer_count, 8);
  step(s, 13, 12, "<Ctrl-U>");
  EXPECT_EQ(Display.lay.layer_count, 7);
  const int fa = field_layer("FA");
  step(s, lay(fa).rect.top, lay(fa).rect.left, "<F8>" + times(9, "<Right>") + "<Enter>");
  EXPECT_EQ(Fields.field_count, 3);
  step(s, 20, 1, "<Alt-F3><Up><Left><Enter>");
  EXPECT_EQ(lay(0).rect.top, 0);
  step(s, lay(fa).rect.top, lay(fa).rect.left, "<Alt-D>");
  EXPECT_EQ(Fields.defs[0].owner, kOwnerDeleted);
  step(s, lay(1).rect.bottom, lay(1).rect.right, "<Alt-D>");  // A: its fields go to the background
  EXPECT_EQ(Display.lay.layer_count, 6);
  for (int i = 1; i < Display.lay.layer_count; i++) {
    if (field_of(i)) {
      EXPECT_EQ(field_of(i)->owner, 0) << i;
    }
  }
}

TEST_F(Sessions, ALoneFieldRestackedAndCancelledStaysWithItsBox) {
  make_box(4, 10, 12, 40);   // A
  make_field("F1", 6, 12, 6);
  make_field("F2", 8, 12, 6);
  make_box(2, 50, 12, 70);   // B
  for (const char* keys : {"<F3><Ctrl-PgDn><Esc>", "<F3><Ctrl-PgUp><Esc>", "<F3><Ctrl-PgUp><Right><Esc>"}) {
    step(s, 8, 12, keys);
    EXPECT_EQ(field_layer("F1"), 2) << keys;
    EXPECT_EQ(field_layer("F2"), 3) << keys;
    EXPECT_EQ(def(3).owner, 1) << keys;
    EXPECT_EQ(def(3).column, 12) << keys;
    EXPECT_EQ(text_at(8, 12, 2), "F2") << keys;
  }
}

// Dragging the box being edited keeps it current, its editing window moved
// with it. The cursor ends on its corner; the cursor keys and typing then work
// as right after entering the box there, never writing into its border.
TEST_F(Sessions, DraggingTheBoxBeingEditedKeepsItCurrent) {
  struct {
    const char* keys;
    int row, col;      // the corner after the drag
    const char* then;  // keys typed next
    int typed_row, typed_col;
  } cases[] = {
      {"<Right><Right><Right><Right><Right><Right><Right><Right><Enter>", 4, 18, "<Down><Right>x", 6, 20},
      {"<Down><Enter>", 5, 10, "<Down><Right>x", 7, 12},
      {"<Enter>", 4, 10, "x", 5, 11},
      {"<Right><Enter>", 4, 11, "<End>x", 5, 30},
      {"<Down><Down><Enter>", 6, 10, "<PgDn><Right>x", 11, 12},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    step(s, 20, 0, "<Alt-Z>Y");
    make_box(4, 10, 10, 30);
    step(s, 6, 12, std::string("<Grey+><F3>") + c.keys);
    ASSERT_EQ(s.cursor_row(), c.row);
    ASSERT_EQ(s.cursor_col(), c.col);
    EXPECT_EQ(Display.lay.current_layer, 1);
    EXPECT_EQ(Display.video.win_top, c.row + 1);
    EXPECT_EQ(Display.video.win_left, c.col + 1);
    EXPECT_EQ(Display.video.win_bottom, c.row + 5);
    EXPECT_EQ(Display.video.win_right, c.col + 19);
    // Once more with the next keys in the same command wait (re-entering the
    // main loop would make the background current).
    step(s, 20, 0, "<Alt-Z>Y");
    make_box(4, 10, 10, 30);
    const int beeps = s.beeps();
    step(s, 6, 12, std::string("<Grey+><F3>") + c.keys + c.then);
    EXPECT_EQ(s.beeps(), beeps);
    EXPECT_EQ(s.ch(c.typed_row, c.typed_col), 'x');
    EXPECT_EQ(layer_char(1, c.typed_row, c.typed_col), 'x');
    EXPECT_EQ(layer_char(1, c.row, c.col), 0xDA);
    EXPECT_EQ(s.ch(c.row, c.col), 0xDA);
  }
}

// Dragging another box: the box being edited stays current while the dragged
// box's corner lies in its rectangle; elsewhere the background becomes current.
TEST_F(Sessions, DraggingAnotherBoxKeepsTheEditedOneWhileTheCursorIsInIt) {
  step(s, 20, 0, "<Alt-Z>Y");
  make_box(2, 2, 20, 60);
  make_box(5, 5, 8, 15);
  // Box 2's corner moves to (5, 6), inside box 1: box 1 stays current.
  step(s, 12, 12, "<Grey+><Up><Up><Up><Up><Up><Up><Left><Left><Left><Left><Left><Left><F3><Right><Enter>");
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_EQ(s.cursor_col(), 6);
  EXPECT_EQ(Display.lay.current_layer, 1);
  // Box 1 current, cursor on box 2, which moves out of box 1's rectangle.
  step(s, 20, 0, "<Alt-Z>Y");
  make_box(2, 2, 20, 60);
  make_box(5, 5, 8, 15);
  step(s, 12, 12, "<Grey+><Up><Up><Up><Up><Up><Up><Left><Left><Left><Left><Left><Left><F3><End><Enter>");
  EXPECT_EQ(s.cursor_col(), 69);
  EXPECT_EQ(Display.lay.current_layer, 0);
}

// Seven boxes of a whole screen each pass the heap limit: the newest goes again.
TEST_F(Sessions, TheHeapLimitDeletesTheNewestRealBox) {
  const std::string box = "<Alt-B>S<PgDn><End><Enter>";
  for (int i = 0; i < 6; i++) step(s, 0, 0, box);
  ASSERT_EQ(Display.heap.top, 7 * 2000);
  step(s, 3, 3, "<Grey+>SIX<Grey->");
  step(s, 0, 0, box + "<Space>");
  EXPECT_EQ(Display.lay.layer_count, 7);
  EXPECT_EQ(Display.heap.top, 7 * 2000);
  EXPECT_EQ(text_at(3, 3, 3), "SIX");
  EXPECT_EQ(s.ch(1, 0), 0xB3);
}

TEST_F(Sessions, TheHeapLimitDeletesTheNewestBoxInFlatModeToo) {
  const std::string box = "<Alt-B>S<PgDn><End><Enter>";
  for (int i = 0; i < 6; i++) step(s, 0, 0, box);
  step(s, 0, 0, "<Alt-F>" + box + "<Space>");
  EXPECT_EQ(Display.modes.flat, 1);
  EXPECT_EQ(Display.lay.layer_count, 7);
  EXPECT_EQ(Display.heap.top, 7 * 2000);
}

// A box made on 43 rows reaches below the last row once the screen is back
// at 25: every command on it keeps to the screen and to its buffer.
TEST(TallBoxes, CommandsOnABoxBelowTheLastRow) {
  Session s(pc::Adapter::EGA, 43);
  s.start();
  ASSERT_EQ(Display.video.rows, 43);
  Ui.menu.pulldown = 1;
  step(s, 30, 1, "DEEP TEXT");
  step(s, 20, 0, "<Alt-B>S" + times(30, "<Right>") + "<PgDn><Enter>");  // 20,0-42,30
  ASSERT_GE(make_field("LOW", 30, 2, 6), 0);
  ASSERT_GE(make_field("TOP", 22, 2, 6), 0);
  step(s, 10, 40, "<Alt-B>D" + times(20, "<Right>") + times(25, "<Down>") + "<Enter>");  // 10,40-35,60
  step(s, 0, 0, "<Alt-E>");
  ASSERT_EQ(Display.video.rows, 25);
  const int heap = Display.heap.top;
  for (const char* keys : {"<F4>", "<F10>B"}) {
    const int beeps = s.beeps();
    step(s, 20, 0, keys);
    EXPECT_EQ(s.beeps(), beeps + 1) << keys;
    EXPECT_EQ(Display.heap.top, heap);
  }
  step(s, 21, 5, "<Alt-C><Right><Enter>");
  step(s, 20, 0, "<F10>F<Right><Right><Enter>");
  step(s, 21, 5, "<Ctrl-L>");
  const int beeps = s.beeps();
  step(s, 20, 0, "<F3><Up><Up><Down><Right><Enter>");
  EXPECT_EQ(s.beeps(), beeps + 1);  // Down: it reaches the last row already
  EXPECT_EQ(Display.lay.layers[1].rect.top, 18);
  EXPECT_EQ(def(field_layer("LOW")).row, 28);
  step(s, 20, 1, "<F8><Up><Up><Right><Right><Right><Enter>");
  step(s, 20, 1, "<F8><PgDn><Esc>");
  step(s, 10, 40, "<F3><Ctrl-PgDn><Ctrl-PgUp><Ctrl-PgDn><Enter>");
  step(s, 5, 5, "<Alt-F3><Down><Down><Enter>");
  step(s, 0, 0, "<Alt-E>");
  ASSERT_EQ(Display.video.rows, 43);
  EXPECT_EQ(text_at(def(field_layer("LOW")).row, def(field_layer("LOW")).column, 1), "L");
  step(s, 0, 0, "<Alt-E>");
  step(s, 21, 2, "<Ctrl-U>");
  step(s, 21, 2, "<Alt-D>");
  step(s, 21, 2, "<Alt-D>");
  step(s, 21, 2, "<Alt-D>");
}

// Lowered to the bottom, a box passes the background's fields; cancelled,
// the lowering stays and those fields must not stay above it unowned.
TEST_F(Sessions, ABoxLoweredToTheBottomAndCancelled) {
  make_field("OUT", 20, 5, 6);  // on the background, beside the box
  make_box(4, 10, 10, 40);
  make_field("IN", 6, 12, 6);
  step(s, 4, 10, "<F3><Ctrl-PgDn><Right><Esc>");
  EXPECT_EQ(lay(2).rect.top, 4);
  EXPECT_EQ(lay(2).rect.left, 10);
  EXPECT_EQ(field_layer("OUT"), 1);
  EXPECT_EQ(field_layer("IN"), 3);
  EXPECT_EQ(text_at(20, 5, 3), "OUT");
}
