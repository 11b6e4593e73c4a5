// Benchmarks of the Info file and the code generator on a full design: 80
// Layers (the background, 60 fields, 19 boxes) and 14560 Cells.
#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/core.h"
#include "files/design_builder.h"
#include "files/files.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace {

InfoDesign check_full(InfoDesign d) {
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
    file = encode_info(check_full(infotest::full_design()));
    if (!load_info_bytes(file.data(), file.size(), 0)) throw std::runtime_error("the full design does not load");
  }
  ~LoadedProgram() { pc::set_backend(nullptr); }
};

void BM_InfoEncode(benchmark::State& state) {
  const InfoDesign d = check_full(infotest::full_design());
  for (auto _ : state) benchmark::DoNotOptimize(encode_info(d));
}
BENCHMARK(BM_InfoEncode)->Unit(benchmark::kMicrosecond);

void BM_InfoDecode(benchmark::State& state) {
  const std::vector<uint8_t> file = encode_info(check_full(infotest::full_design()));
  for (auto _ : state) benchmark::DoNotOptimize(decode_info(file.data(), file.size()));
}
BENCHMARK(BM_InfoDecode)->Unit(benchmark::kMicrosecond);

// Saving as the command does: the screen absorbed into the Layers, then the bytes.
void BM_InfoSave(benchmark::State& state) {
  LoadedProgram p;
  for (auto _ : state) benchmark::DoNotOptimize(info_file_bytes());
}
BENCHMARK(BM_InfoSave)->Unit(benchmark::kMicrosecond);

// Loading as the command does: checked, installed in place of the design, repainted.
void BM_InfoLoad(benchmark::State& state) {
  LoadedProgram p;
  for (auto _ : state) benchmark::DoNotOptimize(load_info_bytes(p.file.data(), p.file.size(), 0));
}
BENCHMARK(BM_InfoLoad)->Unit(benchmark::kMicrosecond);

void BM_DbaseCode(benchmark::State& state) {
  const InfoDesign d = check_full(infotest::full_design());
  size_t bytes = 0;
  for (auto _ : state) {
    std::string code = dbase_code(d);
    bytes = code.size();
    benchmark::DoNotOptimize(code);
  }
  state.counters["prg_bytes"] = double(bytes);
}
BENCHMARK(BM_DbaseCode)->Unit(benchmark::kMicrosecond);

}  // namespace
