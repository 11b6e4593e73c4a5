// The save heap (Layer buffers, then the screens under open pop-ups), the
// border-style table, pop-up frames and the message pop-up.
#include <algorithm>
#include <exception>
#include <optional>

#include "display/display.h"
#include "display/guards.h"
#include "platform/pc.h"

const uint8_t kBorderStyles[5][10] = {
    {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9, 0xC2, 0xC1, 0xC3, 0xB4},  // Single
    {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC, 0xCB, 0xCA, 0xCC, 0xB9},  // Double
    {0xCD, 0xB3, 0xD5, 0xB8, 0xD4, 0xBE, 0xD1, 0xCF, 0xC6, 0xB5},  // Combo 1
    {0xC4, 0xBA, 0xD6, 0xB7, 0xD3, 0xBD, 0xD2, 0xD0, 0xC7, 0xB6},  // Combo 2
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // Blank
};

int layer_buffers_end() {
  int end = 0;
  for (int i = 0; i < Display.lay.layer_count && i < kMaxLayers; i++) {
    const Layer& l = Display.lay.layers[i];
    if (l.rect.bottom < l.rect.top || l.rect.right < l.rect.left) continue;
    int e = l.cells + l.area();
    if (e > end) end = e;
  }
  return end;
}

void put_heap_cell(long at, Cell c) {
  if (at < 0 || at >= kHeapCells) {
    Display.heap.writes_outside++;
    return;
  }
  Display.heap.cells[at] = c;
}

void put_heap_cells(long at, const Cell* cells, long n) {
  if (n <= 0) return;
  if (at < 0 || at > kHeapCells - n) {
    Display.heap.writes_outside++;
    return;
  }
  std::copy(cells, cells + n, Display.heap.cells + at);
}

int heap_writes_outside() { return Display.heap.writes_outside; }

namespace {

void push_word(int v) { put_heap_cell(Display.heap.top++, Cell(int16_t(v))); }

// Forgets the frames the heap top has come down past.
void forget_frames_above(int32_t top) {
  while (Display.heap.frame_count > 0 && Display.heap.frames[Display.heap.frame_count - 1].end > top) Display.heap.frame_count--;
}

void record_frame(int32_t end, const Rect& r) {
  if (Display.heap.frame_count == kMaxFrames) {
    for (int i = 1; i < kMaxFrames; i++) Display.heap.frames[i - 1] = Display.heap.frames[i];
    Display.heap.frame_count--;
  }
  Display.heap.frames[Display.heap.frame_count++] = SavedFrame{end, r};
}

// Tells the platform which pop-up is open now: the newest framed save that
// the heap top has not come down past.
void note_newest_popup() {
  forget_frames_above(Display.heap.top);
  if (Display.heap.frame_count > 0) {
    const Rect& r = Display.heap.frames[Display.heap.frame_count - 1].rect;
    pc::set_popup(r.top, r.left, r.bottom, r.right);
    return;
  }
  pc::set_popup(0, 0, -1, -1);
}
}  // namespace

int shift_heap(int from, int delta) {
  int top = Display.heap.top;
  if (from < 0 || from > top || from + delta < 0 || top + delta > kHeapCells) return 0;
  if (delta > 0) {
    for (int i = top - 1; i >= from; i--) put_heap_cell(i + delta, Display.heap.cells[i]);
  } else if (delta < 0) {
    for (int i = from; i < top; i++) put_heap_cell(i + delta, Display.heap.cells[i]);
  }
  Display.heap.top = top + delta;
  return 1;
}

bool resize_buffer(int index, int old_cells, int cells) {
  if (index < 0 || index >= kMaxLayers) return false;
  const int delta = cells - old_cells;
  if (delta == 0) return true;
  const int32_t end = Display.lay.layers[index].cells + old_cells;
  if (!shift_heap(end, delta)) return false;
  for (int j = 0; j < Display.lay.layer_count && j < kMaxLayers; j++)
    if (j != index && Display.lay.layers[j].cells >= end) Display.lay.layers[j].cells += delta;
  return true;
}

