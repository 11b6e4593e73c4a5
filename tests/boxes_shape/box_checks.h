// Checks shared by the box and picker tests: the save heap's Layer buffers and
// whole-program snapshots.
#pragma once
#include <string>
#include <vector>

#include "harness.h"

// The Layer buffers lie in layer order without gaps and the heap top is
// their end (no pop-up open).
inline ::testing::AssertionResult heap_in_order() {
  int32_t expect = 0;
  for (int i = 0; i < S.lay.layer_count; i++) {
    const Layer& l = S.lay.layers[i];
    if (l.cells != expect)
      return ::testing::AssertionFailure() << "layer " << i << " cells " << l.cells << ", expected " << expect;
    expect += (l.bottom - l.top + 1) * (l.right - l.left + 1);
  }
  if (S.heap.top != expect)
    return ::testing::AssertionFailure() << "heap top " << S.heap.top << ", buffers end at " << expect;
  return ::testing::AssertionSuccess();
}

// A Layer record without its saved cursor position, which every dialog updates.
inline std::string layer_text(const Layer& l) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d) style %d in %02x fr %02x cells %d field %d", l.top, l.left,
                l.bottom, l.right, l.style, l.inside_colour, l.frame_colour, int(l.cells), l.field);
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
    for (int i = 0; i < S.lay.layer_count; i++) s.layers.push_back(layer_text(S.lay.layers[i]));
    s.heap.assign(S.heap.cells, S.heap.cells + S.heap.top);
    s.count = S.lay.layer_count;
    s.current = S.lay.current_layer;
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
