// Border styles and box colours: another frame for a box, and the colour
// command for a box, a field or the background.
#include "display/keys.h"
#include "boxes/boxes.h"
#include "fields/fields.h"
#include "ui/ui.h"

namespace {

// Gives the cells of one row of a Layer the attribute, on the screen where the
// Layer shows and in its buffer everywhere (with undertype).
void colour_row(int row, int left, int right, uint8_t attr) {
  if (right < left) return;
  set_cursor_vars(row, left);
  Pen pen = design_pen();
  pen.undertype = true;
  colour_run(attr, right - left + 1, pen);
}
}  // namespace

int no_layer_above(int index) {
  const int row = Display.video.cursor_row, col = Display.video.cursor_col;
  for (int i = index + 1; i < Display.lay.layer_count && i < kMaxLayers; i++) {
    const Layer& l = layer(i);
    if (l.rect.holds(row, col)) return 0;
  }
  return 1;
}

void change_border_style() {
  int n = top_layer_at_cursor();
  // A box reaching below the last row (made with more rows on the screen)
  // cannot have its frame drawn there, as with Size Box.
  if (n == 0 || layer(n).field != kNoField || layer(n).rect.bottom > Display.video.rows - 1) {
    beep();
    return;
  }
  const std::optional<uint8_t> picked = pick_box_type();
  if (!picked) return;
  const uint8_t style = *picked;
  if (style == layer(n).style) {
    beep();
    return;
  }
  SavedCursor cursor;
  cursor_hidden();
  set_layer_style(n, uint8_t(style));

  leave_layer();
  ParkedLayer parked;
  const Layer& box = layer(n);
  show_layer(box);
  set_colours(Display.video.text_colour, box.frame_colour);
  draw_frame(box.rect, style, screen_pen(box.frame_colour));
  // The box shows over the status area now, so the status line must not keep
  // the new frame out of the box's buffer there.
  absorb_layer_rect(box, layers_below(n + 1), {.status_area = true});  // the Layers above the box are left out

  repaint_layer_rect(box);
  parked.restore();
  cursor.restore();
  cursor_normal();
}

namespace {
// The background in colour `c`: the screen where no Layer covers it, and
// every Cell of its buffer.
void recolour_background(uint8_t c) {
  for (int r = 0; r < Display.video.rows; r++) {
    for (int cc = 0; cc < Display.video.cols; cc++) {
      set_cursor_vars(r, cc);
      if (no_layer_above(0)) write_attr(c);
    }
  }
  recolour_buffer(0, c);
  set_layer_colours(0, c, c);
}

// Box or field `t` in colour `c`: its inside or its frame, as the place
// (row, col) where the command was given and the part asked for say.
void recolour_box(int t, uint8_t c, int row, int col, Recolour part) {
  const Layer& l = layer(t);
  const bool strictly_inside = l.rect.inset(1).holds(row, col);
  const bool inside = part != Recolour::kFrame &&
                      (strictly_inside || l.style == kStyleBlank || part == Recolour::kInside);
  if (inside) {
    if (l.frame_colour == l.inside_colour || l.style == kStyleBlank) {
      set_layer_colours(t, c, c);
      if (l.field >= 0 && l.field < kMaxFields) Fields.defs[l.field].colour = c;
      for (int r = l.rect.top; r <= l.rect.bottom; r++) colour_row(r, l.rect.left, l.rect.right, c);
    } else {
      set_layer_colours(t, c, l.frame_colour);
      for (int r = l.rect.top + 1; r <= l.rect.bottom - 1; r++) colour_row(r, l.rect.left + 1, l.rect.right - 1, c);
    }
    return;
  }
  set_layer_colours(t, l.inside_colour, c);
  colour_row(l.rect.top, l.rect.left, l.rect.right, c);
  if (l.rect.bottom != l.rect.top) colour_row(l.rect.bottom, l.rect.left, l.rect.right, c);
  for (int r = l.rect.top + 1; r <= l.rect.bottom - 1; r++) {
    colour_row(r, l.rect.left, l.rect.left, c);
    if (l.rect.right != l.rect.left) colour_row(r, l.rect.right, l.rect.right, c);
  }
}
}  // namespace

void recolour_layer(Recolour part) {
  const int row = Display.video.cursor_row, col = Display.video.cursor_col;
  const int t = top_layer_at_cursor();
  if (layer(t).style == kStyleBlank && part == Recolour::kFrame) {
    beep();  // a Blank box has no frame
    return;
  }
  cursor_normal();
  SavedCursor cursor;
  // The cursor's place decides between frame and inside; it is the place
  // where the command was given, before the picker moved the cursor.
  const std::optional<uint8_t> picked = pick_colour();
  if (!picked) {
    beep();
    return;
  }
  set_paint_colour(0);
  cursor_hidden();
  ParkedLayer parked;
  make_current(t);
  if (t == 0) {
    recolour_background(*picked);
  } else {
    recolour_box(t, *picked, row, col, part);
    cursor_normal();
  }
}

void inside_colour_cmd() { recolour_layer(Recolour::kInside); }

void frame_colour_cmd() { recolour_layer(Recolour::kFrame); }
