// The help file loader: any bytes named solkaver.hlp are read (the first
// 6880, zeros after a shorter file) and shown by F1, and closing the help
// gives back the screen as it was.
#include <algorithm>
#include <cstring>

#include "fuzz.h"

namespace {
constexpr fuzz::Screen kScreens[] = {
    {pc::Adapter::VGA, 25}, {pc::Adapter::VGA, 50}, {pc::Adapter::EGA, 43}, {pc::Adapter::CGA, 25}, {pc::Adapter::Mono, 25},
};
}  // namespace

FUZZ_TARGET(const uint8_t* data, size_t size) {
  fuzz::write_file("solkaver.hlp", data, size);
  const fuzz::Screen& screen = kScreens[size % (sizeof kScreens / sizeof kScreens[0])];
  fuzz::Program p(screen.adapter, screen.rows);
  FUZZ_CHECK(p.run([] { load_help(); }));
  FUZZ_CHECK(Help.available == 1);
  const size_t n = std::min(size, size_t(kHelpBytes));
  FUZZ_CHECK(std::memcmp(Help.image, data, n) == 0);
  FUZZ_CHECK(std::all_of(Help.image + n, Help.image + kHelpBytes, [](uint8_t b) { return b == 0; }));

  const pc::Machine& m = pc::machine();
  static uint8_t before[pc::kVideoBytes];
  const uint8_t* shown = m.mode == 7 ? m.mono_mem : m.colour_mem;
  std::memcpy(before, shown, sizeof before);
  const int row = m.cursor_row, col = m.cursor_col;
  p.keys("x");
  FUZZ_CHECK(p.run([] { show_help(); }));
  FUZZ_CHECK(std::memcmp(before, shown, sizeof before) == 0);
  FUZZ_CHECK(m.cursor_row == row && m.cursor_col == col);
  FUZZ_CHECK(Help.available == 1);
  FUZZ_CHECK(p.hl.beeps() == 0);
  return 0;
}
