// The layer table: hit test, writing into the design, composition of the
// screen from the Layers and absorption of the screen into them.
#include <algorithm>
#include <iterator>

#include "display/display.h"
#include "display/state.h"
#include "display/guards.h"
#include "display/keys.h"

namespace {

bool holds(const Layer& l, int row, int col) { return l.rect.holds(row, col); }

// Store rule: a character or attribute of 0 leaves that byte alone.
void store(Cell* c, uint8_t ch, uint8_t attr) {
  // own_cell gives null for a position outside its layer, and such a write is dropped.
  if (!c) return;
  // The character is the low byte and the attribute the high one: storing 0x41 with attribute 0
  // over 0x1F20 gives 0x1F41.
  if (ch) *c = Cell((*c & 0xFF00) | ch);
  if (attr) *c = Cell((*c & 0x00FF) | (attr << 8));
}
}  // namespace

// Buffers are stored row by row from `cells`. In a layer with top 2, left 5 and right 14 (10
// wide), position (4, 7) is cell 2 * 10 + 2 = 22 of the buffer. The index is checked against
// kMaxLayers, not layer_count, so records in the slots above the table resolve too.
Cell* own_cell(int index, int row, int col) {
  if (index < 0 || index >= kMaxLayers) return nullptr;
  const Layer& l = own_layer(index);
  if (!holds(l, row, col)) return nullptr;
  long i = long(row - l.rect.top) * (l.rect.right - l.rect.left + 1) + (col - l.rect.left) + l.cells;
  // The bound is the whole heap rather than heap.top, so a buffer stashed above the top can still
  // be reached.
  if (l.cells < 0 || i < 0 || i >= kHeapCells) return nullptr;
  return &TheDisplay.heap.cells[i];
}

const Cell* layer_cell(int index, int row, int col) { return own_cell(index, row, col); }

void set_layer(int index, const Layer& rec) {
  if (index >= 0 && index < kMaxLayers) own_layer(index) = rec;
}

void set_layer_field(int index, int16_t field) {
  if (index >= 0 && index < kMaxLayers) own_layer(index).field = field;
}

void set_layer_style(int index, uint8_t style) {
  if (index >= 0 && index < kMaxLayers) own_layer(index).style = style;
}

void set_layer_colours(int index, uint8_t inside, uint8_t frame) {
  if (index < 0 || index >= kMaxLayers) return;
  own_layer(index).inside_colour = inside;
  own_layer(index).frame_colour = frame;
}

// The buffer is addressed relative to the rectangle, so the contents travel with it and no cell is
// copied. The saved cursor shifts by the same amount and keeps its place within the layer.
void move_layer(int index, int d, int e) {
  if (index < 0 || index >= kMaxLayers) return;
  Layer& l = own_layer(index);
  l.rect.top = int16_t(l.rect.top + d);
  l.rect.bottom = int16_t(l.rect.bottom + d);
  l.saved_row = int16_t(l.saved_row + d);
  l.rect.left = int16_t(l.rect.left + e);
  l.rect.right = int16_t(l.rect.right + e);
  l.saved_col = int16_t(l.saved_col + e);
}

