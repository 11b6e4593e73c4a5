/*
 * Builds a design as plain data: one vector of Layers, one of fields and one of Cells that all
 * Layers share. Every Layer enters through add(), which appends its Cells row by row and records
 * where they begin; box() and field() go through it. Later calls find a Cell from that offset and
 * the Layer's width, and overwrite it in place. Layers are only appended, so an index once
 * returned stays good.
 */
#include "files/design_builder.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint8_t kBlank = ' ';
}

Layer layer_record(const Rect& r, int style, uint8_t inside, uint8_t frame) {
  Layer l;
  l.rect = r;
  l.style = uint8_t(style);
  l.inside_colour = inside;
  l.frame_colour = frame;
  l.saved_row = r.top;
  l.saved_col = r.left;
  l.cells = 0;
  l.field = kNoField;
  return l;
}

DesignBuilder::DesignBuilder(uint8_t colour, int rows) { add(0, 0, rows - 1, 79, kStyleBlank, colour, colour); }

int DesignBuilder::add(int top, int left, int bottom, int right, int style, uint8_t inside, uint8_t frame) {
  Layer l = layer_record(Rect(top, left, bottom, right), style, inside, frame);
  // Taken before the Cells are appended, so it is the old size: after a default background of 25 x
  // 80, the next Layer starts at 2000.
  l.cells = int32_t(d.cells.size());
  d.cells.insert(d.cells.end(), size_t((bottom - top + 1) * (right - left + 1)), Cell(inside << 8 | kBlank));
  d.layers.push_back(l);
  if (style != kStyleBlank) draw_border(int(d.layers.size()) - 1);
  return int(d.layers.size()) - 1;
}

void DesignBuilder::draw_border(int index) {
  const Layer& l = d.layers[size_t(index)];
  const uint8_t* t = kBorderStyles[l.style];
  const int w = l.rect.right - l.rect.left + 1;
  for (int r = l.rect.top; r <= l.rect.bottom; r++)
    for (int c = l.rect.left; c <= l.rect.right; c++) {
      const bool top = r == l.rect.top, bottom = r == l.rect.bottom, lft = c == l.rect.left, rgt = c == l.rect.right;
      if (!top && !bottom && !lft && !rgt) continue;
      // Corners are tested first, since a corner Cell also lies on the top or bottom row.
      const uint8_t ch = top && lft ? t[2] : top && rgt ? t[3] : bottom && lft ? t[4] : bottom && rgt ? t[5]
                         : top || bottom ? t[0] : t[1];
      d.cells[size_t(l.cells + (r - l.rect.top) * w + (c - l.rect.left))] = Cell(l.frame_colour << 8 | ch);
    }
}

int DesignBuilder::box(int top, int left, int bottom, int right, int style, uint8_t colour) {
  return add(top, left, bottom, right, style, colour, colour);
}

// The reference points into the fields vector, so finish with it before the next call, which may
// move the records.
InfoField& DesignBuilder::field(const char* name, int row, int col, int length, uint8_t colour, char say_get, int owner) {
  int i = add(row, col, row, col + length - 1, kStyleBlank, colour, colour);
  InfoField f;
  std::strncpy(f.name, name, sizeof f.name - 1);
  f.length = uint8_t(length);
  f.row = int16_t(row);
  f.column = int16_t(col);
  f.colour = colour;
  f.say_get = say_get;
  f.owner = int16_t(owner);
  // Read before the push below, the size is the index the new record will get.
  d.layers[size_t(i)].field = int16_t(d.fields.size());
  d.fields.push_back(f);
  return d.fields.back();
}

void DesignBuilder::words(int index) {
  const Layer& l = d.layers[size_t(index)];
  const int n = (l.rect.bottom - l.rect.top + 1) * (l.rect.right - l.rect.left + 1);
  const uint8_t colour = l.inside_colour;
  for (int i = 0; i < n; i++) {
    const uint8_t ch = uint8_t(i % 7 == 6 ? ' ' : 'A' + i % 26);
    // Runs of 17 Cells in the Layer's colour alternate with 6 in another; the XOR changes
    // foreground bits only, so 0x70 becomes 0x7E.
    const uint8_t attr = i % 23 < 17 ? colour : uint8_t(colour ^ 0x0E);
    d.cells[size_t(l.cells + i)] = Cell(attr << 8 | ch);
  }
}

void DesignBuilder::text(int index, int row, int col, const std::string& s, uint8_t attr) {
  const Layer& l = d.layers[size_t(index)];
  for (size_t i = 0; i < s.size(); i++) {
    // Nothing is clipped: text past the right edge goes on in the Layer's next row, so the caller
    // must keep it inside.
    Cell& c = d.cells[size_t(l.cells + (row - l.rect.top) * (l.rect.right - l.rect.left + 1) + (col + int(i) - l.rect.left))];
    c = Cell(((attr ? attr : c >> 8) << 8) | uint8_t(s[i]));
  }
}

InfoDesign full_design() {
  DesignBuilder b;
  b.words(0);
  for (int k = 0; k < 60; k++) {
    const int row = k / 8, col = (k % 8) * 10;
    char name[11];
    std::snprintf(name, sizeof name, "FIELD%02d", k);
    InfoField& f = b.field(name, row, col, 10, 0x70, k % 2 ? 'S' : 'G');
    // Odd fields are 'S' with a picture; the valid clause falls on every fourth, always a 'G'.
    if (k % 2) f.picture.emplace(10, 'X');
    if (k % 4 == 0) f.valid.emplace("!EMPTY(F)");
    if (k % 3 == 0) f.range_low.emplace("1"), f.range_high.emplace("99");
    b.words(int(b.d.layers.size()) - 1);
  }
  // 18 boxes of 21 x 30 and one of 20 x 31: 11960 Cells.
  for (int k = 0; k < 18; k++)
    b.words(b.box(2 + k % 4, 2 + k * 2, 22 + k % 4, 31 + k * 2, k % 5, uint8_t(0x17 + k)));
  b.words(b.box(25, 40, 44, 70, 1, 0x1F));
  return b.d;
}
