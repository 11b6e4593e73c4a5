// ZOOM (F9): the revision dialog for a field already on the design, and its
// Layer following the new definition.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "display/guards.h"
#include "display/keys.h"
#include "fields/fields.h"

namespace {
constexpr char kHeapFull[] = "screen heap corrupted...press any key";


// The field's Cells as show_field draws them: the name, then blanks, cut to its length.
void fill_cells(int index, const FieldDef& f) {
  const Layer& l = layer(index);
  const size_t n = strnlen(f.name, sizeof f.name);
  for (int c = 0; c < f.length; c++) {
    const uint8_t ch = size_t(c) < n ? uint8_t(f.name[c]) : uint8_t(' ');
    set_layer_cell(index, l.rect.top, l.rect.left + c, Cell(ch | (f.colour << 8)));
  }
}
}  // namespace

void zoom_field(int index) {
  FieldDef* f = field_of(index);
  if (!f) {
    beep();
    return;
  }
  cursor_normal();
  const Layer old = layer(index);
  const FieldDef before = *f;
  FieldRoom room;
  room.rows = Display.video.rows;
  room.cols = Display.video.cols;
  if (revise_field(*f, room) == key::Esc) {
    beep();
    return;
  }
  SavedCursor cursor;
  // The dialog's room on the heap is free again and holds any growth; were
  // it missing, the field would keep its old place and length.
  if (!resize_buffer(index, old.rect.area(), f->length)) {
    f->length = before.length;
    f->row = before.row;
    f->column = before.column;
    f->colour = before.colour;
    show_message(kHeapFull);
    return;
  }
  Layer l = layer(index);
  l.rect.top = l.rect.bottom = f->row;
  l.rect.left = f->column;
  l.rect.right = int16_t(f->column + f->length - 1);
  l.saved_row = f->row;
  l.saved_col = f->column;
  l.inside_colour = l.frame_colour = f->colour;
  set_layer(index, l);
  fill_cells(index, *f);
  const int i = restack_field(index, Display.lay.layer_count);
  repaint_layer_rect(old);
  repaint_layer_rect(layer(i));
  repaint_name_overflow(before);
  repaint_name_overflow(*f);
}
