// The save heap (Layer buffers, then the screens under open pop-ups), the
// border-style table, pop-up frames and the message pop-up.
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
    if (l.bottom < l.top || l.right < l.left) continue;
    int e = l.cells + (l.bottom - l.top + 1) * (l.right - l.left + 1);
    if (e > end) end = e;
  }
  return end;
}

namespace {
HeapState& H() { return Display.heap; }

void push_word(int v) { H().cells[H().top++] = Cell(int16_t(v)); }

// Forgets the frames the heap top has come down past.
void forget_frames_above(int32_t top) {
  while (H().frame_count > 0 && H().frames[H().frame_count - 1].end > top) H().frame_count--;
}

void record_frame(int32_t end, const Rect& r) {
  if (H().frame_count == kMaxFrames) {
    for (int i = 1; i < kMaxFrames; i++) H().frames[i - 1] = H().frames[i];
    H().frame_count--;
  }
  H().frames[H().frame_count++] = SavedFrame{end, r};
}

// Tells the platform which pop-up is open now: the newest framed save that
// the heap top has not come down past.
void note_newest_popup() {
  forget_frames_above(H().top);
  if (H().frame_count > 0) {
    const Rect& r = H().frames[H().frame_count - 1].rect;
    pc::set_popup(r.top, r.left, r.bottom, r.right);
    return;
  }
  pc::set_popup(0, 0, -1, -1);
}
}  // namespace

int shift_heap(int from, int delta) {
  int top = H().top;
  if (from < 0 || from > top || from + delta < 0 || top + delta > kHeapCells) return 0;
  if (delta > 0) {
    for (int i = top - 1; i >= from; i--) H().cells[i + delta] = H().cells[i];
  } else if (delta < 0) {
    for (int i = from; i < top; i++) H().cells[i + delta] = H().cells[i];
  }
  H().top = top + delta;
  return 1;
}

int save_rect(const Rect& rect, int style) {
  bool framed = style != kStyleBlockPlain;
  long n = rect.empty() ? 0 : long(rect.height()) * rect.width();
  if (n + (framed ? kFrameHeaderWords : 0) > kHeapCells - H().top) {
    show_message("screen heap corrupted...press any key");
    return 0;
  }
  SavedCursor cursor;
  H().mark_before = H().top;
  for (int r = rect.top; r <= rect.bottom; r++) {
    for (int c = rect.left; c <= rect.right; c++) {
      set_cursor_vars(r, c);
      H().cells[H().top++] = read_cell();
    }
  }
  if (framed) {
    push_word(rect.top);
    push_word(rect.left);
    push_word(rect.bottom);
    push_word(rect.right);
  }
  H().mark_after = H().top;
  if (!framed) H().last_frame = SavedFrame{};
  if (framed) {
    forget_frames_above(H().mark_before);
    record_frame(H().top, rect);
    H().last_frame = SavedFrame{H().top, rect};
    {
      Kept<int16_t> screen_only(Display.lay.screen_only, 1);
      draw_frame(rect, style);
    }
    pc::set_popup(rect.top, rect.left, rect.bottom, rect.right);
  }
  return 1;
}

namespace {
// The framed save that ends at the heap top: the newest one open, or the
// newest save, restored before and brought back under the heap top since.
const SavedFrame* frame_on_top() {
  const int32_t top = H().top;
  forget_frames_above(top);
  if (H().frame_count > 0 && H().frames[H().frame_count - 1].end == top) return &H().frames[H().frame_count - 1];
  if (H().last_frame.end > 0 && H().last_frame.end == top) return &H().last_frame;
  return nullptr;
}
}  // namespace

void pop_restore() {
  const SavedFrame* frame = frame_on_top();
  // Nothing framed on top (a caller error): leave the heap and the Layers alone.
  if (!frame) return;
  const Rect rect = frame->rect;
  const int top = H().top;
  long n = rect.empty() ? 0 : long(rect.height()) * rect.width();
  if (top - kFrameHeaderWords - n < layer_buffers_end()) return;
  H().top = top - kFrameHeaderWords;
  {
    SavedCursor cursor;
    for (int r = rect.bottom; r >= rect.top; r--) {
      for (int c = rect.right; c >= rect.left; c--) {
        set_cursor_vars(r, c);
        write_cell(H().cells[--H().top]);
      }
    }
  }
  note_newest_popup();
}

void discard_popup() {
  const SavedFrame* frame = frame_on_top();
  if (!frame) return;
  const long n = frame->rect.area();
  const long start = long(H().top) - kFrameHeaderWords - n;
  if (start < layer_buffers_end()) return;
  H().top = int32_t(start);
  note_newest_popup();
}

// The mark may lie above the heap top: a save taken back at once by
// pop_restore leaves its copy there as a snapshot to restore later.
void restore_last() {
  if (H().mark_after >= 0 && H().mark_after <= kHeapCells) H().top = H().mark_after;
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

uint16_t show_message(const char* text) {
  SavedCursor cursor;
  const Rect row0{0, 0, 0, Display.video.cols - 1};
  // Without room for row 0 on the heap the message is shown anyway (a full
  // heap's own message must not recurse) and row 0 is recomposed from the
  // Layers afterwards.
  std::optional<PopUp> popup;
  if (Display.video.cols + kFrameHeaderWords <= kHeapCells - H().top) popup.emplace(row0, kStyleBlank);
  bios_scroll(kScrollUp, 0, Display.modes.dialog_colour, row0);
  move_cursor(0, 0);
  beep();
  print_string(text);
  read_key();
  const uint16_t k = Display.keys.key;
  if (popup && popup->open()) popup->close();
  else repaint_rect(row0);
  return k;
}
