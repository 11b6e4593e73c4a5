// The PRG reader and FILE LOAD "Program (PRG) File": the first byte picks
// the screen and the design the program replaces; the rest is the program.
// Whatever the bytes, the reader either refuses (and the load leaves the
// design and the screen exactly as they were) or gives a design within the
// tables that the Info file keeps and the load installs with its rules kept.
#include "files/files.h"
#include "fuzz.h"
#include "program/prg_reader.h"
#include "program/program.h"

FUZZ_TARGET(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::Screen& screen = fuzz::kLoadScreens[data[0] % 3];
  const auto base = fuzz::Base((data[0] / 3) % int(fuzz::Base::kCount));
  const uint8_t* file = data + 1;
  const size_t file_size = size - 1;

  PrgOptions options;
  options.rows = screen.rows;
  options.all = data[0] & 0x80;
  const PrgRead read = read_prg(file, file_size, options);
  if (read) {
    const InfoDesign& d = read.design;
    FUZZ_CHECK(!d.layers.empty() && d.layers.size() <= size_t(kMaxLayers));
    FUZZ_CHECK(d.fields.size() <= size_t(kInfoMaxFields));
    FUZZ_CHECK(d.cells.size() <= size_t(kHeapLimit));
    FUZZ_CHECK(read.rows == 25 || read.rows == 43 || read.rows == 50);
    const std::vector<uint8_t> bytes = encode_info(d);
    const InfoReadResult back = decode_info(bytes.data(), bytes.size());
    if (back.status != InfoStatus::kOk) std::fprintf(stderr, "%s\n", back.why.c_str());
    FUZZ_CHECK(back.status == InfoStatus::kOk);
  }
  for (const PrgNote& n : read.notes) FUZZ_CHECK(n.line >= 1 && !n.why.empty());

  if (options.all) return 0;  // the menu reads up to the first READ
  fuzz::write_file("F.PRG", file, file_size);
  fuzz::Program p(screen.adapter, screen.rows);
  const fuzz::DesignRecord before = fuzz::start_on(p, base, screen.rows);
  fuzz::pick(p, "F.PRG", 1);
  FUZZ_CHECK(p.run(load_program_file));
  fuzz::check_design_rules();
  if (!read) {
    FUZZ_CHECK(fuzz::DesignRecord::take() == before);
    return 0;
  }
  FUZZ_CHECK(Display.lay.layer_count == int(read.design.layers.size()));
  FUZZ_CHECK(Fields.field_count == int(read.design.fields.size()));
  return 0;
}
