// A full design for the benchmarks: 80 Layers (the background, 60 fields,
// 19 boxes) and 14560 Cells, and the program with it loaded.
#pragma once
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "core/core.h"
#include "files/files.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace bench_design {

inline void add_layer(InfoDesign& d, int top, int left, int bottom, int right, int style, uint8_t colour) {
  Layer l;
  l.rect.top = int16_t(top);
  l.rect.left = int16_t(left);
  l.rect.bottom = int16_t(bottom);
  l.rect.right = int16_t(right);
  l.style = uint8_t(style);
  l.inside_colour = l.frame_colour = colour;
  l.saved_row = int16_t(top);
  l.saved_col = int16_t(left);
  l.cells = int32_t(d.cells.size());
  const int n = (bottom - top + 1) * (right - left + 1);
  // Words of text in changing colours, so that the generator writes many runs.
  for (int i = 0; i < n; i++) {
    const uint8_t ch = i % 7 == 6 ? ' ' : uint8_t('A' + i % 26);
    const uint8_t attr = i % 23 < 17 ? colour : uint8_t(colour ^ 0x0E);
    d.cells.push_back(Cell(attr << 8 | ch));
  }
  d.layers.push_back(l);
}

inline InfoDesign full_design() {
  InfoDesign d;
  add_layer(d, 0, 0, 24, 79, 4, 0x07);
  for (int k = 0; k < 60; k++) {
    const int row = k / 8, col = (k % 8) * 10;
    add_layer(d, row, col, row, col + 9, 4, 0x70);
    InfoField f;
    std::snprintf(f.name, sizeof f.name, "FIELD%02d", k);
    f.length = 10;
    f.row = int16_t(row);
    f.column = int16_t(col);
    f.colour = 0x70;
    f.say_get = k % 2 ? 'S' : 'G';
    // Texts that the 1000 bytes of string storage hold.
    if (k % 2) f.picture.emplace(10, 'X');
    if (k % 4 == 0) f.valid.emplace("!EMPTY(F)");
    if (k % 3 == 0) f.range_low.emplace("1"), f.range_high.emplace("99");
    d.layers.back().field = int16_t(d.fields.size());
    d.fields.push_back(f);
  }
  // 18 boxes of 21 x 30 and one of 20 x 31: 11960 Cells.
  for (int b = 0; b < 18; b++) add_layer(d, 2 + b % 4, 2 + b * 2, 22 + b % 4, 31 + b * 2, b % 5, uint8_t(0x17 + b));
  add_layer(d, 25, 40, 44, 70, 1, 0x1F);
  if (d.layers.size() != 80 || d.cells.size() != 14560) throw std::runtime_error("not a full design");
  return d;
}

// The program on the headless backend, started, with the full design loaded.
struct LoadedProgram {
  headless::Headless hl;
  std::vector<uint8_t> file;
  LoadedProgram() {
    pc::power_on(pc::Adapter::VGA, 25);
    pc::set_backend(&hl);
    dos::set_working_dir(SOLKAVER_BUILD_DIR);
    reset_state();
    try {
      startup();
    } catch (const headless::KeysExhausted&) {
    }
    file = encode_info(full_design());
    if (!load_info_bytes(file.data(), file.size(), 0)) throw std::runtime_error("the full design does not load");
  }
  ~LoadedProgram() { pc::set_backend(nullptr); }
};

}  // namespace bench_design
