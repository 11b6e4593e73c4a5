// Benchmarks of the Info file and the code generator on a full design: 80
// Layers (the background, 60 fields, 19 boxes) and 14560 Cells.
#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/core.h"
#include "full_design.h"
#include "files/files.h"
#include "program/program.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace {
using bench_design::full_design;
using bench_design::LoadedProgram;

void BM_InfoEncode(benchmark::State& state) {
  const InfoDesign d = full_design();
  for (auto _ : state) benchmark::DoNotOptimize(encode_info(d));
}
BENCHMARK(BM_InfoEncode)->Unit(benchmark::kMicrosecond);

void BM_InfoDecode(benchmark::State& state) {
  const std::vector<uint8_t> file = encode_info(full_design());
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
  const InfoDesign d = full_design();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string code = dbase_code(d);
    bytes = code.size();
    benchmark::DoNotOptimize(code);
  }
  state.counters["prg_bytes"] = double(bytes);
}
BENCHMARK(BM_DbaseCode)->Unit(benchmark::kMicrosecond);

void BM_HarbourCode(benchmark::State& state) {
  const InfoDesign d = full_design();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string code = harbour_code(d, "FULL.PRG");
    bytes = code.size();
    benchmark::DoNotOptimize(code);
  }
  state.counters["prg_bytes"] = double(bytes);
}
BENCHMARK(BM_HarbourCode)->Unit(benchmark::kMicrosecond);

// "dBASE CODE" as the command writes it in each style (0 dBASE III, 1
// Harbour / Clipper): the screen absorbed into the Layers, then the program.
void BM_ProgramCommand(benchmark::State& state) {
  LoadedProgram p;
  const CodeStyle style = state.range(0) ? CodeStyle::kHarbour : CodeStyle::kDbase;
  for (auto _ : state) benchmark::DoNotOptimize(program_of_design(style, "FULL.PRG"));
}
BENCHMARK(BM_ProgramCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
