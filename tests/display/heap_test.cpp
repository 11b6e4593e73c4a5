// The save heap, pop-up frames and the message pop-up.
#include "fields/design_value.h"
#include "harness.h"

namespace {
// The tests here push screen rectangles on the save heap with save_rect, take them off with
// pop_restore or restore_last, and compare the whole screen, characters and attributes, before and
// after. The session starts with the background design in the first 25 * 80 = 2000 Cells, so a
// heap top of 2000 means that no save is left open. Saves nest and have to be popped in reverse
// order. Message tests queue their key before the message is shown, because show_message waits for
// one.
struct Started : ::testing::Test {
  Session s;
  void SetUp() override { s.start(); }
  std::string screen() const { return headless::screen_text() + headless::screen_attrs(); }
};
}  // namespace

using Heap = Started;

TEST_F(Heap, SaveSizes) {
  int base = TheDisplay.heap.top;
  ASSERT_EQ(save_rect(Rect{0, 0, 24, 79}, kStyleBlank), 1);
  EXPECT_EQ(TheDisplay.heap.top, base + 25 * 80 + 4);
  pop_restore();
  EXPECT_EQ(TheDisplay.heap.top, base);
  ASSERT_EQ(save_rect(Rect{0, 0, 24, 79}, kStyleBlockPlain), 1);
  EXPECT_EQ(TheDisplay.heap.top, base + 25 * 80);
}

TEST_F(Heap, NestedPopUpsRestoreExactly) {
  write_string_at(3, 3, "design text", 0x1E);
  std::string before = screen();
  TheDisplay.video.frame_colour = 0x4F;
  ASSERT_EQ(save_rect(Rect{2, 2, 10, 30}, kStyleSingle), 1);
  EXPECT_EQ(s.ch(2, 2), 0xDA);
  EXPECT_EQ(s.ch(10, 30), 0xD9);
  EXPECT_EQ(s.attr(2, 3), 0x4F);
  std::string middle = screen();
  ASSERT_EQ(save_rect(Rect{5, 20, 15, 60}, kStyleCombo1), 1);
  EXPECT_EQ(s.ch(5, 20), 0xD5);
  pop_restore();
  EXPECT_EQ(screen(), middle);
  pop_restore();
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(TheDisplay.heap.top, 25 * 80);
  EXPECT_EQ(layer_char(0, 2, 2), ' ');  // frames never enter a Layer
}

TEST_F(Heap, RestoreLastDropsLaterPushes) {
  std::string before = screen();
  ASSERT_EQ(save_rect(Rect{1, 1, 3, 10}, kStyleDouble), 1);
  int after = TheDisplay.heap.top;
  TheDisplay.heap.cells[TheDisplay.heap.top++] = 0x1234;
  TheDisplay.heap.cells[TheDisplay.heap.top++] = 0x5678;
  TheDisplay.heap.mark_after = after;
  restore_last();
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(TheDisplay.heap.top, 25 * 80);
}

TEST_F(Heap, RestoreLastBringsBackASnapshotAlreadyPopped) {
  std::string before = screen();
  ASSERT_EQ(save_rect(Rect{0, 0, 1, 79}, kStyleBlank), 1);
  pop_restore();
  write_string_at(1, 0, "over the design", 0x0F);
  restore_last();
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(TheDisplay.heap.top, 25 * 80);
}

TEST_F(Heap, SaveThatDoesNotFitIsRefusedWithAMessage) {
  s.keys("x");
  TheDisplay.heap.top = kHeapCells - 50;
  std::string before = screen();
  const SaveAttempt refused = attempt_save(Rect{0, 0, 1, 79}, kStyleBlank);
  EXPECT_FALSE(refused.saved);
  EXPECT_EQ(TheDisplay.heap.top, kHeapCells - 50);
  EXPECT_EQ(s.beeps(), 1);
  EXPECT_EQ(refused.refused_by, pc::key_for_char('x'));
  EXPECT_EQ(screen(), before);  // row 0 is back once the key is pressed
}

TEST_F(Heap, MessageWithoutRoomForRowZeroIsStillShown) {
  write_string_at(0, 0, "row zero", 0x0F);
  absorb_rect(Rect{0, 0, 0, 20});
  TheDisplay.heap.top = kHeapCells - 10;
  s.keys("k");
  show_message("screen heap corrupted...press any key");
  EXPECT_EQ(TheDisplay.heap.top, kHeapCells - 10);
  EXPECT_EQ(s.row(0).substr(0, 8), "row zero");
}

TEST_F(Heap, MessageLeavesBoxesAndBuffersAlone) {
  write_string_at(0, 0, "top row", 0x1E);
  absorb_rect(Rect{0, 0, 0, 10});
  std::string before = screen();
  s.keys("<Enter>");
  EXPECT_EQ(show_message("hello there"), key::Enter);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(layer_char(0, 0, 0), 't');
  EXPECT_EQ(TheDisplay.heap.top, 25 * 80);
  EXPECT_EQ(s.beeps(), 1);
}

