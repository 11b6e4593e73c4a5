// Helpers for tests that build a design of boxes and fields and check that
// the layer table, the save heap, the FieldDef table and the string storage
// agree with each other.
#pragma once
#include <cstring>
#include <sstream>
#include <string>

#include "harness.h"

namespace design {

inline int area(const Layer& l) { return (l.bottom - l.top + 1) * (l.right - l.left + 1); }

inline int make_box(int top, int left, int bottom, int right, int style = 0, uint8_t colour = 0x1F) {
  return make_test_box(top, left, bottom, right, style, colour);
}

// Writes text into a Layer's Cells and shows the Layer.
inline void write_into(int index, int row, int col, const char* text) {
  for (int i = 0; text[i]; i++)
    if (Cell* c = layer_cell(index, row, col + i)) *c = Cell((*c & 0xFF00) | uint8_t(text[i]));
  repaint_layer_rect(Display.lay.layers[index]);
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

inline FieldDef& def(int layer_index) { return Fields.defs[Display.lay.layers[layer_index].field]; }

// Index of the Layer showing the FieldDef with this name, or -1.
inline int field_layer(const char* name) {
  for (int i = 1; i < Display.lay.layer_count; i++)
    if (Display.lay.layers[i].field != kNoField && std::strcmp(def(i).name, name) == 0) return i;
  return -1;
}

// Characters of the screen as bytes.
inline std::string text_at(int row, int col, int n) {
  std::string out;
  const int16_t r0 = Display.video.cursor_row, c0 = Display.video.cursor_col;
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

inline ::testing::AssertionResult consistent() {
  std::ostringstream why;
  const int count = Display.lay.layer_count;
  if (count < 1 || count > kMaxLayers) return ::testing::AssertionFailure() << "layer count " << count;
  // Buffers one after another in stacking order from the start of the heap.
  int end = 0;
  for (int i = 0; i < count; i++) {
    const Layer& l = Display.lay.layers[i];
    if (l.cells != end) why << "Layer " << i << " cells " << l.cells << " expected " << end << "; ";
    end += area(l);
  }
  if (Display.heap.top < end) why << "heap top " << Display.heap.top << " below " << end << "; ";
  // The flags of the block commands and of a drag hold only while they run.
  if (Display.lay.block_mark || Display.lay.skip_fields || Display.lay.chars_only || Boxes.block_flag || Boxes.copy_mode ||
      Boxes.drag_all)
    why << "a command's flag is still set; ";
  int uses[kMaxFields] = {};
  for (int i = 1; i < count; i++) {
    const Layer& l = Display.lay.layers[i];
    if (l.field == kNoField) continue;
    if (l.field < 0 || l.field >= Fields.field_count) {
      why << "Layer " << i << " bad field " << l.field << "; ";
      continue;
    }
    uses[l.field]++;
    const FieldDef& f = Fields.defs[l.field];
    if (f.row != l.top || f.column != l.left || l.bottom != l.top || l.right != l.left + f.length - 1)
      why << "Layer " << i << " rectangle differs from its FieldDef; ";
    const int o = f.owner;
    if (o < 0 || o >= i) {
      why << "Layer " << i << " owner " << o << " not below it; ";
      continue;
    }
    if (o > 0 && (Display.lay.layers[o].field != kNoField || owner_box(f, o + 1) != o))
      why << "Layer " << i << " owner " << o << " does not hold it; ";
    // A box's fields stand directly above it.
    for (int j = o + 1; j < i; j++) {
      const Layer& b = Display.lay.layers[j];
      if (b.field == kNoField || Fields.defs[b.field].owner != o) {
        why << "Layer " << i << " not directly above its owner " << o << "; ";
        break;
      }
    }
  }
  for (int k = 0; k < Fields.field_count; k++) {
    const FieldDef& f = Fields.defs[k];
    if (f.owner == kOwnerDeleted ? uses[k] != 0 : uses[k] != 1)
      why << "FieldDef " << k << " owner " << f.owner << " used by " << uses[k] << " Layers; ";
  }
  for (int h = 0; h < Fields.handle_count; h++)
    if (Fields.owners[h] && *Fields.owners[h] != h) why << "handle " << h << " owner points elsewhere; ";
  std::string s = why.str();
  if (s.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << s;
}

struct Design : ::testing::Test {
  Session s;
  void SetUp() override { s.start(); }
  void TearDown() override { EXPECT_TRUE(consistent()); }
};

}  // namespace design