// Moves a record to another place in the stacking order; those between close up by one. Index 0 is
// refused at both ends, which keeps the background at the bottom. current_layer and the parked
// indices are not touched here: follow_moved_record renumbers them.
void move_layer_record(int from, int to) {
  if (from == to || from < 1 || to < 1 || from >= kMaxLayers || to >= kMaxLayers) return;
  const int lo = std::min(from, to), hi = std::max(from, to);
  bool in_order = own_layer(lo).cells >= 0;
  // The buffers are moved only if those from lo to hi lie back to back in table order, since one
  // rotation can then reorder them all.
  for (int i = lo; i < hi && in_order; i++) in_order = own_layer(i).cells + own_layer(i).area() == own_layer(i + 1).cells;
  // Both ends must be worked out before the records below change places.
  const int start = own_layer(lo).cells, end = own_layer(hi).cells + own_layer(hi).area();
  in_order = in_order && end <= TheDisplay.heap.top;
  const int size = own_layer(from).area();
  const Layer moving = own_layer(from);
  if (from < to)
    for (int i = from; i < to; i++) own_layer(i) = own_layer(i + 1);
  else
    for (int i = from; i > to; i--) own_layer(i) = own_layer(i - 1);
  own_layer(to) = moving;
  // Otherwise the records alone have moved. Each still carries its own offset, so it keeps its own
  // contents.
  if (!in_order) return;
  // With sizes 10, 20 and 30 from cell 100, moving the first to the end rotates 100..160 about
  // 110. The loop below then hands out offsets 100, 120 and 150.
  if (from < to) rotate_heap(start, start + size, end);
  else rotate_heap(start, end - size, end);
  int c = start;
  for (int i = lo; i <= hi; i++) {
    own_layer(i).cells = c;
    c += own_layer(i).area();
  }
}

// Takes out the record and its buffer: the heap above closes the gap, higher offsets drop by the
// buffer's size, and later records move down one slot. The background cannot be removed.
void remove_layer_record(int n) {
  const int count = TheDisplay.lay.layer_count;
  if (n < 1 || n >= count || n >= kMaxLayers) return;
  const Layer kept = own_layer(n);
  // A buffer that does not lie in the heap is not touched.
  int size = kept.area();
  // If the shift is refused, size 0 leaves the other offsets as they are, while the record still
  // goes.
  if (kept.cells < 0 || kept.cells + size > TheDisplay.heap.top || !shift_heap(kept.cells + size, -size)) size = 0;
  for (int i = 1; i < count && i < kMaxLayers; i++) {
    // The offset is compared with the copy in `kept`, because slot n is overwritten on the way.
    // Each record is corrected before it is copied down.
    if (i != n && own_layer(i).cells > kept.cells) own_layer(i).cells -= size;
    if (i > n) own_layer(i - 1) = own_layer(i);
  }
  drop_top_layer();
}

// Copies in the direction that reads each cell before it is overwritten. The cell at the open end
// keeps its value: over three columns, "abc" becomes "bcc" with dir below 0 and "aab" otherwise.
void shift_layer_row(int index, int row, int from, int to, int dir) {
  if (dir < 0) {
    for (int c = from; c < to; c++) {
      Cell* dst = own_cell(index, row, c);
      Cell* src = own_cell(index, row, c + 1);
      if (dst && src) *dst = *src;
    }
  } else {
    for (int c = to; c > from; c--) {
      Cell* dst = own_cell(index, row, c);
      Cell* src = own_cell(index, row, c - 1);
      if (dst && src) *dst = *src;
    }
  }
}

// Hands the character over while both cells keep their attributes. Nothing changes unless both
// layers hold the position, and with from equal to to the cell ends up as a space.
void leak_char(int from, int to, int row, int col) {
  Cell* f = own_cell(from, row, col);
  Cell* t = own_cell(to, row, col);
  if (!f || !t) return;
  *t = Cell((*t & 0xFF00) | (*f & 0x00FF));
  *f = Cell((*f & 0xFF00) | ' ');
}

bool flat_mode() { return TheDisplay.modes.flat != 0; }

LayerLimits whole_table(bool flat) { return {TheDisplay.lay.layer_count, false, flat}; }

// The limit is exclusive: with 3, layers 2 and 1 are tested before the search falls back to the
// background.
LayerLimits layers_below(int limit, bool flat) { return {limit, false, flat}; }

// Passes flat as false, so the hit test looks at the layers even while flat mode is on.
LayerLimits every_layer() { return whole_table(false); }

// The answer 0 means only that no higher layer matched; the background's rectangle is not tested.
// A caller that goes on to address a cell still has to check it, as own_cell does.
int top_layer_in(const Layer* layers, int count, int row, int col, bool skip_fields) {
  for (int i = count - 1; i >= 1; i--) {
    if (skip_fields && layers[i].field != kNoField) continue;
    if (holds(layers[i], row, col)) return i;
  }
  return 0;
}

