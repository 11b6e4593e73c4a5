// New Box and Size Box: the rubber band whose top-left corner stays while the
// cursor keys move its bottom-right corner. The band is drawn on the screen
// only; the box's Cells are read back from the screen when it is committed.
#include <algorithm>
#include <optional>
#include <string>

#include "display/keys.h"
#include "display/mouse_keys.h"
#include "boxes/boxes.h"
#include "fields/fields.h"
#include "ui/ui.h"

BoxState Boxes;

namespace {

constexpr char kHeapFull[] = "screen heap corrupted...press any key";
constexpr uint16_t kEndKeys[] = {key::Enter, key::CtrlEnd, key::CtrlW, 0};  // commit the box

struct Band {
  int index = 0;
  bool fresh = true;                 // a new box, not one being sized
  Rect rect;                         // the band now
  Rect initial;                      // the sized box as it was at the start
  int style = 0, bw = 1;             // border style and border width
  uint8_t ic = 0, fc = 0;            // inside and frame colour
  int32_t old_cells = 0;             // the sized box's Cells as they were at the start
  int old_width = 0, old_area = 0;
  uint8_t one_cell = 0;              // what a band of one cell shows
  int start_row = 0, start_col = 0;
};

// A box is shaped with every Layer seen, whatever the flat mode: the
// repaints behind the band, the colour its grid starts on, its message and
// the status line.
constexpr bool kFlat = false;

// The guards of one New Box or Size Box: whatever way the command ends
// (the keys running out too), these are given back.
struct Shaping {
  ParkedLayer parked;
  // Size Box: the working copy that follows the band as the top Layer, and
  // the box's own record, which holds no rectangle meanwhile.
  TopLayer working;
  std::optional<KeptLayer> record;
};

Cell make_cell(uint8_t ch, uint8_t attr) { return Cell(ch | (attr << 8)); }

Cell blank(const Band& b) { return make_cell(' ', b.ic); }

// The Cell the band shows at a position inside it.
Cell picture(const Band& b, int r, int c) {
  const uint8_t* t = kBorderStyles[b.style];
  const Rect& n = b.rect;
  if (b.bw && (r == n.top || r == n.bottom || c == n.left || c == n.right)) {
    const bool tall = n.bottom > n.top, wide = n.right > n.left;
    uint8_t ch;
    if (tall && wide) {
      if (r == n.top) ch = c == n.left ? t[2] : c == n.right ? t[3] : t[0];
      else if (r == n.bottom) ch = c == n.left ? t[4] : c == n.right ? t[5] : t[0];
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
  if (!b.fresh && Rect(n.top, n.left, b.initial.bottom, b.initial.right).inset(b.bw).holds(r, c)) {
    long i = b.old_cells + long(r - n.top) * b.old_width + (c - n.left);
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
void follow(const Band& b, const Shaping& g) {
  if (b.fresh || g.working.index() < 0) return;
  Layer w = layer(g.working.index());
  w.rect.bottom = b.rect.bottom;
  w.rect.right = b.rect.right;
  set_layer(g.working.index(), w);
}

void set_right(Band& b, const Shaping& g, int right) {
  Rect& n = b.rect;
  const int old = n.right;
  if (right == old) return;
  n.right = int16_t(right);
  follow(b, g);
  if (right > old) {
    cover(b, Rect{n.top, old + 1, n.bottom, right});
    if (b.bw)
      for (int r = n.top; r <= n.bottom; r++) draw(b, r, old);
  } else {
    repaint_rect(Rect{n.top, right + 1, n.bottom, old}, whole_table(kFlat));
    if (right == n.left && n.bottom == n.top) b.one_cell = kBorderStyles[b.style][1];
    if (b.bw)
      for (int r = n.top; r <= n.bottom; r++) draw(b, r, right);
  }
}

void set_bottom(Band& b, const Shaping& g, int bottom) {
  Rect& n = b.rect;
  const int old = n.bottom;
  if (bottom == old) return;
  n.bottom = int16_t(bottom);
  follow(b, g);
  if (bottom > old) {
    cover(b, Rect{old + 1, n.left, bottom, n.right});
    if (b.bw)
      for (int c = n.left; c <= n.right; c++) draw(b, old, c);
  } else {
    repaint_rect(Rect{bottom + 1, n.left, old, n.right}, whole_table(kFlat));
    if (bottom == n.top && n.right == n.left) b.one_cell = kBorderStyles[b.style][0];
    if (b.bw)
      for (int c = n.left; c <= n.right; c++) draw(b, bottom, c);
  }
}

// Acts on one key of the key loop; false when the key is refused.
bool move_corner(Band& b, const Shaping& g, uint16_t k) {
  const int last_col = Display.video.cols - 1, last_row = Display.video.rows - 1;
  const Rect& n = b.rect;
  switch (k) {
    case key::Right:
    case key::End:
      if (n.right >= last_col) return false;
      set_right(b, g, k == key::End ? last_col : n.right + 1);
      return true;
    case key::Down:
    case key::PgDn:
      if (n.bottom >= last_row) return false;
      set_bottom(b, g, k == key::PgDn ? last_row : n.bottom + 1);
      return true;
    case key::Left:
    case key::Home:
      if (n.right <= n.left) return false;
      set_right(b, g, k == key::Home ? n.left : n.right - 1);
      return true;
    case key::Up:
    case key::PgUp:
      if (n.bottom <= n.top) return false;
      set_bottom(b, g, k == key::PgUp ? n.top : n.bottom - 1);
      return true;
    default:
      return false;
  }
}

// Esc in the key loop, or no room for the box's Cells: everything as before.
// The layer parked at the start is dropped, not resumed.
int cancel(Band& b, Shaping& g) {
  if (!b.fresh) {
    g.working.drop();
    g.record->restore();
    repaint_layer_rect(layer(b.index), whole_table(kFlat));
  }
  repaint_rect(b.rect, whole_table(kFlat));
  g.parked.drop();
  cursor_normal();
  move_cursor(b.start_row, b.start_col);
  return 0;
}

// A sized box's buffer is replaced where it lies, so that the buffers stay
// in layer order: the blocks after it move by the change in size.

int commit(Band& b, Shaping& g) {
  const int new_area = b.rect.area();
  const int room = kHeapCells - Display.heap.top + (b.fresh ? 0 : b.old_area);
  if (new_area > room) {
    // The box is not made (a sized box keeps its old size).
    show_message(kHeapFull, kFlat);
    return cancel(b, g);
  }
  Layer l;
  if (b.fresh) {
    l.cells = Display.heap.top;
  } else {
    g.working.drop();
    g.record->keep();
    // The box's buffer is replaced where it lies, so that the buffers stay in
    // layer order: the blocks after it move by the change in size.
    resize_buffer(b.index, b.old_area, new_area);
    l = layer(b.index);
  }
  l.rect = b.rect;
  l.frame_colour = b.fc;
  l.inside_colour = b.ic;
  l.style = uint8_t(b.style);
  if (b.fresh) {
    l.saved_row = int16_t(b.rect.top + 1);
    l.saved_col = int16_t(b.rect.left + 1);
    l.field = kNoField;
    append_layer(l);
    save_rect(b.rect, kStyleBlockPlain);
  } else {
    set_layer(b.index, l);
    take_screen_into(b.index);
  }
  leave_layer();
  g.parked.drop();
  repaint_layer_rect(l, whole_table(kFlat));
  if (Display.modes.status_flag) draw_status(kFlat);
  cursor_normal();
  return 1;
}

// The box a Size Box (or the slot a New Box) may work on.
bool may_shape(int index, int count) {
  if (index < 0 || index > count) return false;
  if (index != count && (index == 0 || layer(index).rect.bottom > Display.video.rows - 1 || layer(index).field != kNoField))
    return false;
  // A new box takes the slot above the table, sizing needs it for the working copy.
  return count < kMaxLayers;
}

// New Box: the border style, and for a Blank box its colour at once; false
// when either picker was left with Esc.
bool start_new_box(Band& b, Shaping& g) {
  const std::optional<uint8_t> style = pick_box_type();
  std::optional<uint8_t> colour;
  // The grid starts on the colour of the box under the cursor.
  if (style == kStyleBlank) colour = pick_colour(layer(top_layer_at_cursor(whole_table(kFlat))).inside_colour);
  move_cursor(b.start_row, b.start_col);
  if (!style || (*style == kStyleBlank && !colour)) {
    g.parked.restore();
    cursor_normal();
    return false;
  }
  b.style = *style;
  if (colour) set_colours(*colour, *colour);
  b.ic = Display.video.text_colour;
  b.fc = Display.video.frame_colour;
  return true;
}

// Size Box: the working copy goes on top of the table and follows the band.
void start_sizing(Band& b, Shaping& g) {
  enter_layer(b.index);
  leave_layer();
  const Layer l = layer(b.index);
  show_layer(l);
  g.record.emplace(b.index);
  g.working.append(l);
  const Layer& w = layer(g.working.index());
  Layer vacant = l;
  vacant.rect = Rect{-1, -1, -1, -1};
  set_layer(b.index, vacant);
  b.ic = w.inside_colour;
  b.fc = w.frame_colour;
  set_colours(b.ic, b.fc);
  b.style = w.style <= kStyleBlank ? w.style : kStyleBlank;
  b.rect = b.initial = w.rect;
  b.old_cells = w.cells;
  b.old_width = w.rect.width();
  b.old_area = w.rect.area();
}

// While the band moves, the status area shows its width and height
// (" 12 x 5"), on the screen only; it goes before every key is acted on, so
// that the picture read back at the commit is the band's.
void show_size(const Band& b) {
  if (!Display.modes.status_flag) return;
  const Rect& a = Display.modes.status_area.rect;
  std::string text = " " + std::to_string(b.rect.width()) + " x " + std::to_string(b.rect.height());
  text.resize(size_t(std::max(a.width(), 0)), ' ');
  SavedCursor cursor;
  write_string_at(a.top, a.left, text.c_str(), Display.modes.highlight_colour);
}

void hide_size(const Band& b) {
  if (!Display.modes.status_flag) return;
  const Rect& a = Display.modes.status_area.rect;
  SavedCursor cursor;
  for (int c = a.left; c <= a.right; c++) {
    if (b.rect.holds(a.top, c)) draw(b, a.top, c);
    else repaint_rect(Rect{a.top, c, a.top, c}, whole_table(kFlat));
  }
}

// The key loop of the band until it is committed or cancelled.
int move_band(Band& b, Shaping& g) {
  // The corner follows a drag of the mouse (begun where the command found
  // the cursor, or anywhere once the loop runs).
  MouseKeys keys(true);
  keys.anchor(b.start_row, b.start_col, b.rect.bottom, b.rect.right);
  for (;;) {
    show_size(b);
    move_cursor(b.rect.bottom, b.rect.right);
    cursor_normal();
    const uint16_t k = keys.next();
    hide_size(b);
    if (key_in_list(kEndKeys, k)) return commit(b, g);
    cursor_hidden();
    if (k == key::Esc) return cancel(b, g);
    if (!move_corner(b, g, k)) beep();
  }
}
}  // namespace

int shape_box(int index) {
  if (index == 0) index = top_layer_at_cursor();
  const int count = Display.lay.layer_count;
  if (!may_shape(index, count)) {
    beep();
    return 0;
  }
  Band b;
  b.index = index;
  b.fresh = index == count;
  b.start_row = Display.video.cursor_row;
  b.start_col = Display.video.cursor_col;
  b.rect = Rect{b.start_row, b.start_col, b.start_row, b.start_col};

  Shaping g;
  cursor_hidden();
  if (b.fresh && !start_new_box(b, g)) return 0;
  if (!b.fresh) start_sizing(b, g);
  b.bw = border_width(b.style);
  b.one_cell = kBorderStyles[b.style][2];
  if (b.fresh) {
    set_cursor_vars(b.rect.top, b.rect.left);
    write_cell(make_cell(b.one_cell, b.fc));
  }
  return move_band(b, g);
}

void new_box() { shape_box(Display.lay.layer_count); }
void size_box() { shape_box(0); }
