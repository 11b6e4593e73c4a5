// The layer table: hit test, writing into the design, composition of the
// screen from the Layers and absorption of the screen into them.
#include <algorithm>
#include <iterator>

#include "display/display.h"
#include "display/guards.h"
#include "display/keys.h"

namespace {
LayerState& L() { return Display.lay; }
VideoState& V() { return Display.video; }
Layer& layer(int i) { return Display.lay.layers[i]; }

bool holds(const Layer& l, int row, int col) {
  return l.top <= row && row <= l.bottom && l.left <= col && col <= l.right;
}

// Store rule: a character or attribute of 0 leaves that byte alone.
void store(Cell* c, uint8_t ch, uint8_t attr) {
  if (!c) return;
  if (ch) *c = Cell((*c & 0xFF00) | ch);
  if (attr) *c = Cell((*c & 0x00FF) | (attr << 8));
}
}  // namespace

Cell* layer_cell(int index, int row, int col) {
  if (index < 0 || index >= kMaxLayers) return nullptr;
  const Layer& l = layer(index);
  if (!holds(l, row, col)) return nullptr;
  long i = long(row - l.top) * (l.right - l.left + 1) + (col - l.left) + l.cells;
  if (l.cells < 0 || i < 0 || i >= kHeapCells) return nullptr;
  return &Display.heap.cells[i];
}

LayerLimits whole_table() { return {L().layer_count, L().skip_fields != 0}; }

LayerLimits layers_below(int limit) { return {limit, L().skip_fields != 0}; }

int top_layer_at(int row, int col, LayerLimits lim) {
  if (Display.modes.flat && !L().block_mark) return 0;
  for (int i = std::min(lim.limit, kMaxLayers) - 1; i >= 1; i--) {
    if (lim.skip_fields && layer(i).field != kNoField) continue;
    if (holds(layer(i), row, col)) return i;
  }
  return 0;
}

int top_layer_at_cursor() { return top_layer_at(V().cursor_row, V().cursor_col, whole_table()); }

int append_layer(const Layer& rec) {
  const int n = L().layer_count;
  if (n >= kMaxLayers) return -1;
  layer(n) = rec;
  L().layer_count = int16_t(n + 1);
  return n;
}

void drop_top_layer() {
  if (L().layer_count > 1) L().layer_count = int16_t(L().layer_count - 1);
}

void clear_layers() { L().layer_count = 1; }

int spare_index(Spare s) { return L().layer_count + int(s); }

// A table too full for the slot gets the last record, so that a caller that
// did not check (each one does) still writes inside the table.
Layer& spare_slot(Spare s) { return layer(std::min(spare_index(s), kMaxLayers - 1)); }

int owns_cursor() {
  if (Display.modes.flat) return 1;
  int row = V().cursor_row, col = V().cursor_col;
  if (!holds(layer(L().current_layer), row, col)) return 0;
  int found = 0;
  for (int i = L().layer_count - 1; i >= 1; i--) {
    if (i < kMaxLayers && holds(layer(i), row, col)) {
      found = i;
      break;
    }
  }
  return found == L().current_layer ? 1 : 0;
}

Cell layer_cell_at_cursor(int index) {
  Cell* c = layer_cell(index, V().cursor_row, V().cursor_col);
  return c ? *c : 0;
}

void put_cell(uint8_t ch, uint8_t attr, LayerLimits lim) {
  int t = top_layer_at(V().cursor_row, V().cursor_col, lim);
  if (Display.modes.paint_colour && !L().screen_only) attr = Display.modes.paint_colour;
  if (t != L().current_layer && !Display.modes.flat && !L().screen_only) {
    // Covered by a Layer above the one being edited.
    if (Display.modes.undertype) store(layer_cell(L().current_layer, V().cursor_row, V().cursor_col), ch, attr);
    else beep();
    return;
  }
  if (ch || attr) {
    Cell c = read_cell();
    if (ch) c = Cell((c & 0xFF00) | ch);
    if (attr) c = Cell((c & 0x00FF) | (attr << 8));
    write_cell(c);
  }
  if (!L().screen_only) store(layer_cell(t, V().cursor_row, V().cursor_col), ch, attr);
}