int top_layer_at(int row, int col, LayerLimits lim) {
  if (lim.flat) return 0;
  return top_layer_in(TheDisplay.lay.layers, std::min(lim.limit, kMaxLayers), row, col, lim.skip_fields);
}

int top_layer_at_cursor(LayerLimits lim) { return top_layer_at(TheDisplay.video.cursor_row, TheDisplay.video.cursor_col, lim); }

// Adds the record only, so its cells must already be on the heap. The result is the new index, or
// -1 when the table is full.
int append_layer(const Layer& rec) {
  const int n = TheDisplay.lay.layer_count;
  if (n >= kMaxLayers) return -1;
  own_layer(n) = rec;
  TheDisplay.lay.layer_count = int16_t(n + 1);
  return n;
}

// Only builds a record; no cell is written, and `cells` must name a buffer large enough for the
// screen.
Layer full_screen_layer(int32_t cells, uint8_t colour) {
  Layer l;
  l.rect = screen_rect();
  l.style = kStyleBlank;
  l.inside_colour = l.frame_colour = colour;
  l.cells = cells;
  l.field = kNoField;
  return l;
}

int append_copy_of(int source) {
  const int n = TheDisplay.lay.layer_count;
  // A full table is refused before any cells are pushed, so that failure leaves nothing behind on
  // the heap.
  if (source < 0 || source >= n || n >= kMaxLayers) return -1;
  Layer copy = own_layer(source);
  const int size = copy.area();
  if (copy.cells < 0 || copy.cells + size > TheDisplay.heap.top) return -1;
  // The source ends at or below heap.top, where the copy begins, so the two ranges cannot overlap.
  copy.cells = push_cells(TheDisplay.heap.cells + copy.cells, size);
  if (copy.cells < 0) return -1;
  return append_layer(copy);
}

// Lowers the count only: the record stays in its slot and its cells stay on the heap, so a caller
// that wants the room back must lower the heap top itself. The background is kept.
void drop_top_layer() {
  if (TheDisplay.lay.layer_count > 1) TheDisplay.lay.layer_count = int16_t(TheDisplay.lay.layer_count - 1);
}

void clear_layers() { TheDisplay.lay.layer_count = 1; }

// Slots are counted from layer_count, so adding or dropping a layer changes which record a Spare
// refers to.
int spare_index(Spare s) { return TheDisplay.lay.layer_count + int(s); }

// A table too full for the slot gets the last record, so that a caller that
// did not check (each one does) still writes inside the table.
const Layer& spare_slot(Spare s) { return own_layer(std::min(spare_index(s), kMaxLayers - 1)); }

void set_spare_slot(Spare s, const Layer& rec) { own_layer(std::min(spare_index(s), kMaxLayers - 1)) = rec; }

int owns_cursor() {
  if (TheDisplay.modes.flat) return 1;
  int row = TheDisplay.video.cursor_row, col = TheDisplay.video.cursor_col;
  // Needed because the scan falls back to 0: a current background that does not reach the cursor
  // would otherwise count as owner.
  if (!holds(own_layer(TheDisplay.lay.current_layer), row, col)) return 0;
  int found = 0;
  for (int i = TheDisplay.lay.layer_count - 1; i >= 1; i--) {
    if (i < kMaxLayers && holds(own_layer(i), row, col)) {
      found = i;
      break;
    }
  }
  return found == TheDisplay.lay.current_layer ? 1 : 0;
}

Pen design_pen(bool flat) {
  const ModeState& m = TheDisplay.modes;
  return Pen{false, flat, m.undertype != 0, m.paint_colour, TheDisplay.video.text_colour};
}

// screen_only makes put_cell leave the layer buffers alone, skip its check for covering layers and
// ignore the paint colour.
Pen screen_pen(uint8_t colour, bool flat) {
  Pen p = design_pen(flat);
  p.screen_only = true;
  p.colour = colour;
  return p;
}

