// The Info file loader, through the file-name prompt as Alt-G and Alt-O
// reach it. The first byte picks loading or overlaying, the screen and the
// design the file meets (empty, nested boxes, fields, nearly full); the rest
// is the file. Whatever the bytes, the design keeps its rules, and it is
// either exactly as before (its Info bytes and the screen) or the file's
// design, which saves and loads back again.
#include <vector>

#include "core/core.h"
#include "files/files.h"
#include "fuzz.h"

FUZZ_TARGET(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int overlay = data[0] & 1;
  const fuzz::Screen& screen = fuzz::kLoadScreens[(data[0] >> 1) % 3];
  const auto base = fuzz::Base((data[0] >> 3) % int(fuzz::Base::kCount));
  const uint8_t* file = data + 1;
  const size_t file_size = size - 1;
  fuzz::write_file("F.INF", file, file_size);

  fuzz::Program p(screen.adapter, screen.rows);
  const fuzz::DesignRecord before = fuzz::start_on(p, base, screen.rows);

  fuzz::pick(p, "F.INF", 3);
  FUZZ_CHECK(p.run([overlay] { load_info_file(overlay); }));
  FUZZ_CHECK(Display.video.cursor_depth == 0);
  fuzz::check_design_rules();
  if (fuzz::DesignRecord::take() == before) return 0;

  // A changed design is the file's: a file the reader refuses changes nothing.
  const InfoReadResult read = decode_info(file, file_size);
  FUZZ_CHECK(read.status == InfoStatus::kOk);
  FUZZ_CHECK(Display.lay.layer_count == (overlay ? before.layers : 0) + int(read.design.layers.size()));
  FUZZ_CHECK(Fields.field_count == (overlay ? before.fields : 0) + int(read.design.fields.size()));

  // As the main loop does after every command: a design past the heap limit
  // (its background grown to a taller screen) loses its newest boxes.
  p.keys("<Space>");
  FUZZ_CHECK(p.run([] { check_heap_limit(); }));
  FUZZ_CHECK(Display.heap.top < kHeapLimit);
  fuzz::check_design_rules();

  // What was loaded is a design like any other: it saves, and the saved
  // file loads back to a design that keeps the rules.
  const std::vector<uint8_t> saved = info_file_bytes();
  FUZZ_CHECK(decode_info(saved.data(), saved.size()).status == InfoStatus::kOk);
  p.keys("<Space><Space><Space>");
  int loaded = -1;
  FUZZ_CHECK(p.run([&] { loaded = load_info_bytes(saved.data(), saved.size(), 0); }));
  FUZZ_CHECK(loaded == 1);
  fuzz::check_design_rules();
  return 0;
}
