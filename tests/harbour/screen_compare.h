// Comparing a program's SaveScreen() with a design's IMG: field Cells by
// attribute, since they show the variable, not its name.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "files/info.h"
#include "harbour/harbour_run.h"

namespace hbtest {

// Cells of the screen where a field is the top Layer.
inline std::vector<bool> field_cells_of(const InfoDesign& d, int rows) {
  std::vector<bool> at(size_t(rows * kDesignCols), false);
  for (const Layer& l : d.layers)
    for (int r = l.rect.top; r <= l.rect.bottom && r < rows; r++)
      for (int c = l.rect.left; c <= l.rect.right && c < kDesignCols; c++) at[size_t(r * kDesignCols + c)] = l.field >= 0;
  return at;
}

// What differs between the program's screen and the design's image.
inline std::string screen_differences(const Bytes& shown, const Bytes& image, const std::vector<bool>& by_attribute) {
  if (shown.size() != image.size())
    return "the screen has " + std::to_string(shown.size()) + " bytes, the image " + std::to_string(image.size());
  std::ostringstream out;
  int faults = 0;
  for (size_t i = 0; i < image.size(); i++) {
    const size_t cell = i / 2;
    if (shown[i] == image[i] || (i % 2 == 0 && cell < by_attribute.size() && by_attribute[cell])) continue;
    if (faults++ < 8)
      out << " " << cell / kDesignCols << "," << cell % kDesignCols << (i % 2 ? " attr " : " char ") << int(shown[i])
          << " not " << int(image[i]) << ";";
  }
  if (faults) out << " (" << faults << " bytes differ)";
  return out.str();
}

}  // namespace hbtest
