// The rules a design value keeps: its Layer buffers, its Layers on the
// screen, its fields with their Layers and boxes, its texts with their owners.
#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>

#include "fields/design_value.h"
#include "platform/pc.h"

namespace {
// The record of a box being sized: its rectangle is its working copy's.
bool vacant(const Layer& l) { return l.rect == Rect(-1, -1, -1, -1); }

void field_faults(std::ostringstream& why, const Design& d, bool settled);

// The rules of the tables that hold at every key wait, inside a command too.
// `settled`: between commands, where nothing lies above the Layer buffers
// and every field stands with its box's fields just above the box (a drag
// moves one away for a while).
void table_faults(std::ostringstream& why, const Design& d, int screen_rows, bool settled) {
  const std::vector<Layer>& layers = d.display.layers;
  const int count = int(layers.size());
  const int heap_top = int(d.display.cells.size());
  // The Layer buffers lie one after another in stacking order from the start
  // of the heap; between commands nothing lies above them. Inside a command
  // a Layer on top for a while (the help, a block being dragged) may have its
  // buffer above the pop-ups' saves or just past the heap top, and a box
  // being sized has no rectangle while its working copy stands on top: the
  // buffers above it cannot be placed.
  int end = 0, below_top = 0;
  bool placed = true;
  for (int i = 0; i < count && placed; i++) {
    const Layer& l = layers[size_t(i)];
    if (settled || i < count - 1 ? l.cells != end : l.cells < end)
      why << "Layer " << i << " cells " << l.cells << " expected " << end << "; ";
    below_top = end;
    end = std::max(end, int(l.cells)) + l.area();
    placed = settled || !vacant(l);
  }
  if (placed && (settled ? heap_top != end : heap_top < below_top || end > kHeapCells))
    why << "heap top " << heap_top << ", buffers end at " << end << "; ";
  // Every Layer lies on the screen (its rows within the tallest screen: a
  // return to 25 rows leaves the rows below on the design), the background
  // across all of it.
  const Rect screen(0, 0, pc::kMaxRows - 1, pc::kCols - 1);
  for (int i = 0; i < count; i++) {
    const Rect r = layers[size_t(i)].rect;
    if (!settled && vacant(layers[size_t(i)])) continue;
    if (r.empty() || !screen.holds(r))
      why << "Layer " << i << " (" << r.top << "," << r.left << ")-(" << r.bottom << "," << r.right
          << ") not on the screen; ";
  }
  const Rect back = count > 0 ? layers[0].rect : Rect();
  if (back.top != 0 || back.left != 0 || back.right != pc::kCols - 1 || back.bottom < screen_rows - 1)
    why << "the background does not cover the screen; ";
  if (d.display.current_layer < 0 || d.display.current_layer >= count)
    why << "current layer " << d.display.current_layer << "; ";
  field_faults(why, d, settled);
}

// The reference at `offset` bytes into the FieldDef records, if it lies in one.
std::optional<StringRef> ref_at(const std::vector<FieldDef>& defs, int32_t offset) {
  if (offset < 0 || size_t(offset) + sizeof(StringRef) > defs.size() * sizeof(FieldDef)) return std::nullopt;
  StringRef r;
  std::memcpy(&r, reinterpret_cast<const char*>(defs.data()) + offset, sizeof r);
  return r;
}

// Each field's Layer is the row its FieldDef gives, and (settled) it stands
// with the fields of the box that holds it, just above that box; every text
// of the string storage is owned by the reference that names it.
void field_faults(std::ostringstream& why, const Design& d, bool settled) {
  const std::vector<Layer>& layers = d.display.layers;
  const std::vector<FieldDef>& defs = d.fields.defs;
  const int count = int(layers.size());
  const int fields = int(defs.size());
  std::vector<int> uses(size_t(fields), 0);
  for (int i = 1; i < count; i++) {
    const Layer& l = layers[size_t(i)];
    if (l.field == kNoField) continue;
    if (l.field < 0 || l.field >= fields) {
      why << "Layer " << i << " bad field " << l.field << "; ";
      continue;
    }
    uses[size_t(l.field)]++;
    const FieldDef& f = defs[size_t(l.field)];
    if (f.row != l.rect.top || f.column != l.rect.left || l.rect.bottom != l.rect.top || l.rect.right != l.rect.left + f.length - 1)
      why << "Layer " << i << " rectangle differs from its FieldDef; ";
    const int o = f.owner;
    if (o < 0 || o >= count) {
      why << "Layer " << i << " owner " << o << "; ";
      continue;
    }
    // A box made smaller keeps the fields that now reach past its border.
    if (o > 0 && layers[size_t(o)].field != kNoField) why << "Layer " << i << " owner " << o << " is a field; ";
    if (!settled) continue;
    if (o >= i) {
      why << "Layer " << i << " owner " << o << " not below it; ";
      continue;
    }
    for (int j = o + 1; j < i; j++) {
      const Layer& b = layers[size_t(j)];
      if (b.field == kNoField || b.field < 0 || b.field >= fields || defs[size_t(b.field)].owner != o) {
        why << "Layer " << i << " not directly above its owner " << o << "; ";
        break;
      }
    }
  }
  for (int k = 0; k < fields; k++) {
    const FieldDef& f = defs[size_t(k)];
    if (f.owner == kOwnerDeleted ? uses[size_t(k)] != 0 : uses[size_t(k)] != 1)
      why << "FieldDef " << k << " owner " << f.owner << " used by " << uses[size_t(k)] << " Layers; ";
  }
  // A text whose owner lies outside the records in use (a FieldDef being
  // made) is not the design's to check.
  for (size_t h = 0; h < d.fields.owners.size(); h++) {
    const std::optional<StringRef> r = ref_at(defs, d.fields.owners[h]);
    if (r && *r != StringRef(h)) why << "handle " << h << " owner points elsewhere; ";
  }
}

}  // namespace

std::string design_table_faults(const Design& d, int screen_rows, bool settled) {
  std::ostringstream why;
  table_faults(why, d, screen_rows, settled);
  return why.str();
}
