// The Clipper MEM file loader: the first byte picks the screen and the design
// the file replaces, the rest is the file. Whatever the bytes, the load
// either gives one background Layer holding the first screen variable of the
// file, in a design that keeps its rules, or leaves the design (its Info
// bytes) and the screen exactly as they were.
#include <algorithm>
#include <cstring>

#include "files/files.h"
#include "files/screens.h"
#include "fuzz.h"

FUZZ_TARGET(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::Screen& screen = fuzz::kLoadScreens[data[0] % 3];
  const auto base = fuzz::Base((data[0] / 3) % int(fuzz::Base::kCount));
  const uint8_t* file = data + 1;
  const size_t file_size = size - 1;
  fuzz::write_file("F.MEM", file, file_size);

  fuzz::Program p(screen.adapter, screen.rows);
  const fuzz::DesignRecord before = fuzz::start_on(p, base, screen.rows);

  fuzz::pick(p, "F.MEM", 1);
  FUZZ_CHECK(p.run(load_clipper_mem_file));
  fuzz::check_design_rules();

  const auto variable = clipper_mem_screen(file, file_size);
  if (!variable) {
    FUZZ_CHECK(fuzz::DesignRecord::take() == before);
    return 0;
  }
  FUZZ_CHECK(Display.lay.layer_count == 1);
  const size_t n = std::min(variable->size(), size_t(Display.video.rows * Display.video.cols * 2));
  FUZZ_CHECK(std::memcmp(fuzz::shown(), variable->data(), n) == 0);
  return 0;
}
