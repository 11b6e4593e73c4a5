// The Info file loader, through the file-name prompt as Alt-G and Alt-O
// reach it: the first byte picks loading or overlaying and the screen, the
// rest is the file. Whatever the bytes, the design keeps its rules, and it
// is either exactly as before or the file's design, which saves and loads
// back again.
#include <cstring>
#include <vector>

#include "files/files.h"
#include "fuzz.h"

FUZZ_TARGET(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int overlay = data[0] & 1;
  const fuzz::Screen& screen = fuzz::kLoadScreens[(data[0] / 2) % 3];
  fuzz::write_file("F.INF", data + 1, size - 1);

  fuzz::Program p(screen.adapter, screen.rows);
  p.keys("<Space>");  // the message of the missing help file
  FUZZ_CHECK(p.run([] { startup(); }));
  write_string_at(3, 3, "before the load", 0x1E);
  absorb_rect(Rect{3, 3, 3, 20});
  static uint8_t before[pc::kVideoBytes];
  std::memcpy(before, fuzz::shown(), sizeof before);
  const int16_t layers_before = Display.lay.layer_count;
  const int16_t fields_before = Fields.field_count;
  const int32_t heap_before = Display.heap.top;

  // The list holds "new name/wc" and the file alone: Down Enter picks it;
  // Space goes on past a version question and answers a message.
  std::snprintf(Files.prompt.current_name, sizeof Files.prompt.current_name, "F.INF");
  p.keys("<Down><Enter><Space><Space><Space>");
  FUZZ_CHECK(p.run([overlay] { load_info_file(overlay); }));
  FUZZ_CHECK(Display.video.cursor_depth == 0);
  const std::string faults = design_faults();
  if (!faults.empty()) {
    std::fprintf(stderr, "design faults: %s\n", faults.c_str());
    FUZZ_CHECK(faults.empty());
  }
  const bool unchanged = std::memcmp(before, fuzz::shown(), sizeof before) == 0 && Display.lay.layer_count == layers_before &&
                         Fields.field_count == fields_before && Display.heap.top == heap_before;
  if (unchanged) return 0;

  // What was loaded is a design like any other: it saves, and the saved
  // file loads back to a design that keeps the rules.
  const std::vector<uint8_t> saved = info_file_bytes();
  FUZZ_CHECK(decode_info(saved.data(), saved.size()).status == InfoStatus::kOk);
  p.keys("<Space><Space><Space>");
  int loaded = -1;
  FUZZ_CHECK(p.run([&] { loaded = load_info_bytes(saved.data(), saved.size(), 0); }));
  FUZZ_CHECK(loaded == 1);
  FUZZ_CHECK(design_faults().empty());
  return 0;
}
