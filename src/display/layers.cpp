// The layer table: hit test, writing into the design, composition of the
// screen from the Layers and absorption of the screen into them.
#include <algorithm>
#include <iterator>

#include "display/display.h"
#include "display/guards.h"
#include "display/keys.h"

namespace {

bool holds(const Layer& l, int row, int col) { return l.rect.holds(row, col); }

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
  long i = long(row - l.rect.top) * (l.rect.right - l.rect.left + 1) + (col - l.rect.left) + l.cells;
  if (l.cells < 0 || i < 0 || i >= kHeapCells) return nullptr;
  return &Display.heap.cells[i];
}

LayerLimits whole_table() { return {Display.lay.layer_count, false}; }

LayerLimits layers_below(int limit) { return {limit, false}; }

int top_layer_at(int row, int col, LayerLimits lim) {
  if (Display.modes.flat && !Display.lay.block_mark) return 0;
  for (int i = std::min(lim.limit, kMaxLayers) - 1; i >= 1; i--) {
    if (lim.skip_fields && layer(i).field != kNoField) continue;
    if (holds(layer(i), row, col)) return i;
  }
  return 0;
}

int top_layer_at_cursor() { return top_layer_at(Display.video.cursor_row, Display.video.cursor_col, whole_table()); }

int append_layer(const Layer& rec) {
  const int n = Display.lay.layer_count;
  if (n >= kMaxLayers) return -1;
  layer(n) = rec;
  Display.lay.layer_count = int16_t(n + 1);
  return n;
}

Layer full_screen_layer(int32_t cells, uint8_t colour) {
  Layer l;
  l.rect = screen_rect();
  l.style = kStyleBlank;
  l.inside_colour = l.frame_colour = colour;
  l.cells = cells;
  l.field = kNoField;
  return l;
}

void drop_top_layer() {
  if (Display.lay.layer_count > 1) Display.lay.layer_count = int16_t(Display.lay.layer_count - 1);
}

void clear_layers() { Display.lay.layer_count = 1; }

int spare_index(Spare s) { return Display.lay.layer_count + int(s); }

// A table too full for the slot gets the last record, so that a caller that
// did not check (each one does) still writes inside the table.
Layer& spare_slot(Spare s) { return layer(std::min(spare_index(s), kMaxLayers - 1)); }

int owns_cursor() {
  if (Display.modes.flat) return 1;
  int row = Display.video.cursor_row, col = Display.video.cursor_col;
  if (!holds(layer(Display.lay.current_layer), row, col)) return 0;
  int found = 0;
  for (int i = Display.lay.layer_count - 1; i >= 1; i--) {
    if (i < kMaxLayers && holds(layer(i), row, col)) {
      found = i;
      break;
    }
  }
  return found == Display.lay.current_layer ? 1 : 0;
}

void put_cell(uint8_t ch, uint8_t attr, LayerLimits lim) {
  int t = top_layer_at(Display.video.cursor_row, Display.video.cursor_col, lim);
  if (Display.modes.paint_colour && !Display.lay.screen_only) attr = Display.modes.paint_colour;
  if (t != Display.lay.current_layer && !Display.modes.flat && !Display.lay.screen_only) {
    // Covered by a Layer above the one being edited.
    if (Display.modes.undertype) store(layer_cell(Display.lay.current_layer, Display.video.cursor_row, Display.video.cursor_col), ch, attr);
    else beep();
    return;
  }
  if (ch || attr) {
    Cell c = read_cell();
    if (ch) c = Cell((c & 0xFF00) | ch);
    if (attr) c = Cell((c & 0x00FF) | (attr << 8));
    write_cell(c);
  }
  if (!Display.lay.screen_only) store(layer_cell(t, Display.video.cursor_row, Display.video.cursor_col), ch, attr);
}