int32_t push_cells(const Cell* cells, int n) {
  const int32_t at = Display.heap.top;
  if (n < 0 || n > kHeapCells - at) return -1;
  put_heap_cells(at, cells, n);
  Display.heap.top = at + n;
  return at;
}

void lower_heap_top(int32_t mark) {
  if (mark >= 0 && mark < Display.heap.top) Display.heap.top = mark;
}

NewestSave newest_save() { return {Display.heap.mark_before, Display.heap.mark_after, Display.heap.last_frame}; }

void put_back_newest_save(const NewestSave& was) {
  Display.heap.mark_before = was.mark_before;
  Display.heap.mark_after = was.mark_after;
  Display.heap.last_frame = was.last_frame;
}

void overwrite_cells(int32_t at, const Cell* cells, int n) {
  if (at < 0 || n < 0 || n > Display.heap.top - at) return;
  put_heap_cells(at, cells, n);
}

bool stash_cells(int32_t at, const Cell* cells, int n) {
  if (at < Display.heap.top || n < 0 || n > kHeapCells - at) return false;
  put_heap_cells(at, cells, n);
  return true;
}

void forget_frames_below(int32_t end) {
  int kept = 0;
  for (int i = 0; i < Display.heap.frame_count; i++)
    if (Display.heap.frames[i].end > end) Display.heap.frames[kept++] = Display.heap.frames[i];
  Display.heap.frame_count = int16_t(kept);
  if (Display.heap.last_frame.end <= end) Display.heap.last_frame = SavedFrame{};
}

void rotate_heap(int32_t start, int32_t middle, int32_t end) {
  if (start < 0 || end > kHeapCells) {
    Display.heap.writes_outside++;
    return;
  }
  if (start > middle || middle > end) return;
  std::rotate(Display.heap.cells + start, Display.heap.cells + middle, Display.heap.cells + end);
}

HeldTopRows::HeldTopRows() : unwinding_(std::uncaught_exceptions()) {
  const int32_t mark = Display.heap.mark_after;
  held_ = mark > Display.heap.top && mark <= kHeapCells;
  below_ = Display.heap.top;
  if (held_) Display.heap.top = mark;
}

HeldTopRows::~HeldTopRows() {
  if (done_) return;
  if (std::uncaught_exceptions() > unwinding_) {
    if (held_) lower_heap_top(below_);
    return;
  }
  restore();
}

void HeldTopRows::restore() {
  if (done_) return;
  done_ = true;
  if (held_) pop_restore();
  else restore_last();
}

int save_rect(const Rect& rect, int style) { return attempt_save(rect, style).saved; }

SaveAttempt attempt_save(const Rect& rect, int style) {
  bool framed = style != kStyleBlockPlain;
  long n = rect.empty() ? 0 : long(rect.height()) * rect.width();
  if (n + (framed ? kFrameHeaderWords : 0) > kHeapCells - Display.heap.top)
    return {false, show_message("screen heap corrupted...press any key")};
  SavedCursor cursor;
  Display.heap.mark_before = Display.heap.top;
  for (int r = rect.top; r <= rect.bottom; r++) {
    for (int c = rect.left; c <= rect.right; c++) {
      set_cursor_vars(r, c);
      put_heap_cell(Display.heap.top++, read_cell());
    }
  }
  if (framed) {
    push_word(rect.top);
    push_word(rect.left);
    push_word(rect.bottom);
    push_word(rect.right);
  }
  Display.heap.mark_after = Display.heap.top;
  if (!framed) Display.heap.last_frame = SavedFrame{};
  if (framed) {
    forget_frames_above(Display.heap.mark_before);
    record_frame(Display.heap.top, rect);
    Display.heap.last_frame = SavedFrame{Display.heap.top, rect};
    {
      Kept<int16_t> screen_only(Display.lay.screen_only, 1);
      draw_frame(rect, style);
    }
    pc::set_popup(rect.top, rect.left, rect.bottom, rect.right);
  }
  return {true, Input()};
}

