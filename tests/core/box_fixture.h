// Boxes for the editor tests, in the colour those tests expect.
#pragma once
#include "harness.h"

inline int make_test_box(int top, int left, int bottom, int right, int style = 0) {
  return make_test_box(top, left, bottom, right, style, 0x1E);
}