TEST_F(Heap, MessageRowIsInTheDialogColour) {
  TheDisplay.video.frame_colour = 0x4E;
  TheDisplay.video.text_colour = 0x0F;
  try {
    show_message("a message");
  } catch (const headless::KeysExhausted&) {
  }
  EXPECT_EQ(s.row(0).substr(0, 9), "a message");
  EXPECT_EQ(s.attr(0, 50), 0x0F);
}

TEST_F(Heap, FramesOfEveryStyle) {
  struct Case {
    int style;
    uint8_t tl, h, v, br;
  } cases[] = {{0, 0xDA, 0xC4, 0xB3, 0xD9}, {1, 0xC9, 0xCD, 0xBA, 0xBC}, {2, 0xD5, 0xCD, 0xB3, 0xBE},
               {3, 0xD6, 0xC4, 0xBA, 0xBD}, {4, ' ', ' ', ' ', ' '}};
  for (auto& c : cases) {
    draw_frame(Rect{2, 2, 6, 10}, c.style, screen_pen(TheDisplay.video.frame_colour));
    EXPECT_EQ(s.ch(2, 2), c.tl);
    EXPECT_EQ(s.ch(2, 5), c.h);
    EXPECT_EQ(s.ch(4, 2), c.v);
    EXPECT_EQ(s.ch(6, 10), c.br);
  }
  // One row thick: horizontal characters at both ends; one column: vertical.
  draw_frame(Rect{10, 2, 10, 8}, kStyleSingle, screen_pen(TheDisplay.video.frame_colour));
  draw_frame(Rect{12, 20, 15, 20}, kStyleDouble, screen_pen(TheDisplay.video.frame_colour));
  EXPECT_EQ(s.ch(10, 2), 0xC4);
  EXPECT_EQ(s.ch(10, 8), 0xC4);
  EXPECT_EQ(s.ch(12, 20), 0xBA);
  EXPECT_EQ(s.ch(15, 20), 0xBA);
}

TEST_F(Heap, FramesIgnoreTheEditingWindowOfTheCurrentBox) {
  write_string_at(1, 0, "second row of the design", 0x0F);
  absorb_rect(Rect{1, 0, 1, 30});
  int b = make_test_box(5, 10, 12, 40, 0, 0x1F);
  enter_layer(b);
  TheDisplay.lay.current_layer = int16_t(b);
  TheDisplay.video.frame_colour = 0x4E;
  std::string before = screen();

  ASSERT_EQ(save_rect(Rect{2, 5, 15, 60}, kStyleCombo1), 1);
  EXPECT_EQ(s.ch(2, 5), 0xD5);
  EXPECT_EQ(s.ch(2, 60), 0xB8);
  EXPECT_EQ(s.ch(15, 5), 0xD4);
  EXPECT_EQ(s.ch(15, 60), 0xBE);
  EXPECT_EQ(s.ch(6, 11), ' ');        // nothing spills into the box
  EXPECT_EQ(s.attr(6, 11), 0x1F);
  pop_restore();
  EXPECT_EQ(screen(), before);

  s.keys("k");
  show_message("a message over the box");
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(TheDisplay.video.win_top, 6);  // the box's window is back
  EXPECT_EQ(TheDisplay.video.win_right, 39);
}

// The platform is told of the newest framed save that is still open, even
// when a plain save above it ends in Cells that read like a frame header.
TEST_F(Heap, TheOpenPopUpIsKnownWithoutReadingTheHeapWords) {
  ASSERT_EQ(save_rect(Rect{0, 0, 1, 79}, kStyleBlank), 1);
  const int16_t words[] = {5, 5, 6, 6};
  for (int c = 0; c < 4; c++) {
    set_cursor_vars(10, c);
    write_cell(Cell(words[c]));
  }
  ASSERT_EQ(save_rect(Rect{10, 0, 10, 3}, kStyleBlockPlain), 1);
  ASSERT_EQ(save_rect(Rect{15, 10, 20, 40}, kStyleSingle), 1);
  EXPECT_EQ(pc::machine().popup_top, 15);
  EXPECT_EQ(pc::machine().popup_right, 40);
  pop_restore();
  EXPECT_EQ(pc::machine().popup_top, 0);
  EXPECT_EQ(pc::machine().popup_left, 0);
  EXPECT_EQ(pc::machine().popup_bottom, 1);
  EXPECT_EQ(pc::machine().popup_right, 79);
  TheDisplay.heap.top -= 4;  // the plain save is taken back by hand
  pop_restore();
  EXPECT_EQ(pc::machine().popup_bottom, -1);
  EXPECT_EQ(TheDisplay.heap.frame_count, 0);
}