// Writes at the cursor without moving it, to the screen and to the layer found there. A zero ch or
// attr leaves that byte as it is.
void put_cell(uint8_t ch, uint8_t attr, const Pen& pen, LayerLimits lim) {
  const int row = TheDisplay.video.cursor_row, col = TheDisplay.video.cursor_col;
  const int t = lim.flat ? 0 : top_layer_in(TheDisplay.lay.layers, std::min(lim.limit, kMaxLayers), row, col, lim.skip_fields);
  // The paint colour replaces even an attr of 0, so writing just a character recolours the cell
  // while painting.
  if (pen.paint && !pen.screen_only) attr = pen.paint;
  // With undertype the current layer's buffer takes the write unseen beneath the cover; without it
  // the write is refused with a beep.
  if (t != TheDisplay.lay.current_layer && !pen.flat && !pen.screen_only) {
    // Covered by a Layer above the one being edited.
    if (pen.undertype) store(own_cell(TheDisplay.lay.current_layer, row, col), ch, attr);
    else beep();
    return;
  }
  if (ch || attr) {
    Cell c = read_cell();
    if (ch) c = Cell((c & 0xFF00) | ch);
    if (attr) c = Cell((c & 0x00FF) | (attr << 8));
    write_cell(c);
  }
  // Here t is the current layer, unless a flat pen has let the write through to whichever layer
  // was found.
  if (!pen.screen_only) store(own_cell(t, row, col), ch, attr);
}

void put_char(uint8_t ch, const Pen& pen) {
  // A flat pen without paint passes 0, which keeps the colour already on the screen.
  uint8_t attr = (pen.flat && !pen.paint) ? 0 : pen.colour;
  put_cell(ch, attr, pen);
  TheDisplay.video.cursor_col++;
  // Past the right edge the cursor wraps to win_left of the next row. On the window's last row it
  // steps back instead, so the next character overwrites this one.
  if (TheDisplay.video.cursor_col > TheDisplay.video.win_right) {
    if (TheDisplay.video.cursor_row < TheDisplay.video.win_bottom) {
      TheDisplay.video.cursor_row++;
      TheDisplay.video.cursor_col = TheDisplay.video.win_left;
    } else {
      TheDisplay.video.cursor_col--;
    }
  }
}

void put_char_at(int row, int col, uint8_t ch, const Pen& pen) {
  move_in_window(row, col);
  put_char(ch, pen);
}

void hline(int row, int col, uint8_t ch, int count, const Pen& pen) {
  set_cursor_vars(row, col);
  for (int i = 0; i < count; i++) put_char(ch, pen);
}

// The cursor is set anew for each row because put_char moves it to the right.
void vline(int row, int col, uint8_t ch, int count, const Pen& pen) {
  for (int i = 0; i < count; i++) {
    set_cursor_vars(row + i, col);
    put_char(ch, pen);
  }
}

// Passing character 0 recolours the text without changing it. The column simply counts up and does
// not wrap at the window's edge.
void colour_run(uint8_t attr, int count, const Pen& pen) {
  for (int i = 0; i < count; i++) {
    put_cell(0, attr, pen);
    TheDisplay.video.cursor_col++;
  }
}

namespace {
// Block fill: every position of the rectangle that lies on the background or
// strictly inside a Layer (a Blank Layer counts to its edges when `widen`).
template <typename Write>
void block_fill(const Rect& rect, bool widen, const Pen& pen, LayerLimits lim, Write write) {
  for (int r = rect.top; r <= rect.bottom; r++) {
    for (int c = rect.left; c <= rect.right; c++) {
      set_cursor_vars(r, c);
      // A flat pen fills every position, borders included, without a hit test.
      if (pen.flat) {
        write();
        continue;
      }
      int t = top_layer_at(r, c, lim);
      if (t != 0) {
        const Layer& l = own_layer(t);
        if (!(widen ? l.inside() : l.rect.inset(1)).holds(r, c)) continue;
      }
      write();
    }
  }
}
}  // namespace

