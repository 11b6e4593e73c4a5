// New Box and Size Box: the rubber band whose top-left corner stays while the
// cursor keys move its bottom-right corner. The band is drawn on the screen
// only; the box's Cells are read back from the screen when it is committed.
#include "display/keys.h"
#include "boxes/boxes.h"
#include "fields/fields.h"
#include "ui/ui.h"

BoxState Boxes;

namespace {
VideoState& V() { return Display.video; }
Layer& layer(int i) { return Display.lay.layers[i]; }

constexpr char kHeapFull[] = "screen heap corrupted...press any key";
constexpr uint16_t kEndKeys[] = {key::Enter, key::CtrlEnd, key::CtrlW, 0};  // commit the box

struct Band {
  int index = 0;
  bool fresh = true;                 // a new box, not one being sized
  int top = 0, left = 0, bottom = 0, right = 0;
  int init_bottom = 0, init_right = 0;
  int style = 0, bw = 1;             // border style and border width
  uint8_t ic = 0, fc = 0;            // inside and frame colour
  int32_t old_cells = 0;             // the sized box's Cells as they were at the start
  int old_width = 0, old_area = 0;
  uint8_t one_cell = 0;              // what a band of one cell shows
  int start_row = 0, start_col = 0;
  Rect rect() const { return Rect{top, left, bottom, right}; }
};

Cell make_cell(uint8_t ch, uint8_t attr) { return Cell(ch | (attr << 8)); }

Cell blank(const Band& b) { return make_cell(' ', b.ic); }

// The Cell the band shows at a position inside it.
Cell picture(const Band& b, int r, int c) {
  const uint8_t* t = kBorderStyles[b.style];
  if (b.bw && (r == b.top || r == b.bottom || c == b.left || c == b.right)) {
    const bool tall = b.bottom > b.top, wide = b.right > b.left;
    uint8_t ch;
    if (tall && wide) {
      if (r == b.top) ch = c == b.left ? t[2] : c == b.right ? t[3] : t[0];
      else if (r == b.bottom) ch = c == b.left ? t[4] : c == b.right ? t[5] : t[0];
      else ch = t[1];
    } else if (wide) {
      ch = t[0];
    } else if (tall) {
      ch = t[1];
    } else {
      ch = b.one_cell;
    }
    return make_cell(ch, b.fc);
  }
  // Within the initial inside a sized box shows its Cells from the start.
  if (!b.fresh && r >= b.top + b.bw && r <= b.init_bottom - b.bw && c >= b.left + b.bw &&
      c <= b.init_right - b.bw) {
    long i = b.old_cells + long(r - b.top) * b.old_width + (c - b.left);
    if (i >= 0 && i < kHeapCells) return Display.heap.cells[i];
  }
  return blank(b);
}

void draw(const Band& b, int r, int c) {
  set_cursor_vars(r, c);
  write_cell(picture(b, r, c));
}

// A strip the band has just taken: blanked in one go, then whatever is not a
// blank is drawn over it.
void cover(const Band& b, const Rect& strip) {
  bios_scroll(kScrollUp, 0, b.ic, strip);
  for (int r = strip.top; r <= strip.bottom; r++)
    for (int c = strip.left; c <= strip.right; c++)
      if (picture(b, r, c) != blank(b)) draw(b, r, c);
}

// The working copy of a sized box follows the band, so that the hit test of
// a repaint passes over what the band has given up.
void follow(const Band& b) {
  if (b.fresh) return;
  Layer& w = layer(Display.lay.layer_count - 1);
  w.bottom = int16_t(b.bottom);
  w.right = int16_t(b.right);
}

void set_right(Band& b, int right) {
  const int old = b.right;
  if (right == old) return;
  b.right = right;
  follow(b);
  if (right > old) {
    cover(b, Rect{b.top, old + 1, b.bottom, right});
    if (b.bw)
      for (int r = b.top; r <= b.bottom; r++) draw(b, r, old);
  } else {
    repaint_rect(Rect{b.top, right + 1, b.bottom, old});
    if (right == b.left && b.bottom == b.top) b.one_cell = kBorderStyles[b.style][1];
    if (b.bw)
      for (int r = b.top; r <= b.bottom; r++) draw(b, r, right);
  }
}

void set_bottom(Band& b, int bottom) {
  const int old = b.bottom;
  if (bottom == old) return;
  b.bottom = bottom;
  follow(b);
  if (bottom > old) {
    cover(b, Rect{old + 1, b.left, bottom, b.right});
    if (b.bw)
      for (int c = b.left; c <= b.right; c++) draw(b, old, c);
  } else {
    repaint_rect(Rect{bottom + 1, b.left, old, b.right});
    if (bottom == b.top && b.right == b.left) b.one_cell = kBorderStyles[b.style][0];
    if (b.bw)
      for (int c = b.left; c <= b.right; c++) draw(b, bottom, c);
  }
}

// Acts on one key of the key loop; false when the key is refused.
bool move_corner(Band& b, uint16_t k) {
  const int last_col = V().cols - 1, last_row = V().rows - 1;
  switch (k) {
    case key::Right:
      if (b.right >= last_col) return false;
      set_right(b, b.right + 1);
      return true;
    case key::End:
      if (b.right >= last_col) return false;
      set_right(b, last_col);
      return true;
    case key::Down:
      if (b.bottom >= last_row) return false;
      set_bottom(b, b.bottom + 1);
      return true;
    case key::PgDn:
      if (b.bottom >= last_row) return false;
      set_bottom(b, last_row);
      return true;
    case key::Left:
      if (b.right <= b.left) return false;
      set_right(b, b.right - 1);
      return true;
    case key::Home:
      if (b.right <= b.left) return false;
      set_right(b, b.left);
      return true;
    case key::Up:
      if (b.bottom <= b.top) return false;
      set_bottom(b, b.bottom - 1);
      return true;
    case key::PgUp:
      if (b.bottom <= b.top) return false;
      set_bottom(b, b.top);
      return true;
    default:
      return false;
  }
}

// Esc in the key loop, or no room for the box's Cells: everything as before.
// The layer parked at the start is dropped, not resumed.
int cancel(Band& b, ParkedLayer& parked) {
  if (!b.fresh) {
    drop_top_layer();  // the working copy
    Layer& l = layer(b.index);
    l.top = int16_t(b.top);
    l.left = int16_t(b.left);
    l.bottom = int16_t(b.init_bottom);
    l.right = int16_t(b.init_right);
    repaint_layer_rect(l);
  }
  repaint_rect(b.rect());
  parked.drop();
  cursor_normal();
  Display.lay.screen_only = 0;
  move_cursor(b.start_row, b.start_col);
  return 0;
}

int commit(Band& b, ParkedLayer& parked) {
  const int new_area = b.rect().area();
  const int room = kHeapCells - Display.heap.top + (b.fresh ? 0 : b.old_area);
  if (new_area > room) {
    // The box is not made (a sized box keeps its old size).
    show_message(kHeapFull);
    return cancel(b, parked);
  }
  Layer& l = layer(b.index);
  if (b.fresh) {
    l = Layer{};
    l.cells = Display.heap.top;
  } else {
    // The box's buffer is replaced where it lies, so that the buffers stay in
    // layer order: the blocks after it move by the change in size.
    drop_top_layer();  // the working copy
    resize_buffer(b.index, b.old_area, new_area);
  }
  l.top = int16_t(b.top);
  l.left = int16_t(b.left);
  l.bottom = int16_t(b.bottom);
  l.right = int16_t(b.right);
  l.frame_colour = b.fc;
  l.inside_colour = b.ic;
  l.style = uint8_t(b.style);
  Display.lay.screen_only = 0;
  if (b.fresh) {
    l.saved_row = int16_t(b.top + 1);
    l.saved_col = int16_t(b.left + 1);
    l.field = kNoField;
    append_layer(l);
    save_rect(b.rect(), kStyleBlockPlain);
  } else {
    take_screen_into(b.index);
  }
  leave_layer();
  parked.drop();
  repaint_layer_rect(l);
  if (Display.modes.status_flag) draw_status();
  cursor_normal();
  return 1;
}
}  // namespace

