// The save heap (Layer buffers, then the screens under open pop-ups), the
// border-style table, pop-up frames and the message pop-up.
#include <algorithm>
#include <exception>
#include <optional>

#include "display/display.h"
#include "display/state.h"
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
  for (int i = 0; i < TheDisplay.lay.layer_count && i < kMaxLayers; i++) {
    const Layer& l = TheDisplay.lay.layers[i];
    if (l.rect.bottom < l.rect.top || l.rect.right < l.rect.left) continue;
    int e = l.cells + l.area();
    if (e > end) end = e;
  }
  return end;
}

void put_heap_cell(long at, Cell c) {
  if (at < 0 || at >= kHeapCells) {
    TheDisplay.heap.writes_outside++;
    return;
  }
  TheDisplay.heap.cells[at] = c;
}

void put_heap_cells(long at, const Cell* cells, long n) {
  if (n <= 0) return;
  if (at < 0 || at > kHeapCells - n) {
    TheDisplay.heap.writes_outside++;
    return;
  }
  std::copy(cells, cells + n, TheDisplay.heap.cells + at);
}

int heap_writes_outside() { return TheDisplay.heap.writes_outside; }

namespace {

void push_word(int v) { put_heap_cell(TheDisplay.heap.top++, Cell(int16_t(v))); }

// Forgets the frames the heap top has come down past.
void forget_frames_above(int32_t top) {
  while (TheDisplay.heap.frame_count > 0 && TheDisplay.heap.frames[TheDisplay.heap.frame_count - 1].end > top) TheDisplay.heap.frame_count--;
}

void record_frame(int32_t end, const Rect& r) {
  if (TheDisplay.heap.frame_count == kMaxFrames) {
    for (int i = 1; i < kMaxFrames; i++) TheDisplay.heap.frames[i - 1] = TheDisplay.heap.frames[i];
    TheDisplay.heap.frame_count--;
  }
  TheDisplay.heap.frames[TheDisplay.heap.frame_count++] = SavedFrame{end, r};
}

// Tells the platform which pop-up is open now: the newest framed save that
// the heap top has not come down past.
void note_newest_popup() {
  forget_frames_above(TheDisplay.heap.top);
  if (TheDisplay.heap.frame_count > 0) {
    const Rect& r = TheDisplay.heap.frames[TheDisplay.heap.frame_count - 1].rect;
    pc::set_popup(r.top, r.left, r.bottom, r.right);
    return;
  }
  pc::set_popup(0, 0, -1, -1);
}
}  // namespace

int shift_heap(int from, int delta) {
  int top = TheDisplay.heap.top;
  if (from < 0 || from > top || from + delta < 0 || top + delta > kHeapCells) return 0;
  if (delta > 0) {
    for (int i = top - 1; i >= from; i--) put_heap_cell(i + delta, TheDisplay.heap.cells[i]);
  } else if (delta < 0) {
    for (int i = from; i < top; i++) put_heap_cell(i + delta, TheDisplay.heap.cells[i]);
  }
  TheDisplay.heap.top = top + delta;
  return 1;
}

bool resize_buffer(int index, int old_cells, int cells) {
  if (index < 0 || index >= kMaxLayers) return false;
  const int delta = cells - old_cells;
  if (delta == 0) return true;
  const int32_t end = TheDisplay.lay.layers[index].cells + old_cells;
  if (!shift_heap(end, delta)) return false;
  for (int j = 0; j < TheDisplay.lay.layer_count && j < kMaxLayers; j++)
    if (j != index && TheDisplay.lay.layers[j].cells >= end) TheDisplay.lay.layers[j].cells += delta;
  return true;
}

int32_t push_cells(const Cell* cells, int n) {
  const int32_t at = TheDisplay.heap.top;
  if (n < 0 || n > kHeapCells - at) return -1;
  put_heap_cells(at, cells, n);
  TheDisplay.heap.top = at + n;
  return at;
}

void lower_heap_top(int32_t mark) {
  if (mark >= 0 && mark < TheDisplay.heap.top) TheDisplay.heap.top = mark;
}

NewestSave newest_save() { return {TheDisplay.heap.mark_before, TheDisplay.heap.mark_after, TheDisplay.heap.last_frame}; }

void put_back_newest_save(const NewestSave& was) {
  TheDisplay.heap.mark_before = was.mark_before;
  TheDisplay.heap.mark_after = was.mark_after;
  TheDisplay.heap.last_frame = was.last_frame;
}

void overwrite_cells(int32_t at, const Cell* cells, int n) {
  if (at < 0 || n < 0 || n > TheDisplay.heap.top - at) return;
  put_heap_cells(at, cells, n);
}

bool stash_cells(int32_t at, const Cell* cells, int n) {
  if (at < TheDisplay.heap.top || n < 0 || n > kHeapCells - at) return false;
  put_heap_cells(at, cells, n);
  return true;
}

void forget_frames_below(int32_t end) {
  int kept = 0;
  for (int i = 0; i < TheDisplay.heap.frame_count; i++)
    if (TheDisplay.heap.frames[i].end > end) TheDisplay.heap.frames[kept++] = TheDisplay.heap.frames[i];
  TheDisplay.heap.frame_count = int16_t(kept);
  if (TheDisplay.heap.last_frame.end <= end) TheDisplay.heap.last_frame = SavedFrame{};
}

void rotate_heap(int32_t start, int32_t middle, int32_t end) {
  if (start < 0 || end > kHeapCells) {
    TheDisplay.heap.writes_outside++;
    return;
  }
  if (start > middle || middle > end) return;
  std::rotate(TheDisplay.heap.cells + start, TheDisplay.heap.cells + middle, TheDisplay.heap.cells + end);
}