void fill_rect_char(const Rect& r, uint8_t ch, const Pen& pen, LayerLimits lim) {
  // Every write lands in the Layer the hit test finds.
  Pen landing = pen;
  landing.flat = true;
  // block_fill gets the caller's pen, not `landing`, whose flat flag would make it fill the
  // borders too. `landing` is for put_cell, which would otherwise refuse layers other than the
  // current one.
  block_fill(r, true, pen, lim, [&] { put_cell(ch, 0, landing, lim); });
}

void colour_rect(const Rect& r, uint8_t attr, const Pen& pen, LayerLimits lim) {
  Pen landing = pen;
  landing.flat = true;
  // With widen false the outermost ring of a Blank layer is left alone too.
  block_fill(r, false, pen, lim, [&] { put_cell(0, attr, landing, lim); });
}

// Draws from the buffers to the screen. Where the layer found has no cell for the position, the
// screen keeps what it shows.
void repaint_rect(const Rect& rect, LayerLimits lim) {
  SavedCursor cursor;
  for (int r = rect.top; r <= rect.bottom; r++) {
    for (int c = rect.left; c <= rect.right; c++) {
      set_cursor_vars(r, c);
      if (const Cell* cell = layer_cell(top_layer_at(r, c, lim), r, c)) write_cell(*cell);
    }
  }
}

std::vector<Cell> design_screen_cells() {
  std::vector<Cell> cells = screen_cells();
  if (TheDisplay.modes.status_flag == 0) return cells;
  // The Cells a save would take there: the top Layer's, flat mode or not.
  const Rect a = TheDisplay.modes.status_area.rect;
  // The area is clipped to the screen because r * cols + c indexes the vector directly: at 80
  // columns, row 1 column 70 is cell 150.
  for (int r = std::max<int>(a.top, 0); r <= a.bottom && r < TheDisplay.video.rows; r++)
    for (int c = std::max<int>(a.left, 0); c <= a.right && c < TheDisplay.video.cols; c++)
      if (const Cell* cell = layer_cell(top_layer_at(r, c, every_layer()), r, c))
        cells[size_t(r) * size_t(TheDisplay.video.cols) + size_t(c)] = *cell;
  return cells;
}

// The reverse of repaint_rect: each screen cell goes into the topmost layer that `lim` allows
// there. With chars_only the buffer keeps its attributes and borders are passed over.
void absorb_rect(const Rect& rect, LayerLimits lim, Absorb how) {
  SavedCursor cursor;
  const int bottom = std::min<int>(rect.bottom, TheDisplay.video.rows - 1);
  const Layer& status = TheDisplay.modes.status_area;
  for (int r = rect.top; r <= bottom; r++) {
    for (int c = rect.left; c <= rect.right; c++) {
      set_cursor_vars(r, c);
      int t = top_layer_at(r, c, lim);
      // Leaves the whole row, so nothing to the right of the status area is taken either.
      if (TheDisplay.modes.status_flag == 1 && !how.status_area && status.rect.holds(r, c))
        break;  // the status line is not part of the design
      Cell* cell = own_cell(t, r, c);
      if (!cell) continue;
      Cell screen = read_cell();
      if (!how.chars_only) {
        *cell = screen;
        continue;
      }
      const Layer& l = own_layer(t);
      // A field counts as framed: only what lies within its edges is taken.
      if (!(l.field == kNoField ? l.inside() : l.rect.inset(1)).holds(r, c)) continue;
      *cell = Cell((*cell & 0xFF00) | (screen & 0x00FF));
    }
  }
}

void repaint_layer_rect(const Layer& rec, LayerLimits lim) { repaint_rect(rec.rect, lim); }
void absorb_layer_rect(const Layer& rec, LayerLimits lim, Absorb how) { absorb_rect(rec.rect, lim, how); }