void put_char(uint8_t ch) {
  uint8_t attr = (Display.modes.flat && !Display.modes.paint_colour) ? 0 : Display.video.text_colour;
  put_cell(ch, attr);
  Display.video.cursor_col++;
  if (Display.video.cursor_col > Display.video.win_right) {
    if (Display.video.cursor_row < Display.video.win_bottom) {
      Display.video.cursor_row++;
      Display.video.cursor_col = Display.video.win_left;
    } else {
      Display.video.cursor_col--;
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
    Display.video.cursor_col++;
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
        if (!(widen ? l.inside() : l.rect.inset(1)).holds(r, c)) continue;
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

std::vector<Cell> design_screen_cells() {
  std::vector<Cell> cells = screen_cells();
  if (Display.modes.status_flag == 0) return cells;
  // The Cells a save would take there: the top Layer's, flat mode or not.
  Kept<int16_t> flat(Display.modes.flat, 0);
  const Rect a = Display.modes.status_area.rect;
  for (int r = std::max<int>(a.top, 0); r <= a.bottom && r < Display.video.rows; r++)
    for (int c = std::max<int>(a.left, 0); c <= a.right && c < Display.video.cols; c++)
      if (const Cell* cell = layer_cell(top_layer_at(r, c, whole_table()), r, c))
        cells[size_t(r) * size_t(Display.video.cols) + size_t(c)] = *cell;
  return cells;
}

void absorb_rect(const Rect& rect, LayerLimits lim) {
  SavedCursor cursor;
  const int bottom = std::min<int>(rect.bottom, Display.video.rows - 1);
  const Layer& status = Display.modes.status_area;
  for (int r = rect.top; r <= bottom; r++) {
    for (int c = rect.left; c <= rect.right; c++) {
      set_cursor_vars(r, c);
      int t = top_layer_at(r, c, lim);
      if (Display.modes.status_flag == 1 && status.rect.holds(r, c))
        break;  // the status line is not part of the design
      Cell* cell = layer_cell(t, r, c);
      if (!cell) continue;
      Cell screen = read_cell();
      if (!Display.lay.chars_only) {
        *cell = screen;
        continue;
      }
      const Layer& l = layer(t);
      // A field counts as framed: only what lies within its edges is taken.
      if (!(l.field == kNoField ? l.inside() : l.rect.inset(1)).holds(r, c)) continue;
      *cell = Cell((*cell & 0xFF00) | (screen & 0x00FF));
    }
  }
}

void repaint_layer_rect(const Layer& rec, LayerLimits lim) { repaint_rect(rec.rect, lim); }
void absorb_layer_rect(const Layer& rec, LayerLimits lim) { absorb_rect(rec.rect, lim); }

void show_layer(const Layer& l) {
  int w = l.rect.right - l.rect.left + 1;
  for (int r = l.rect.top; r <= l.rect.bottom; r++) {
    for (int c = l.rect.left; c <= l.rect.right; c++) {
      set_cursor_vars(r, c);
      long i = long(r - l.rect.top) * w + (c - l.rect.left) + l.cells;
      if (i >= 0 && i < kHeapCells) write_cell(Display.heap.cells[i]);
    }
  }
  set_cursor_vars(l.rect.bottom, l.rect.right + 1);
}

void enter_layer(int index) {
  if (index < 0 || index >= kMaxLayers) return;
  Layer& l = layer(index);
  if (index == 0) {
    Display.video.win_top = l.rect.top;
    Display.video.win_left = l.rect.left;
    Display.video.win_bottom = int16_t(l.rect.bottom > Display.video.rows - 1 ? Display.video.rows - 1 : l.rect.bottom);
    Display.video.win_right = l.rect.right;
  } else {
    Display.video.win_top = int16_t(l.rect.top + 1);
    Display.video.win_left = int16_t(l.rect.left + 1);
    Display.video.win_bottom = int16_t(l.rect.bottom > Display.video.rows - 1 ? Display.video.rows - 2 : l.rect.bottom - 1);
    Display.video.win_right = int16_t(l.rect.right - 1);
    if (l.style == kStyleBlank) {
      Display.video.win_top--;
      Display.video.win_left--;
      Display.video.win_bottom++;
      Display.video.win_right++;
    }
  }
  Display.video.text_colour = l.inside_colour;
  Display.video.frame_colour = l.frame_colour;
  if (l.style == kStyleBlank) return;
  int row = Display.video.cursor_row, col = Display.video.cursor_col;
  l.saved_row = int16_t(row == l.rect.top ? l.rect.top + 1 : row == l.rect.bottom ? l.rect.bottom - 1 : row);
  l.saved_col = int16_t(col == l.rect.left ? l.rect.left + 1 : col == l.rect.right ? l.rect.right - 1 : col);
  move_cursor(l.saved_row, l.saved_col);
}

void make_current(int index) {
  if (index < 0 || index >= kMaxLayers) return;
  enter_layer(index);
  Display.lay.current_layer = int16_t(index);
}

void follow_moved_record(int from, int to) {
  const int lo = std::min(from, to), hi = std::max(from, to);
  auto renumber = [&](int i) {
    if (i < lo || i > hi) return i;
    if (i == from) return to;
    return from < to ? i - 1 : i + 1;
  };
  Display.lay.current_layer = int16_t(renumber(Display.lay.current_layer));
  for (int i = 0; i < Display.lay.context_depth && i < int(std::size(Display.lay.context)); i++)
    Display.lay.context[i] = int16_t(renumber(Display.lay.context[i]));
}

void empty_layers() {
  Layer& bg = layer(0);
  clear_screen(bg.inside_colour);
  Display.heap.top = 0;
  bg.rect.top = bg.rect.left = 0;
  bg.rect.bottom = int16_t(Display.video.rows - 1);
  bg.rect.right = int16_t(Display.video.cols - 1);
  bg.style = kStyleBlank;
  bg.cells = 0;
  bg.field = kNoField;
  save_rect(screen_rect(), kStyleBlockPlain);
  clear_layers();
  forget_parked_layers();
  make_current(0);
}

void select_layer_under_cursor(int quiet) {
  int t = top_layer_at_cursor();
  if (t == 0) {
    if (!quiet) beep();
    return;
  }
  if (layer(t).field != kNoField) return;
  make_current(t);
}

void leave_layer() {
  layer(0).saved_row = layer(Display.lay.current_layer).saved_row = Display.video.cursor_row;
  layer(0).saved_col = layer(Display.lay.current_layer).saved_col = Display.video.cursor_col;
  make_current(0);
}

// The stack holds 63 entries; deeper pushes are counted but not stored, and
// their pops resume the background.
void push_layer_context() {
  int cur = Display.lay.current_layer;
  if (Display.lay.context_depth < 63) Display.lay.context[Display.lay.context_depth] = int16_t(cur);
  Display.lay.context_depth++;
  int row = Display.video.cursor_row, col = Display.video.cursor_col;
  layer(cur).saved_row = int16_t(row);
  layer(cur).saved_col = int16_t(col);
  make_current(0);
  move_cursor(row, col);
}

void pop_layer_context() {
  if (Display.lay.context_depth <= 0) return;
  Display.lay.context_depth--;
  int index = Display.lay.context_depth < 63 ? Display.lay.context[Display.lay.context_depth] : 0;
  if (index >= Display.lay.layer_count) index = 0;
  make_current(index);
}

void forget_parked_layers() {
  for (int i = 0; i < Display.lay.context_depth && i < int(std::size(Display.lay.context)); i++) Display.lay.context[i] = 0;
}

void drop_layer_context() {
  if (Display.lay.context_depth > 0) Display.lay.context_depth--;
}

void fit_background_rows() {
  Layer& bg = layer(0);
  int rows = Display.video.rows;
  if (bg.rect.bottom >= rows - 1) return;
  int old_bottom = bg.rect.bottom;
  int extra = (rows - 1 - old_bottom) * 80;
  // No room for the new rows: the background keeps its size and the rows
  // below it stay outside the design.
  if (!resize_buffer(0, bg.rect.area(), bg.rect.area() + extra)) {
    beep();
    return;
  }
  bios_scroll(kScrollUp, 0, bg.inside_colour, Rect{old_bottom + 1, 0, rows - 1, Display.video.cols - 1});
  bg.rect.bottom = int16_t(rows - 1);
  leave_layer();
  enter_layer(0);
  absorb_rect(Rect{old_bottom + 1, 0, rows - 1, 79});
}

void set_layer_cell(int index, int row, int col, Cell c) {
  if (Cell* cell = layer_cell(index, row, col)) *cell = c;
}

void recolour_buffer(int index, uint8_t attr) {
  if (index < 0 || index >= kMaxLayers) return;
  const Layer& l = layer(index);
  const long n = l.rect.area();
  for (long i = 0; i < n && l.cells + i < kHeapCells; i++) {
    if (l.cells + i < 0) continue;
    Cell& cell = Display.heap.cells[l.cells + i];
    cell = Cell((cell & 0x00FF) | (attr << 8));
  }
}

void take_screen_into(int index) {
  if (index < 0 || index >= kMaxLayers) return;
  const Layer& l = layer(index);
  SavedCursor cursor;
  int32_t i = l.cells;
  for (int r = l.rect.top; r <= l.rect.bottom; r++) {
    for (int c = l.rect.left; c <= l.rect.right; c++, i++) {
      set_cursor_vars(r, c);
      put_heap_cell(i, read_cell());
    }
  }
}

LayerDesign capture_layers() {
  LayerDesign d;
  const int count = std::clamp<int>(Display.lay.layer_count, 1, kMaxLayers);
  d.layers.assign(Display.lay.layers, Display.lay.layers + count);
  d.cells.assign(Display.heap.cells, Display.heap.cells + std::clamp<int32_t>(Display.heap.top, 0, kHeapCells));
  d.current_layer = Display.lay.current_layer;
  return d;
}

void install_layers(const LayerDesign& d) {
  const int count = std::clamp<int>(int(d.layers.size()), 1, kMaxLayers);
  const int n = std::min<int>(int(d.cells.size()), kHeapCells);
  std::copy(d.layers.begin(), d.layers.begin() + std::min<int>(count, int(d.layers.size())), Display.lay.layers);
  Display.lay.layer_count = int16_t(count);
  put_heap_cells(0, d.cells.data(), n);
  Display.heap.top = n;
  forget_frames_below(n);
  forget_parked_layers();
  const int cur = d.current_layer >= 0 && d.current_layer < count ? d.current_layer : 0;
  // Entering takes the cursor off a border and remembers where it went; the
  // captured Layer remembers its own place.
  const Layer kept = layer(cur);
  make_current(cur);
  layer(cur).saved_row = kept.saved_row;
  layer(cur).saved_col = kept.saved_col;
}
