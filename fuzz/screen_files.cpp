// The screen-file loaders (flat and KPX images, text, FoxBASE memory files):
// the first byte picks the format, the screen and the design the file
// replaces; the rest is the file. Whatever the bytes, a load gives one
// background Layer holding the picture in a design that keeps its rules, or
// (a KPX file without its mark) leaves the design and the screen exactly as
// they were.
#include <algorithm>
#include <cstring>

#include "files/files.h"
#include "files/screens.h"
#include "fuzz.h"

namespace {
struct Format {
  const char* file;
  void (*load)();
};
constexpr Format kFormats[] = {
    {"F.IMG", load_image}, {"F.KPX", load_kpx_image}, {"F.TXT", load_text}, {"F.MEM", load_mem_file}};
}  // namespace

FUZZ_TARGET(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Format& format = kFormats[data[0] % 4];
  const fuzz::Screen& screen = fuzz::kLoadScreens[(data[0] / 4) % 3];
  const auto base = fuzz::Base((data[0] / 12) % int(fuzz::Base::kCount));
  const uint8_t* file = data + 1;
  const size_t file_size = size - 1;
  fuzz::write_file(format.file, file, file_size);

  fuzz::Program p(screen.adapter, screen.rows);
  const fuzz::DesignRecord before = fuzz::start_on(p, base, screen.rows);

  fuzz::pick(p, format.file, 1);
  FUZZ_CHECK(p.run(format.load));
  fuzz::check_design_rules();

  const bool refused = format.load == load_kpx_image && (file_size == 0 || file[0] != 0xFE);
  if (refused) {
    FUZZ_CHECK(fuzz::DesignRecord::take() == before);
    return 0;
  }
  FUZZ_CHECK(Display.lay.layer_count == 1);
  FUZZ_CHECK(Fields.field_count == 0);
  FUZZ_CHECK(Display.heap.top == Display.video.rows * Display.video.cols);
  // Images and memory files put their bytes straight onto the screen.
  size_t skip = format.load == load_mem_file ? 32 : format.load == load_kpx_image ? 10 : 0;
  if (format.load != load_text && file_size > skip) {
    const size_t n = std::min(file_size - skip, size_t(Display.video.rows * Display.video.cols * 2)) & ~size_t(1);
    FUZZ_CHECK(std::memcmp(fuzz::shown(), file + skip, n) == 0);
  }
  return 0;
}
