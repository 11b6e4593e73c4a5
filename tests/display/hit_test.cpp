// hit_at on hand-made layer tables: which Layer and which part of it a
// position falls on.
#include <gtest/gtest.h>

#include <vector>

#include "display/hit.h"

namespace {
Layer box(int t, int l, int b, int r) {
  Layer x;
  x.rect = Rect(t, l, b, r);
  x.style = kStyleSingle;
  return x;
}
Layer field(int row, int col, int len) {
  Layer x = box(row, col, row, col + len - 1);
  x.style = kStyleBlank;
  x.field = 0;
  return x;
}

TEST(HitAt, LayersAndTheirParts) {
  // The background, a box, a field inside it, a box overlapping the first,
  // and a field on the background.
  const std::vector<Layer> layers = {box(0, 0, 24, 79), box(2, 2, 10, 30), field(4, 5, 6), box(8, 20, 14, 40),
                                     field(20, 0, 3)};
  const struct {
    int row, col;
    Hit want;
  } cases[] = {
      {0, 0, {0, HitPart::Background, 0}},
      {24, 79, {0, HitPart::Background, 0}},
      {2, 2, {1, HitPart::Border, 1}},
      {2, 10, {1, HitPart::Border, 1}},
      {6, 30, {1, HitPart::Border, 1}},
      {10, 30, {3, HitPart::Inside, 3}},  // the second box covers the first's corner
      {9, 30, {3, HitPart::Inside, 3}},
      {10, 19, {1, HitPart::Border, 1}},
      {10, 2, {1, HitPart::Border, 1}},
      {5, 5, {1, HitPart::Inside, 1}},
      {4, 5, {2, HitPart::Field, 1}},
      {4, 10, {2, HitPart::Field, 1}},
      {4, 11, {1, HitPart::Inside, 1}},
      {14, 40, {3, HitPart::Corner, 3}},
      {14, 39, {3, HitPart::Border, 3}},
      {8, 20, {3, HitPart::Border, 3}},
      {20, 1, {4, HitPart::Field, 0}},
      {30, 100, {0, HitPart::Background, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(hit_at(layers, c.row, c.col), c.want) << c.row << "," << c.col;
}

TEST(HitAt, OnlyTheBackground) {
  const std::vector<Layer> layers = {box(0, 0, 24, 79)};
  EXPECT_EQ(hit_at(layers, 12, 40), (Hit{0, HitPart::Background, 0}));
  EXPECT_EQ(hit_at(std::span<const Layer>(), 1, 1), (Hit{0, HitPart::Background, 0}));
}
}  // namespace