void put_char(uint8_t ch) {
  uint8_t attr = (Display.modes.flat && !Display.modes.paint_colour) ? 0 : V().text_colour;
  put_cell(ch, attr);
  V().cursor_col++;
  if (V().cursor_col > V().win_right) {
    if (V().cursor_row < V().win_bottom) {
      V().cursor_row++;
      V().cursor_col = V().win_left;
    } else {
      V().cursor_col--;
    }
  }
}

void put_char_at(int row, int col, uint8_t ch) {
  move_in_window(row, col);
  put_char(ch);
}

void hline(int row, int col, uint8_t ch, int count) {
  set_cursor_vars(row, col);
  for (int i = 0; i < count; i++) put_char(ch);
}

void vline(int row, int col, uint8_t ch, int count) {
  for (int i = 0; i < count; i++) {
    set_cursor_vars(row + i, col);
    put_char(ch);
  }
}

void colour_run(uint8_t attr, int count) {
  for (int i = 0; i < count; i++) {
    put_cell(0, attr);
    V().cursor_col++;
  }
}

namespace {
// Block fill: every position of the rectangle that lies on the background or
// strictly inside a Layer (a Blank Layer counts to its edges when `widen`).
template <typename Write>
void block_fill(const Rect& rect, bool widen, LayerLimits lim, Write write) {
  Kept<int16_t> flat(Display.modes.flat, 1);
  const int16_t was_flat = flat.old();
  for (int r = rect.top; r <= rect.bottom; r++) {
    for (int c = rect.left; c <= rect.right; c++) {
      set_cursor_vars(r, c);
      if (was_flat) {
        write();
        continue;
      }
      int t = top_layer_at(r, c, lim);
      if (t != 0) {
        const Layer& l = layer(t);
        int w = (widen && l.style == kStyleBlank) ? 1 : 0;
        if (!(r > l.top - w && r < l.bottom + w && c > l.left - w && c < l.right + w)) continue;
      }
      write();
    }
  }
}
}  // namespace

void fill_rect_char(const Rect& r, uint8_t ch, LayerLimits lim) {
  block_fill(r, true, lim, [&] { put_cell(ch, 0, lim); });
}

void colour_rect(const Rect& r, uint8_t attr, LayerLimits lim) {
  block_fill(r, false, lim, [&] { put_cell(0, attr, lim); });
}

void repaint_rect(const Rect& rect, LayerLimits lim) {
  SavedCursor cursor;
  for (int r = rect.top; r <= rect.bottom; r++) {
    for (int c = rect.left; c <= rect.right; c++) {
      set_cursor_vars(r, c);
      if (Cell* cell = layer_cell(top_layer_at(r, c, lim), r, c)) write_cell(*cell);
    }
  }
}

void absorb_rect(const Rect& rect, LayerLimits lim) {
  SavedCursor cursor;
  const int bottom = std::min<int>(rect.bottom, V().rows - 1);
  const Layer& status = Display.modes.status_area;
  for (int r = rect.top; r <= bottom; r++) {
    for (int c = rect.left; c <= rect.right; c++) {
      set_cursor_vars(r, c);
      int t = top_layer_at(r, c, lim);
      if (Display.modes.status_flag == 1 && r >= status.top && r <= status.bottom && c >= status.left && c <= status.right)
        break;  // the status line is not part of the design
      Cell* cell = layer_cell(t, r, c);
      if (!cell) continue;
      Cell screen = read_cell();
      if (!L().chars_only) {
        *cell = screen;
        continue;
      }
      const Layer& l = layer(t);
      int w = (l.style == kStyleBlank && l.field == kNoField) ? 1 : 0;
      if (r == l.top - w || r == l.bottom + w || c == l.left - w || c == l.right + w) continue;
      *cell = Cell((*cell & 0xFF00) | (screen & 0x00FF));
    }
  }
}

void repaint_layer_rect(const Layer& rec, LayerLimits lim) { repaint_rect(rec.rect(), lim); }
void absorb_layer_rect(const Layer& rec, LayerLimits lim) { absorb_rect(rec.rect(), lim); }