// Draws the whole buffer without a hit test, over layers that cover it as well. The cursor is not
// restored but ends one column past the bottom-right corner.
void show_layer(const Layer& l) {
  int w = l.rect.right - l.rect.left + 1;
  for (int r = l.rect.top; r <= l.rect.bottom; r++) {
    for (int c = l.rect.left; c <= l.rect.right; c++) {
      set_cursor_vars(r, c);
      long i = long(r - l.rect.top) * w + (c - l.rect.left) + l.cells;
      if (i >= 0 && i < kHeapCells) write_cell(TheDisplay.heap.cells[i]);
    }
  }
  set_cursor_vars(l.rect.bottom, l.rect.right + 1);
}

// Sets the editing window, the colours and, for a framed layer, the cursor. current_layer is left
// to make_current.
void enter_layer(int index) {
  if (index < 0 || index >= kMaxLayers) return;
  Layer& l = own_layer(index);
  if (index == 0) {
    TheDisplay.video.win_top = l.rect.top;
    TheDisplay.video.win_left = l.rect.left;
    TheDisplay.video.win_bottom = int16_t(l.rect.bottom > TheDisplay.video.rows - 1 ? TheDisplay.video.rows - 1 : l.rect.bottom);
    TheDisplay.video.win_right = l.rect.right;
  } else {
    TheDisplay.video.win_top = int16_t(l.rect.top + 1);
    TheDisplay.video.win_left = int16_t(l.rect.left + 1);
    // Keeps the window on the screen: with 25 rows, a box whose bottom is 30 gets 23 and one whose
    // bottom is 10 gets 9.
    TheDisplay.video.win_bottom = int16_t(l.rect.bottom > TheDisplay.video.rows - 1 ? TheDisplay.video.rows - 2 : l.rect.bottom - 1);
    TheDisplay.video.win_right = int16_t(l.rect.right - 1);
    // A Blank layer has no frame to protect, so the inset is undone and its edges can be edited.
    if (l.style == kStyleBlank) {
      TheDisplay.video.win_top--;
      TheDisplay.video.win_left--;
      TheDisplay.video.win_bottom++;
      TheDisplay.video.win_right++;
    }
  }
  TheDisplay.video.text_colour = l.inside_colour;
  TheDisplay.video.frame_colour = l.frame_colour;
  // For a Blank layer neither the cursor nor its saved place changes.
  if (l.style == kStyleBlank) return;
  int row = TheDisplay.video.cursor_row, col = TheDisplay.video.cursor_col;
  // The live cursor decides, not the place saved earlier. On a border it is nudged inwards (row 4
  // of a box with top 4 becomes 5); anywhere else it stays.
  l.saved_row = int16_t(row == l.rect.top ? l.rect.top + 1 : row == l.rect.bottom ? l.rect.bottom - 1 : row);
  l.saved_col = int16_t(col == l.rect.left ? l.rect.left + 1 : col == l.rect.right ? l.rect.right - 1 : col);
  move_cursor(l.saved_row, l.saved_col);
}

void make_current(int index) {
  if (index < 0 || index >= kMaxLayers) return;
  enter_layer(index);
  TheDisplay.lay.current_layer = int16_t(index);
}

// Goes with a move_layer_record call that had the same arguments. For 2 to 5, index 2 becomes 5
// while 3, 4 and 5 become 2, 3 and 4; indices outside that span stay.
void follow_moved_record(int from, int to) {
  const int lo = std::min(from, to), hi = std::max(from, to);
  auto renumber = [&](int i) {
    if (i < lo || i > hi) return i;
    if (i == from) return to;
    return from < to ? i - 1 : i + 1;
  };
  TheDisplay.lay.current_layer = int16_t(renumber(TheDisplay.lay.current_layer));
  // The depth also counts pushes that were not stored, so the array's size must bound the loop as
  // well.
  for (int i = 0; i < TheDisplay.lay.context_depth && i < int(std::size(TheDisplay.lay.context)); i++)
    TheDisplay.lay.context[i] = int16_t(renumber(TheDisplay.lay.context[i]));
}