int save_rect(const Rect& rect, int style) { return attempt_save(rect, style).saved; }

SaveAttempt attempt_save(const Rect& rect, int style, bool flat) {
  bool framed = style != kStyleBlockPlain;
  long n = rect.empty() ? 0 : long(rect.height()) * rect.width();
  if (n + (framed ? kFrameHeaderWords : 0) > kHeapCells - TheDisplay.heap.top)
    return {false, show_message("screen heap corrupted...press any key", flat)};
  SavedCursor cursor;
  TheDisplay.heap.mark_before = TheDisplay.heap.top;
  for (int r = rect.top; r <= rect.bottom; r++) {
    for (int c = rect.left; c <= rect.right; c++) {
      set_cursor_vars(r, c);
      put_heap_cell(TheDisplay.heap.top++, read_cell());
    }
  }
  if (framed) {
    push_word(rect.top);
    push_word(rect.left);
    push_word(rect.bottom);
    push_word(rect.right);
  }
  TheDisplay.heap.mark_after = TheDisplay.heap.top;
  if (!framed) TheDisplay.heap.last_frame = SavedFrame{};
  if (framed) {
    forget_frames_above(TheDisplay.heap.mark_before);
    record_frame(TheDisplay.heap.top, rect);
    TheDisplay.heap.last_frame = SavedFrame{TheDisplay.heap.top, rect};
    draw_frame(rect, style, screen_pen(TheDisplay.video.frame_colour, flat));
    pc::set_popup(rect.top, rect.left, rect.bottom, rect.right);
  }
  return {true, Input()};
}

namespace {
// The framed save that ends at the heap top: the newest one open, or the
// newest save, restored before and brought back under the heap top since.
const SavedFrame* frame_on_top() {
  const int32_t top = TheDisplay.heap.top;
  forget_frames_above(top);
  if (TheDisplay.heap.frame_count > 0 && TheDisplay.heap.frames[TheDisplay.heap.frame_count - 1].end == top) return &TheDisplay.heap.frames[TheDisplay.heap.frame_count - 1];
  if (TheDisplay.heap.last_frame.end > 0 && TheDisplay.heap.last_frame.end == top) return &TheDisplay.heap.last_frame;
  return nullptr;
}
}  // namespace

void pop_restore() {
  const SavedFrame* frame = frame_on_top();
  // Nothing framed on top (a caller error): leave the heap and the Layers alone.
  if (!frame) return;
  const Rect rect = frame->rect;
  const int top = TheDisplay.heap.top;
  long n = rect.empty() ? 0 : long(rect.height()) * rect.width();
  if (top - kFrameHeaderWords - n < layer_buffers_end()) return;
  TheDisplay.heap.top = top - kFrameHeaderWords;
  {
    SavedCursor cursor;
    for (int r = rect.bottom; r >= rect.top; r--) {
      for (int c = rect.right; c >= rect.left; c--) {
        set_cursor_vars(r, c);
        write_cell(TheDisplay.heap.cells[--TheDisplay.heap.top]);
      }
    }
  }
  note_newest_popup();
}

void discard_popup() {
  const SavedFrame* frame = frame_on_top();
  if (!frame) return;
  const long n = frame->rect.area();
  const long start = long(TheDisplay.heap.top) - kFrameHeaderWords - n;
  if (start < layer_buffers_end()) return;
  TheDisplay.heap.top = int32_t(start);
  note_newest_popup();
}

// The mark may lie above the heap top: a save taken back at once by
// pop_restore leaves its copy there as a snapshot to restore later.
void restore_last() {
  if (TheDisplay.heap.mark_after >= 0 && TheDisplay.heap.mark_after <= kHeapCells) TheDisplay.heap.top = TheDisplay.heap.mark_after;
  pop_restore();
}

void draw_frame(const Rect& rect, int style, const Pen& pen) {
  if (style < 0 || style > kStyleBlank) return;
  const int top = rect.top, left = rect.left, bottom = rect.bottom, right = rect.right;
  const uint8_t* t = kBorderStyles[style];
  VideoState& v = TheDisplay.video;
  // The frame covers its border Cells whatever Layer is current: a box's
  // inside as editing window would wrap the lines and misplace the corners.
  Kept<int16_t> win_top(v.win_top, 0), win_left(v.win_left, 0);
  Kept<int16_t> win_bottom(v.win_bottom, int16_t(v.rows - 1)), win_right(v.win_right, int16_t(v.cols - 1));
  // A corner off the screen is dropped, not written at the cursor.
  auto corner = [&pen](int row, int col, uint8_t ch) {
    if (move_in_window(row, col)) put_char(ch, pen);
  };
  hline(top, left + 1, t[0], right - left - 1, pen);
  hline(bottom, left + 1, t[0], right - left - 1, pen);
  vline(top + 1, left, t[1], bottom - top - 1, pen);
  vline(top + 1, right, t[1], bottom - top - 1, pen);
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

Input show_message(const char* text, bool flat) {
  SavedCursor cursor;
  const Rect row0{0, 0, 0, TheDisplay.video.cols - 1};
  // Without room for row 0 on the heap the message is shown anyway (a full
  // heap's own message must not recurse) and row 0 is recomposed from the
  // Layers afterwards.
  std::optional<PopUp> popup;
  if (TheDisplay.video.cols + kFrameHeaderWords <= kHeapCells - TheDisplay.heap.top) popup.emplace(row0, kStyleBlank, flat);
  bios_scroll(kScrollUp, 0, TheDisplay.modes.dialog_colour, row0);
  move_cursor(0, 0);
  beep();
  print_string(text);
  const Input in = next_key();
  if (popup && popup->open()) popup->close();
  else repaint_rect(row0, whole_table(flat));
  return in;
}