namespace {
// The framed save that ends at the heap top: the newest one open, or the
// newest save, restored before and brought back under the heap top since.
const SavedFrame* frame_on_top() {
  const int32_t top = Display.heap.top;
  forget_frames_above(top);
  if (Display.heap.frame_count > 0 && Display.heap.frames[Display.heap.frame_count - 1].end == top) return &Display.heap.frames[Display.heap.frame_count - 1];
  if (Display.heap.last_frame.end > 0 && Display.heap.last_frame.end == top) return &Display.heap.last_frame;
  return nullptr;
}
}  // namespace

void pop_restore() {
  const SavedFrame* frame = frame_on_top();
  // Nothing framed on top (a caller error): leave the heap and the Layers alone.
  if (!frame) return;
  const Rect rect = frame->rect;
  const int top = Display.heap.top;
  long n = rect.empty() ? 0 : long(rect.height()) * rect.width();
  if (top - kFrameHeaderWords - n < layer_buffers_end()) return;
  Display.heap.top = top - kFrameHeaderWords;
  {
    SavedCursor cursor;
    for (int r = rect.bottom; r >= rect.top; r--) {
      for (int c = rect.right; c >= rect.left; c--) {
        set_cursor_vars(r, c);
        write_cell(Display.heap.cells[--Display.heap.top]);
      }
    }
  }
  note_newest_popup();
}

void discard_popup() {
  const SavedFrame* frame = frame_on_top();
  if (!frame) return;
  const long n = frame->rect.area();
  const long start = long(Display.heap.top) - kFrameHeaderWords - n;
  if (start < layer_buffers_end()) return;
  Display.heap.top = int32_t(start);
  note_newest_popup();
}

// The mark may lie above the heap top: a save taken back at once by
// pop_restore leaves its copy there as a snapshot to restore later.
void restore_last() {
  if (Display.heap.mark_after >= 0 && Display.heap.mark_after <= kHeapCells) Display.heap.top = Display.heap.mark_after;
  pop_restore();
}

void draw_frame(const Rect& rect, int style) {
  if (style < 0 || style > kStyleBlank) return;
  const int top = rect.top, left = rect.left, bottom = rect.bottom, right = rect.right;
  const uint8_t* t = kBorderStyles[style];
  VideoState& v = Display.video;
  Kept<uint8_t> text(v.text_colour, v.frame_colour);
  // The frame covers its border Cells whatever Layer is current: a box's
  // inside as editing window would wrap the lines and misplace the corners.
  Kept<int16_t> win_top(v.win_top, 0), win_left(v.win_left, 0);
  Kept<int16_t> win_bottom(v.win_bottom, int16_t(v.rows - 1)), win_right(v.win_right, int16_t(v.cols - 1));
  // A corner off the screen is dropped, not written at the cursor.
  auto corner = [](int row, int col, uint8_t ch) {
    if (move_in_window(row, col)) put_char(ch);
  };
  hline(top, left + 1, t[0], right - left - 1);
  hline(bottom, left + 1, t[0], right - left - 1);
  vline(top + 1, left, t[1], bottom - top - 1);
  vline(top + 1, right, t[1], bottom - top - 1);
  if (top != bottom && left != right) {
    corner(top, left, t[2]);
    corner(bottom, left, t[4]);
    corner(top, right, t[3]);
    corner(bottom, right, t[5]);
  } else {
    if (left != right) {
      corner(top, left, t[0]);
      corner(top, right, t[0]);
    }
    if (top != bottom) {
      corner(top, left, t[1]);
      corner(bottom, left, t[1]);
    }
  }
}

Input show_message(const char* text) {
  SavedCursor cursor;
  const Rect row0{0, 0, 0, Display.video.cols - 1};
  // Without room for row 0 on the heap the message is shown anyway (a full
  // heap's own message must not recurse) and row 0 is recomposed from the
  // Layers afterwards.
  std::optional<PopUp> popup;
  if (Display.video.cols + kFrameHeaderWords <= kHeapCells - Display.heap.top) popup.emplace(row0, kStyleBlank);
  bios_scroll(kScrollUp, 0, Display.modes.dialog_colour, row0);
  move_cursor(0, 0);
  beep();
  print_string(text);
  const Input in = next_key();
  if (popup && popup->open()) popup->close();
  else repaint_rect(row0);
  return in;
}