void empty_layers() {
  Layer& bg = own_layer(0);
  // The screen is cleared first because save_rect below reads it to fill the new background
  // buffer.
  clear_screen(bg.inside_colour);
  // With the top at 0 the save starts at cell 0, where bg.cells points. The plain style adds no
  // header words, so the buffer is exactly the screen's cells.
  TheDisplay.heap.top = 0;
  bg.rect.top = bg.rect.left = 0;
  bg.rect.bottom = int16_t(TheDisplay.video.rows - 1);
  bg.rect.right = int16_t(TheDisplay.video.cols - 1);
  bg.style = kStyleBlank;
  bg.cells = 0;
  bg.field = kNoField;
  save_rect(screen_rect(), kStyleBlockPlain);
  clear_layers();
  forget_parked_layers();
  make_current(0);
}

// `quiet` only silences the beep on the background. A field on top ends the call without a sound,
// even with a box beneath it.
void select_layer_under_cursor(int quiet) {
  int t = top_layer_at_cursor();
  if (t == 0) {
    if (!quiet) beep();
    return;
  }
  if (own_layer(t).field != kNoField) return;
  make_current(t);
}

// The cursor position is saved in both the layer being left and the background before the switch.
void leave_layer() {
  own_layer(0).saved_row = own_layer(TheDisplay.lay.current_layer).saved_row = TheDisplay.video.cursor_row;
  own_layer(0).saved_col = own_layer(TheDisplay.lay.current_layer).saved_col = TheDisplay.video.cursor_col;
  make_current(0);
}

// The stack holds 63 entries; deeper pushes are counted but not stored, and
// their pops resume the background.
void push_layer_context() {
  int cur = TheDisplay.lay.current_layer;
  if (TheDisplay.lay.context_depth < 63) TheDisplay.lay.context[TheDisplay.lay.context_depth] = int16_t(cur);
  TheDisplay.lay.context_depth++;
  // Read before make_current, which may move the cursor off a border; move_cursor then puts it
  // back.
  int row = TheDisplay.video.cursor_row, col = TheDisplay.video.cursor_col;
  own_layer(cur).saved_row = int16_t(row);
  own_layer(cur).saved_col = int16_t(col);
  make_current(0);
  move_cursor(row, col);
}

void pop_layer_context() {
  if (TheDisplay.lay.context_depth <= 0) return;
  TheDisplay.lay.context_depth--;
  int index = TheDisplay.lay.context_depth < 63 ? TheDisplay.lay.context[TheDisplay.lay.context_depth] : 0;
  // The parked layer may have been removed since the push, in which case the background is
  // resumed.
  if (index >= TheDisplay.lay.layer_count) index = 0;
  make_current(index);
}

void forget_parked_layers() {
  // Only the entries are cleared, not the depth, so pops still due stay paired with their pushes
  // and resume the background.
  for (int i = 0; i < TheDisplay.lay.context_depth && i < int(std::size(TheDisplay.lay.context)); i++) TheDisplay.lay.context[i] = 0;
}

void drop_layer_context() {
  if (TheDisplay.lay.context_depth > 0) TheDisplay.lay.context_depth--;
}

void fit_background_rows(bool flat) {
  Layer& bg = own_layer(0);
  int rows = TheDisplay.video.rows;
  if (bg.rect.bottom >= rows - 1) return;
  int old_bottom = bg.rect.bottom;
  // Going from 25 to 50 rows adds (49 - 24) * 80 = 2000 cells.
  int extra = (rows - 1 - old_bottom) * 80;
  // No room for the new rows: the background keeps its size and the rows
  // below it stay outside the design.
  if (!resize_buffer(0, bg.rect.area(), bg.rect.area() + extra)) {
    beep();
    return;
  }
  bios_scroll(kScrollUp, 0, bg.inside_colour, Rect{old_bottom + 1, 0, rows - 1, TheDisplay.video.cols - 1});
  // Has to precede absorb_rect: own_cell refuses the new rows until the rectangle includes them.
  bg.rect.bottom = int16_t(rows - 1);
  leave_layer();
  enter_layer(0);
  absorb_rect(Rect{old_bottom + 1, 0, rows - 1, 79}, whole_table(flat));
}

