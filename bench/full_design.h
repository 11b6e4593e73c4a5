// A full design for the benchmarks: 80 Layers (the background, 60 fields,
// 19 boxes) and 14560 Cells, and the program with it loaded.
#pragma once
#include <stdexcept>
#include <vector>

#include "core/core.h"
#include "files/design_builder.h"
#include "files/files.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace bench_design {

// The full design (files/design_builder.h), checked to be full.
inline InfoDesign full_design() {
  InfoDesign d = ::full_design();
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