void show_layer(const Layer& l) {
  int w = l.right - l.left + 1;
  for (int r = l.top; r <= l.bottom; r++) {
    for (int c = l.left; c <= l.right; c++) {
      set_cursor_vars(r, c);
      long i = long(r - l.top) * w + (c - l.left) + l.cells;
      if (i >= 0 && i < kHeapCells) write_cell(Display.heap.cells[i]);
    }
  }
  set_cursor_vars(l.bottom, l.right + 1);
}

void enter_layer(int index) {
  if (index < 0 || index >= kMaxLayers) return;
  Layer& l = layer(index);
  if (index == 0) {
    V().win_top = l.top;
    V().win_left = l.left;
    V().win_bottom = int16_t(l.bottom > V().rows - 1 ? V().rows - 1 : l.bottom);
    V().win_right = l.right;
  } else {
    V().win_top = int16_t(l.top + 1);
    V().win_left = int16_t(l.left + 1);
    V().win_bottom = int16_t(l.bottom > V().rows - 1 ? V().rows - 2 : l.bottom - 1);
    V().win_right = int16_t(l.right - 1);
    if (l.style == kStyleBlank) {
      V().win_top--;
      V().win_left--;
      V().win_bottom++;
      V().win_right++;
    }
  }
  V().text_colour = l.inside_colour;
  V().frame_colour = l.frame_colour;
  if (l.style == kStyleBlank) return;
  int row = V().cursor_row, col = V().cursor_col;
  l.saved_row = int16_t(row == l.top ? l.top + 1 : row == l.bottom ? l.bottom - 1 : row);
  l.saved_col = int16_t(col == l.left ? l.left + 1 : col == l.right ? l.right - 1 : col);
  move_cursor(l.saved_row, l.saved_col);
}

void select_layer_under_cursor(int quiet) {
  int t = top_layer_at_cursor();
  if (t == 0) {
    if (!quiet) beep();
    return;
  }
  if (layer(t).field != kNoField) return;
  enter_layer(t);
  L().current_layer = int16_t(t);
}

void leave_layer() {
  layer(0).saved_row = layer(L().current_layer).saved_row = V().cursor_row;
  layer(0).saved_col = layer(L().current_layer).saved_col = V().cursor_col;
  enter_layer(0);
  L().current_layer = 0;
}

// The stack holds 63 entries; deeper pushes are counted but not stored, and
// their pops resume the background.
void push_layer_context() {
  int cur = L().current_layer;
  if (L().context_depth < 63) L().context[L().context_depth] = int16_t(cur);
  L().context_depth++;
  int row = V().cursor_row, col = V().cursor_col;
  layer(cur).saved_row = int16_t(row);
  layer(cur).saved_col = int16_t(col);
  enter_layer(0);
  L().current_layer = 0;
  move_cursor(row, col);
}

void pop_layer_context() {
  if (L().context_depth <= 0) return;
  L().context_depth--;
  int index = L().context_depth < 63 ? L().context[L().context_depth] : 0;
  if (index >= L().layer_count) index = 0;
  enter_layer(index);
  L().current_layer = int16_t(index);
}

void forget_parked_layers() {
  for (int i = 0; i < L().context_depth && i < int(std::size(L().context)); i++) L().context[i] = 0;
}

void drop_layer_context() {
  if (L().context_depth > 0) L().context_depth--;
}

void fit_background_rows() {
  Layer& bg = layer(0);
  int rows = V().rows;
  if (bg.bottom >= rows - 1) return;
  int old_bottom = bg.bottom;
  int extra = (rows - 1 - old_bottom) * 80;
  int end = bg.cells + (old_bottom - bg.top + 1) * (bg.right - bg.left + 1);
  // No room for the new rows: the background keeps its size and the rows
  // below it stay outside the design.
  if (!shift_heap(end, extra)) {
    beep();
    return;
  }
  bios_scroll(kScrollUp, 0, bg.inside_colour, Rect{old_bottom + 1, 0, rows - 1, V().cols - 1});
  for (int i = 1; i < L().layer_count && i < kMaxLayers; i++) layer(i).cells += extra;
  bg.bottom = int16_t(rows - 1);
  leave_layer();
  enter_layer(0);
  absorb_rect(Rect{old_bottom + 1, 0, rows - 1, 79});
}
