// The Clipper MEM file loader: the first byte picks the screen, the rest is
// the file. Whatever the bytes, the load either gives one background Layer
// holding the first screen variable of the file, in a design that keeps its
// rules, or leaves the design exactly as it was.
#include <algorithm>
#include <cstring>

#include "files/files.h"
#include "files/screens.h"
#include "fuzz.h"

FUZZ_TARGET(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::Screen& screen = fuzz::kLoadScreens[data[0] % 3];
  const uint8_t* file = data + 1;
  const size_t file_size = size - 1;
  fuzz::write_file("F.MEM", file, file_size);

  fuzz::Program p(screen.adapter, screen.rows);
  p.keys("<Space>");  // the message of the missing help file
  FUZZ_CHECK(p.run([] { startup(); }));
  write_string_at(3, 3, "before the load", 0x1E);
  absorb_rect(Rect{3, 3, 3, 20});
  static uint8_t before[pc::kVideoBytes];
  std::memcpy(before, fuzz::shown(), sizeof before);
  const int16_t layers_before = Display.lay.layer_count;

  std::snprintf(Files.prompt.current_name, sizeof Files.prompt.current_name, "%s", "F.MEM");
  p.keys("<Down><Enter><Space>");
  FUZZ_CHECK(p.run(load_clipper_mem_file));
  FUZZ_CHECK(design_faults().empty());

  const auto variable = clipper_mem_screen(file, file_size);
  if (!variable) {
    FUZZ_CHECK(std::memcmp(before, fuzz::shown(), sizeof before) == 0);
    FUZZ_CHECK(Display.lay.layer_count == layers_before);
    return 0;
  }
  FUZZ_CHECK(Display.lay.layer_count == 1);
  const size_t n = std::min(variable->size(), size_t(Display.video.rows * Display.video.cols * 2));
  FUZZ_CHECK(std::memcmp(fuzz::shown(), variable->data(), n) == 0);
  return 0;
}