// A save that was not framed is never taken for one, whatever its last Cells
// read like; a framed save restored and then brought back under the heap top
// is still known by its rectangle.
TEST_F(Heap, OnlyARecordedFrameIsRestored) {
  const std::string before = screen();
  const int base = TheDisplay.heap.top;
  const int16_t words[] = {0, 0, 0, 0};  // a header for the Cell at 0,0
  for (int c = 0; c < 4; c++) {
    set_cursor_vars(10, 4 + c);
    write_cell(Cell(words[c]));
  }
  const std::string with_words = screen();
  ASSERT_EQ(save_rect(Rect{10, 0, 10, 7}, kStyleBlockPlain), 1);
  pop_restore();
  EXPECT_EQ(TheDisplay.heap.top, base + 8);
  EXPECT_EQ(screen(), with_words);
  restore_last();
  EXPECT_EQ(TheDisplay.heap.top, base + 8);
  EXPECT_EQ(screen(), with_words);

  TheDisplay.heap.top = base;
  repaint_rect(screen_rect());
  ASSERT_EQ(screen(), before);
  ASSERT_EQ(save_rect(Rect{3, 5, 6, 30}, kStyleDouble), 1);
  pop_restore();
  EXPECT_EQ(TheDisplay.heap.top, base);
  write_string_at(4, 6, "over the snapshot", 0x0F);
  TheDisplay.heap.top = TheDisplay.heap.mark_after;
  pop_restore();
  EXPECT_EQ(TheDisplay.heap.top, base);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(TheDisplay.heap.frame_count, 0);
}

namespace {
// Fills the heap with boxes until `room` Cells are left above its top.
void fill_heap_leaving(int room) {
  int rest = kHeapCells - Display.heap.top - room;
  for (; rest >= 2000; rest -= 2000) make_test_box(0, 0, 24, 79, kStyleBlank, 0x07);
  if (rest >= 80) make_test_box(0, 0, rest / 80 - 1, 79, kStyleBlank, 0x07);
  if (rest % 80) make_test_box(0, 0, 0, rest % 80 - 1, kStyleBlank, 0x07);
  repaint_rect(screen_rect());
  ASSERT_EQ(Display.heap.top, kHeapCells - room);
  ASSERT_EQ(design_faults(), "");
}
}  // namespace

// A pop-up needs room for its header as well as its Cells: without it
// nothing is written, not even past the heap's end.
TEST(HeapFull, APopUpOnANearlyFullHeapStaysInsideIt) {
  for (int room : {80 + kFrameHeaderWords - 1, 80 + kFrameHeaderWords}) {
    SCOPED_TRACE(room);
    Session s;
    s.start();
    fill_heap_leaving(room);
    const std::string before = headless::screen_text() + headless::screen_attrs();
    s.keys("x");
    const bool fits = room == 80 + kFrameHeaderWords;
    EXPECT_EQ(save_rect(Rect{0, 0, 0, 79}, kStyleBlank), fits ? 1 : 0);
    EXPECT_EQ(Display.heap.top, fits ? kHeapCells : kHeapCells - room);
    if (fits) pop_restore();
    EXPECT_EQ(design_faults(), "");
    EXPECT_EQ(headless::screen_text() + headless::screen_attrs(), before);
  }
}

// The background's new rows may take the heap to its last Cell.
TEST(HeapRows, TheLastCellTakesTheBackgroundsNewRows) {
  Session s(pc::Adapter::EGA);
  s.start();
  fill_heap_leaving(18 * 80);
  toggle_ega_lines();
  EXPECT_EQ(Display.video.rows, 43);
  EXPECT_EQ(Display.lay.layers[0].rect.bottom, 42);
  EXPECT_EQ(Display.heap.top, kHeapCells);
  EXPECT_EQ(s.beeps(), 0);
  EXPECT_EQ(design_faults(), "");
}

// A pop-up open over one design is gone with it when another design is put
// in place, also when the new design's buffers end exactly where it did.
TEST_F(Heap, APopUpEndingAtTheNewDesignsTopIsForgotten) {
  const Design small = capture_design();
  make_test_box(5, 5, 9, 24, kStyleSingle, 0x1F);
  const Design big = capture_design();
  install_design(small);
  ASSERT_EQ(save_rect(Rect{0, 0, 7, 11}, kStyleBlank), 1);
  ASSERT_EQ(Display.heap.top, big.display.cells.size());
  install_design(big);
  EXPECT_EQ(design_faults(), "");
  const std::string shown = screen();
  pop_restore();
  EXPECT_EQ(Display.heap.top, big.display.cells.size());
  EXPECT_EQ(screen(), shown);
}
