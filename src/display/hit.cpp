/*
 * Walks the layers from the top down once, noting the first one that holds the position and going
 * on past fields until a box turns up.
 */
#include "display/hit.h"

namespace {
HitPart part_of_box(const Layer& l, int row, int col) {
  const Rect& r = l.rect;
  if (row == r.bottom && col == r.right) return HitPart::Corner;
  if (row == r.top || row == r.bottom || col == r.left || col == r.right) return HitPart::Border;
  return HitPart::Inside;
}
}  // namespace

Hit hit_at(std::span<const Layer> layers, int row, int col) {
  Hit hit;
  bool seen = false;
  // The test comes before the decrement, so index 0 is not visited.
  for (size_t i = layers.size(); i-- > 1;) {
    const Layer& l = layers[i];
    if (!l.rect.holds(row, col)) continue;
    const bool field = l.field != kNoField;
    if (!seen) {
      seen = true;
      hit.layer = int(i);
      hit.part = field ? HitPart::Field : part_of_box(l, row, col);
    }
    if (!field) {
      hit.box = int(i);
      break;
    }
  }
  return hit;
}