int shape_box(int index) {
  if (index == 0) index = top_layer_at_cursor();
  const int count = Display.lay.layer_count;
  const bool fresh = index == count;
  if (index < 0 || index > count) {
    beep();
    return 0;
  }
  if (!fresh && (index == 0 || layer(index).bottom > V().rows - 1 || layer(index).field != kNoField)) {
    beep();
    return 0;
  }
  // A new box takes the slot above the table, sizing needs it for the working copy.
  if (count >= kMaxLayers) {
    beep();
    return 0;
  }
  // Put back however the command ends.
  Kept<int16_t> flat(Display.modes.flat, 0);

  Band b;
  b.index = index;
  b.fresh = fresh;
  b.start_row = V().cursor_row;
  b.start_col = V().cursor_col;
  b.top = b.bottom = b.start_row;
  b.left = b.right = b.start_col;

  // Drawn over the design while the band moves; each way out sets it back
  // at its own moment, and the guard covers the others.
  Kept<int16_t> screen_only(Display.lay.screen_only, 1);
  cursor_hidden();
  ParkedLayer parked;
  if (!fresh) {
    enter_layer(index);
    leave_layer();
  }

  if (fresh) {
    const std::optional<uint8_t> style = pick_box_type();
    // A Blank box takes its colour at once.
    std::optional<uint8_t> colour;
    if (style == kStyleBlank) colour = pick_colour();
    if (!style || (*style == kStyleBlank && !colour)) {
      move_cursor(b.start_row, b.start_col);
      parked.restore();
      Display.lay.screen_only = 0;
      cursor_normal();
      return 0;
    }
    b.style = *style;
    if (colour) V().text_colour = V().frame_colour = *colour;
    move_cursor(b.start_row, b.start_col);
    b.ic = V().text_colour;
    b.fc = V().frame_colour;
  } else {
    Layer& l = layer(index);
    show_layer(l);
    // The working copy follows the band as the top Layer; the box's own
    // record holds no rectangle meanwhile.
    const Layer& w = layer(append_layer(l));
    l.top = l.left = l.bottom = l.right = -1;
    V().text_colour = b.ic = w.inside_colour;
    V().frame_colour = b.fc = w.frame_colour;
    b.style = w.style <= kStyleBlank ? w.style : kStyleBlank;
    b.top = w.top;
    b.left = w.left;
    b.bottom = b.init_bottom = w.bottom;
    b.right = b.init_right = w.right;
    b.old_cells = w.cells;
    b.old_width = w.right - w.left + 1;
    b.old_area = w.rect().area();
  }
  b.bw = b.style == kStyleBlank ? 0 : 1;
  b.one_cell = kBorderStyles[b.style][2];

  if (fresh) {
    set_cursor_vars(b.top, b.left);
    write_cell(make_cell(b.one_cell, b.fc));
  }
  for (;;) {
    move_cursor(b.bottom, b.right);
    cursor_normal();
    read_key();
    const uint16_t k = Display.keys.key;
    if (key_in_list(kEndKeys, k)) return commit(b, parked);
    cursor_hidden();
    if (k == key::Esc) return cancel(b, parked);
    if (!move_corner(b, k)) beep();
  }
}

void new_box() { shape_box(Display.lay.layer_count); }
void size_box() { shape_box(0); }
