// Checks shared by the box and picker tests: the save heap's Layer buffers and
// whole-program snapshots.
#pragma once
#include <string>
#include <vector>

#include "harness.h"
#include "platform/cp437.h"

// The Layer buffers lie in layer order without gaps and the heap top is
// their end (no pop-up open).
inline ::testing::AssertionResult heap_in_order() {
  int32_t expect = 0;
  for (int i = 0; i < TheDisplay.lay.layer_count; i++) {
    const Layer& l = TheDisplay.lay.layers[i];
    if (l.cells != expect)
      return ::testing::AssertionFailure() << "layer " << i << " cells " << l.cells << ", expected " << expect;
    expect += (l.rect.bottom - l.rect.top + 1) * (l.rect.right - l.rect.left + 1);
  }
  if (TheDisplay.heap.top != expect)
    return ::testing::AssertionFailure() << "heap top " << TheDisplay.heap.top << ", buffers end at " << expect;
  return ::testing::AssertionSuccess();
}

// A Layer record without its saved cursor position, which every dialog updates.
inline std::string layer_text(const Layer& l) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d) style %d in %02x fr %02x cells %d field %d", l.rect.top, l.rect.left,
                l.rect.bottom, l.rect.right, l.style, l.inside_colour, l.frame_colour, int(l.cells), l.field);
  return buf;
}

// Everything a command may change: screen, layer table, heap.
struct Snapshot {
  std::string screen, attrs;
  std::vector<std::string> layers;
  std::vector<Cell> heap;
  int count = 0, current = 0;

  // Without the status line, whose text follows the modes and the cursor.
  static Snapshot take(bool with_status = true) {
    Snapshot s;
    s.screen = headless::screen_text();
    s.attrs = headless::screen_attrs();
    if (!with_status) {
      // Row 0 ends in the status area: 11 glyphs of up to 3 bytes, 22 hex digits.
      s.screen = s.screen.substr(s.screen.find('\n'));
      s.attrs = s.attrs.substr(0, 69 * 2) + s.attrs.substr(80 * 2);
    }
    for (int i = 0; i < TheDisplay.lay.layer_count; i++) s.layers.push_back(layer_text(TheDisplay.lay.layers[i]));
    s.heap.assign(TheDisplay.heap.cells, TheDisplay.heap.cells + TheDisplay.heap.top);
    s.count = TheDisplay.lay.layer_count;
    s.current = TheDisplay.lay.current_layer;
    return s;
  }
  bool operator==(const Snapshot&) const = default;
};

inline void expect_same(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(a.screen, b.screen);
  EXPECT_EQ(a.attrs, b.attrs);
  EXPECT_EQ(a.layers, b.layers);
  EXPECT_EQ(a.count, b.count);
  EXPECT_TRUE(a.heap == b.heap) << "heap contents differ (" << a.heap.size() << " / " << b.heap.size() << " cells)";
}

// The screen characters of row r from column c, n of them, as code page 437 bytes.
inline std::string screen_chars(const Session& s, int r, int c, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += char(s.ch(r, c + i));
  return out;
}

inline std::string layer_chars(int index, int r, int c, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += char(layer_char(index, r, c + i));
  return out;
}

// The glyphs of n screen cells from (r, c), as UTF-8.
inline std::string glyphs(const Session& s, int r, int c, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += cp437::glyph(s.ch(r, c + i));
  return out;
}

// The same for a Layer's Cells.
inline std::string layer_glyphs(int index, int r, int c, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += cp437::glyph(layer_char(index, r, c + i));
  return out;
}

// Starts the program with the cursor at (row, col), waiting for a key.
// Appends a one-row field Layer (FieldDef 0) as the field commands make them.
inline void add_field_layer(int row, int left, int right, uint8_t colour) {
  Layer& f = TheDisplay.lay.layers[TheDisplay.lay.layer_count];
  f = Layer{};
  f.rect.top = f.rect.bottom = int16_t(row);
  f.rect.left = int16_t(left);
  f.rect.right = int16_t(right);
  f.inside_colour = f.frame_colour = colour;
  f.field = 0;
  f.cells = TheDisplay.heap.top;
  ASSERT_EQ(save_rect(Rect{row, left, row, right}, kStyleBlockPlain), 1);
  TheDisplay.lay.layer_count++;
  Fields.field_count = 1;
  FieldDef& d = Fields.defs[0];
  d = FieldDef{};
  d.row = int16_t(row);
  d.column = int16_t(left);
  d.length = uint8_t(right - left + 1);
  d.colour = colour;
}

inline void start_at(Session& s, int row, int col) {
  s.start();
  move_cursor(row, col);
  s.more("");
}

// New Box from (row, col): the style (and colour) keys, the corner keys, Enter.
inline void make_box(Session& s, int row, int col, const std::string& style, const std::string& corner) {
  move_cursor(row, col);
  s.more("<Alt-B>" + style + corner + "<Enter>");
}

// Types text at (row, col) into the box there, or into the background.
inline void type_in_box(Session& s, int row, int col, const std::string& text) {
  move_cursor(row, col);
  s.more("<Grey+>" + text + "<Grey->");
}

inline void type_at(Session& s, int row, int col, const std::string& text) {
  move_cursor(row, col);
  s.more(text);
}

// n times the key.
inline std::string times(int n, const std::string& key) {
  std::string out;
  for (int i = 0; i < n; i++) out += key;
  return out;
}
