// The place of fields in the layer stack: the box that holds each field, and
// the order of the records that keeps a box's fields just above it.
#include <algorithm>
#include <iterator>

#include "display/display.h"
#include "fields/fields.h"

// Moves the record in slot `from` to slot `to`; the records between slide one
// place towards `from`. Their buffers move with them in the heap when they lie
// there one after another, so that the buffers keep the stacking order. Owners,
// the current layer and the parked layers follow the renumbering.
void move_record(int from, int to) {
  if (from == to || from < 1 || to < 1 || from >= kMaxLayers || to >= kMaxLayers) return;
  const int lo = std::min(from, to), hi = std::max(from, to);
  move_layer_record(from, to);
  auto renumber = [&](int i) {
    if (i < lo || i > hi) return i;
    if (i == from) return to;
    return from < to ? i - 1 : i + 1;
  };
  for (int k = 0; k < Fields.field_count && k < kMaxFields; k++) {
    FieldDef& d = Fields.defs[k];
    d.owner = int16_t(renumber(d.owner));
  }
  // So do the current Layer and those parked by the menus and dialogs the move happens in.
  follow_moved_record(from, to);
}

FieldDef* field_of(int index) {
  if (index < 0 || index >= kMaxLayers) return nullptr;
  int f = layer(index).field;
  if (f < 0 || f >= kMaxFields) return nullptr;
  return &Fields.defs[f];
}

int holding_box(const Layer* layers, int limit, int row, int column, int length) {
  for (int i = limit - 1; i >= 1; i--) {
    const Layer& b = layers[i];
    if (b.field != kNoField) continue;
    if (b.inside().holds(Rect(row, column, row, column + length - 1))) return i;
  }
  return 0;
}

int owner_box(const FieldDef& f, int limit) {
  return holding_box(Display.lay.layers, std::min(limit, kMaxLayers), f.row, f.column, f.length);
}

void rename_owner(int old_index, int new_index) {
  for (int k = 0; k < Fields.field_count && k < kMaxFields; k++) {
    FieldDef& d = Fields.defs[k];
    if (d.owner == old_index) d.owner = int16_t(new_index);
  }
}

int restack_field(int index, int limit, int end) {
  if (index < 1 || index >= end || index >= kMaxLayers) return index;
  FieldDef* f = field_of(index);
  if (!f) return index;
  int o = owner_box(*f, limit);
  f->owner = int16_t(o);
  int i = o < index ? o + 1 : o;
  move_record(index, i);
  f->owner = int16_t(owner_box(*f, limit));
  // A box's fields stand above it in reading order.
  while (i + 1 < end && i + 1 < kMaxLayers) {
    const FieldDef* up = field_of(i + 1);
    if (!up || up->owner != f->owner) break;
    if (!(up->row < f->row || (up->row == f->row && up->column <= f->column))) break;
    move_record(i, i + 1);
    i++;
  }
  return i;
}

