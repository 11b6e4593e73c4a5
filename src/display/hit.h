// What of the design lies at a screen position: the Layer seen there and the
// part of it, for the mouse (a click, or where a drag starts).
#pragma once
#include <cstdint>
#include <span>

#include "display/display.h"

enum class HitPart : uint8_t {
  Background,  // no box or field: the background Layer
  Inside,      // within a box's edges
  Border,      // on a box's outermost ring (a Blank box's too), not its bottom-right corner
  Corner,      // a box's bottom-right corner, where sizing takes it
  Field,       // a field's Cells
};

struct Hit {
  int layer = 0;  // the topmost Layer holding the position (0: the background)
  HitPart part = HitPart::Background;
  int box = 0;  // the topmost box holding it, fields passed over (0: the background)
  bool operator==(const Hit&) const = default;
};

// The hit at (row, col) among `layers` (in stacking order, the background
// first). A position outside every Layer is the background's.
Hit hit_at(std::span<const Layer> layers, int row, int col);
