// Boxes: making and sizing boxes (the rubber band), border styles and box
// colours, dragging and copying boxes and fields (the drag group), raising
// and lowering them, leaking text, Any Character and Paint, deleting and
// unboxing. Owns BoxState: the drag group and the scratch record. Which box holds a field
// and where its record stands belong to fields (owner_box, restack_field);
// the commands here re-home fields through them.
#pragma once
#include <cstdint>

#include "display/display.h"
#include "fields/fields.h"

// One member of the drag group: a Layer index (its record is that slot).
struct DragEntry {
  int16_t index = 0;
};

// Temporary owner marks used while fields are re-homed.
constexpr int16_t kOwnerMarked = 1000;
constexpr int16_t kOwnerOrphan = 5000;

struct BoxState {
  DragEntry group[kMaxLayers];
  int16_t group_count = 0;
  Layer scratch;
};

extern BoxState Boxes;

// shape (new box, size box)
int shape_box(int index);
void new_box();    // Alt-B
void size_box();   // F4
// styles and colours
void change_border_style();
// Alt-C recolours the part of the box the cursor is on; the menu's "Inside
// Color" and "Frame (border) Color" name the part.
enum class Recolour { kWhereTheCursorIs, kInside, kFrame };
void recolour_layer(Recolour part = Recolour::kWhereTheCursorIs);
void inside_colour_cmd();
void frame_colour_cmd();
int no_layer_above(int index);
// drag and copy
// What kind of drag: a copy being placed (dragged alone, never restacked, the
// screen not absorbed first), the whole screen (Alt-F3), or the block of
// block-mark mode (its box's fields ride along and are re-homed at the end).
struct DragOptions {
  bool copy = false;
  bool all = false;
  bool block = false;
  // The drag's hit test and repaints see the background alone: a command of
  // the editor passes flat_mode(), a block drag sees the boxes.
  bool flat = false;
};
// Drags the group at the cursor; 1 when Enter placed it, 0 when refused or
// cancelled with Esc.
int drag_group(DragOptions opts = {});
void drag_cmd();      // F3
void drag_all_cmd();  // Alt-F3
void copy_layer();    // F8
void highlight_rect(const Rect& r);
// The drag group of a box and the fields it holds among the Layers below `end`.
void gather_box_fields(int box, int end);
// Re-homes the fields of the drag group among the Layers below `end`,
// repainted with the hit test of `flat`.
void rehome_marked(int end, bool flat = flat_mode());
void raise_group(bool flat);
void lower_group(bool flat);
// leak text, any character, paint
void leak_text();          // Ctrl-L
void any_character_cmd();  // Ctrl-A
void paint_colour_cmd();   // Alt-P
// delete and unbox: the box or field the hit test of `flat` finds at the
// cursor (none in flat mode, so that only the heap limit's deletion, which
// passes false, removes one there)
void remove_layer(int leave, bool flat = flat_mode());
// The fields owned by `mark` go to the boxes that now hold them, repainted
// with the hit test of `flat`.
void rehome_orphans(int mark, bool flat = flat_mode());
