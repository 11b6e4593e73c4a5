// Helpers for tests that build a design of boxes and fields and check that
// the layer table, the save heap, the FieldDef table and the string storage
// agree with each other.
#pragma once
#include <cstring>
#include <sstream>
#include <string>

#include "boxes_shape/box_checks.h"
#include "harness.h"

namespace design {

inline int make_box(int top, int left, int bottom, int right, int style = 0, uint8_t colour = 0x1F) {
  return make_test_box(top, left, bottom, right, style, colour);
}

// Writes text into a Layer's Cells and shows the Layer.
inline void write_into(int index, int row, int col, const char* text) {
  for (int i = 0; text[i]; i++)
    if (Cell* c = own_cell(index, row, col + i)) *c = Cell((*c & 0xFF00) | uint8_t(text[i]));
  repaint_layer_rect(TheDisplay.lay.layers[index]);
}

inline int make_field(const char* name, int row, int col, int length, uint8_t colour = 0x70) {
  FieldDef d;
  std::strncpy(d.name, name, sizeof d.name - 1);
  d.row = int16_t(row);
  d.column = int16_t(col);
  d.length = uint8_t(length);
  d.colour = colour;
  return place_field(d);
}

inline FieldDef& def(int layer_index) { return Fields.defs[TheDisplay.lay.layers[layer_index].field]; }

// Index of the Layer showing the FieldDef with this name, or -1.
inline int field_layer(const char* name) {
  for (int i = 1; i < TheDisplay.lay.layer_count; i++)
    if (TheDisplay.lay.layers[i].field != kNoField && std::strcmp(def(i).name, name) == 0) return i;
  return -1;
}

// Characters of the screen as bytes.
inline std::string text_at(int row, int col, int n) {
  std::string out;
  const int16_t r0 = TheDisplay.video.cursor_row, c0 = TheDisplay.video.cursor_col;
  for (int c = col; c < col + n; c++) {
    set_cursor_vars(row, c);
    out += char(read_cell() & 0xFF);
  }
  set_cursor_vars(r0, c0);
  return out;
}

// The screen without the status row.
inline std::string screen_body() {
  std::string text = headless::screen_text(), attrs = headless::screen_attrs();
  return text.substr(text.find('\n') + 1) + attrs.substr(attrs.find('\n') + 1);
}

// The program's own design check, and one rule more for these tests: no
// box is made smaller here, so every field lies inside the box that owns it.
inline ::testing::AssertionResult consistent() {
  std::ostringstream why;
  why << design_faults();
  if (why.str().empty())
    for (int i = 1; i < TheDisplay.lay.layer_count; i++) {
      const Layer& l = TheDisplay.lay.layers[i];
      if (l.field == kNoField) continue;
      const FieldDef& f = Fields.defs[l.field];
      if (f.owner > 0 && owner_box(f, f.owner + 1) != f.owner)
        why << "Layer " << i << " owner " << f.owner << " does not hold it; ";
    }
  std::string s = why.str();
  if (s.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << s;
}

// Runs one command from (row, col) and checks that the design still agrees
// with itself and that no pop-up, parked Layer or saved cursor was left.
inline void step(Session& s, int row, int col, const std::string& keys) {
  move_cursor(row, col);
  s.more(keys);
  EXPECT_TRUE(consistent()) << "after " << keys << " at " << row << "," << col;
  EXPECT_TRUE(heap_in_order()) << "after " << keys << " at " << row << "," << col;
  EXPECT_EQ(Display.lay.context_depth, 0) << keys;
  EXPECT_EQ(Display.video.cursor_depth, 0) << keys;
}

struct Design : ::testing::Test {
  Session s;
  void SetUp() override { s.start(); }
  void TearDown() override { EXPECT_TRUE(consistent()); }
};

}  // namespace design
