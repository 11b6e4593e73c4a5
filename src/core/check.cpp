// The rules a design keeps between commands, checked after every command of
// the main loop in debug builds, and the part of them that holds at every
// key wait.
#include <algorithm>
#include <sstream>

#include "boxes/boxes.h"
#include "core/core.h"
#include "fields/fields.h"
#include "platform/pc.h"

namespace {
// The record of a box being sized: its rectangle is its working copy's.
bool vacant(const Layer& l) { return l.rect == Rect(-1, -1, -1, -1); }

void field_faults(std::ostringstream& why, bool settled);

// The rules of the tables that hold at every key wait, inside a command too.
// `settled`: between commands, where nothing lies above the Layer buffers
// and every field stands with its box's fields just above the box (a drag
// moves one away for a while).
void table_faults(std::ostringstream& why, bool settled) {
  const LayerState& lay = Display.lay;
  const int count = lay.layer_count;
  // The Layer buffers lie one after another in stacking order from the start
  // of the heap; between commands nothing lies above them. Inside a command
  // a Layer on top for a while (the help, a block being dragged) may have its
  // buffer above the pop-ups' saves or just past the heap top, and a box
  // being sized has no rectangle while its working copy stands on top: the
  // buffers above it cannot be placed.
  int end = 0, below_top = 0;
  bool placed = true;
  for (int i = 0; i < count && placed; i++) {
    const Layer& l = lay.layers[i];
    if (settled || i < count - 1 ? l.cells != end : l.cells < end)
      why << "Layer " << i << " cells " << l.cells << " expected " << end << "; ";
    below_top = end;
    end = std::max(end, int(l.cells)) + l.area();
    placed = settled || !vacant(l);
  }
  if (heap_writes_outside() != 0) why << "save heap written outside its Cells " << heap_writes_outside() << " times; ";
  if (placed && (settled ? Display.heap.top != end : Display.heap.top < below_top || end > kHeapCells))
    why << "heap top " << Display.heap.top << ", buffers end at " << end << "; ";
  // Every Layer lies on the screen (its rows within the tallest screen: a
  // return to 25 rows leaves the rows below on the design), the background
  // across all of it.
  const Rect screen(0, 0, pc::kMaxRows - 1, pc::kCols - 1);
  for (int i = 0; i < count; i++) {
    const Rect r = lay.layers[i].rect;
    if (!settled && vacant(lay.layers[i])) continue;
    if (r.empty() || !screen.holds(r))
      why << "Layer " << i << " (" << r.top << "," << r.left << ")-(" << r.bottom << "," << r.right
          << ") not on the screen; ";
  }
  const Rect back = lay.layers[0].rect;
  if (back.top != 0 || back.left != 0 || back.right != pc::kCols - 1 || back.bottom < Display.video.rows - 1)
    why << "the background does not cover the screen; ";
  if (lay.current_layer < 0 || lay.current_layer >= count) why << "current layer " << lay.current_layer << "; ";
  field_faults(why, settled);
}

// Each field's Layer is the row its FieldDef gives, and (settled) it stands
// with the fields of the box that holds it, just above that box; every text
// of the string storage is owned by the reference that names it.
void field_faults(std::ostringstream& why, bool settled) {
  const LayerState& lay = Display.lay;
  const int count = lay.layer_count;
  const int fields = Fields.field_count;
  if (fields < 0 || fields > kMaxFields) {
    why << "field count " << fields << "; ";
    return;
  }
  int uses[kMaxFields] = {};
  for (int i = 1; i < count; i++) {
    const Layer& l = lay.layers[i];
    if (l.field == kNoField) continue;
    if (l.field < 0 || l.field >= fields) {
      why << "Layer " << i << " bad field " << l.field << "; ";
      continue;
    }
    uses[l.field]++;
    const FieldDef& f = Fields.defs[l.field];
    if (f.row != l.rect.top || f.column != l.rect.left || l.rect.bottom != l.rect.top || l.rect.right != l.rect.left + f.length - 1)
      why << "Layer " << i << " rectangle differs from its FieldDef; ";
    const int o = f.owner;
    if (o < 0 || o >= count) {
      why << "Layer " << i << " owner " << o << "; ";
      continue;
    }
    // A box made smaller keeps the fields that now reach past its border.
    if (o > 0 && lay.layers[o].field != kNoField) why << "Layer " << i << " owner " << o << " is a field; ";
    if (!settled) continue;
    if (o >= i) {
      why << "Layer " << i << " owner " << o << " not below it; ";
      continue;
    }
    for (int j = o + 1; j < i; j++) {
      const Layer& b = lay.layers[j];
      if (b.field == kNoField || b.field < 0 || b.field >= fields || Fields.defs[b.field].owner != o) {
        why << "Layer " << i << " not directly above its owner " << o << "; ";
        break;
      }
    }
  }
  for (int k = 0; k < fields; k++) {
    const FieldDef& f = Fields.defs[k];
    if (f.owner == kOwnerDeleted ? uses[k] != 0 : uses[k] != 1)
      why << "FieldDef " << k << " owner " << f.owner << " used by " << uses[k] << " Layers; ";
  }
  for (int h = 0; h < Fields.handle_count && h < kMaxHandles; h++)
    if (Fields.owners[h] && *Fields.owners[h] != h) why << "handle " << h << " owner points elsewhere; ";
}

bool count_in_range(std::ostringstream& why) {
  const int count = Display.lay.layer_count;
  if (count >= 1 && count <= kMaxLayers) return true;
  why << "layer count " << count;
  return false;
}
}  // namespace

std::string design_faults(bool marking) {
  std::ostringstream why;
  if (!count_in_range(why)) return why.str();
  table_faults(why, true);
  const LayerState& lay = Display.lay;
  // Flags and stacks that belong to a command only while it runs.
  if (lay.screen_only || (lay.block_mark && !marking) || lay.chars_only || Boxes.block_flag ||
      Boxes.copy_mode || Boxes.drag_all || Boxes.inside_only || Boxes.frame_only)
    why << "a command's flag is still set; ";
  for (int k = 0; k < Display.heap.frame_count && k < kMaxFrames; k++)
    if (Display.heap.frames[k].end <= Display.heap.top) {
      why << "a pop-up is still open; ";
      break;
    }
  if (lay.context_depth != 0) why << "layer context depth " << lay.context_depth << "; ";
  if (Display.video.cursor_depth != 0) why << "cursor stack depth " << Display.video.cursor_depth << "; ";
  if (Ui.line.value_count != 0) why << "value stack depth " << Ui.line.value_count << "; ";
  return why.str();
}

std::string design_faults_at_key_wait() {
  std::ostringstream why;
  if (!count_in_range(why)) return why.str();
  table_faults(why, false);
  return why.str();
}

void check_design([[maybe_unused]] uint16_t key, [[maybe_unused]] bool marking) {
#ifndef NDEBUG
  if (!Core.check_design) return;
  std::string faults = design_faults(marking);
  if (faults.empty()) return;
  throw DesignFault((key ? "after key " + std::to_string(key) + ": " : std::string()) + faults);
#endif
}