// Replaces both bytes, zeros included, unlike store(). The screen is not redrawn.
void set_layer_cell(int index, int row, int col, Cell c) {
  if (Cell* cell = own_cell(index, row, col)) *cell = c;
}

// Recolours the buffer only, border cells included; the screen shows it after a repaint.
void recolour_buffer(int index, uint8_t attr) {
  if (index < 0 || index >= kMaxLayers) return;
  const Layer& l = own_layer(index);
  const long n = l.rect.area();
  for (long i = 0; i < n && l.cells + i < kHeapCells; i++) {
    if (l.cells + i < 0) continue;
    Cell& cell = TheDisplay.heap.cells[l.cells + i];
    cell = Cell((cell & 0x00FF) | (attr << 8));
  }
}

// Copies whatever the screen shows in the rectangle, covering layers and status line included,
// since there is no hit test.
void take_screen_into(int index) {
  if (index < 0 || index >= kMaxLayers) return;
  const Layer& l = own_layer(index);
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
  const int count = std::clamp<int>(TheDisplay.lay.layer_count, 1, kMaxLayers);
  d.layers.assign(TheDisplay.lay.layers, TheDisplay.lay.layers + count);
  // Takes the heap up to its top, so the saves of open pop-ups are captured along with the layer
  // buffers.
  d.cells.assign(TheDisplay.heap.cells, TheDisplay.heap.cells + std::clamp<int32_t>(TheDisplay.heap.top, 0, kHeapCells));
  d.current_layer = TheDisplay.lay.current_layer;
  return d;
}

// Does the work of absorb_rect on a copy, leaving the live table and heap unchanged. Flat mode is
// ignored: each cell goes to the topmost layer that holds it.
LayerDesign capture_absorbed_layers() {
  LayerDesign d = capture_layers();
  const int rows = TheDisplay.video.rows, cols = TheDisplay.video.cols;
  const bool status_shown = TheDisplay.modes.status_flag == 1;
  const Rect status = TheDisplay.modes.status_area.rect;
  const int count = int(d.layers.size());
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < cols; c++) {
      if (status_shown && status.holds(r, c)) break;  // the status line is not part of the design
      const Layer& l = d.layers[size_t(top_layer_in(d.layers.data(), count, r, c))];
      // top_layer_in also answers 0 for positions the background does not reach.
      if (!holds(l, r, c)) continue;
      const long i = long(r - l.rect.top) * l.rect.width() + (c - l.rect.left) + l.cells;
      if (l.cells < 0 || i < 0 || i >= long(d.cells.size()) || i >= kHeapCells) continue;
      d.cells[size_t(i)] = video_cell(r * cols + c);
    }
  }
  return d;
}

void install_layers(const LayerDesign& d) {
  const int count = std::clamp<int>(int(d.layers.size()), 1, kMaxLayers);
  const int n = std::min<int>(int(d.cells.size()), kHeapCells);
  // With no captured records nothing is copied, and the present background record serves as the
  // single layer.
  std::copy(d.layers.begin(), d.layers.begin() + std::min<int>(count, int(d.layers.size())), TheDisplay.lay.layers);
  TheDisplay.lay.layer_count = int16_t(count);
  put_heap_cells(0, d.cells.data(), n);
  TheDisplay.heap.top = n;
  // Frames ending at or below n described saves that the new cells have overwritten.
  forget_frames_below(n);
  forget_parked_layers();
  // A captured index outside the installed table falls back to the background.
  const int cur = d.current_layer >= 0 && d.current_layer < count ? d.current_layer : 0;
  // Entering takes the cursor off a border and remembers where it went; the
  // captured Layer remembers its own place.
  const Layer kept = own_layer(cur);
  make_current(cur);
  own_layer(cur).saved_row = kept.saved_row;
  own_layer(cur).saved_col = kept.saved_col;
}
