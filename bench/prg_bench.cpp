// The PRG reader on a program of 2,000 lines: legacy screens of both
// dialects one after another (boxes, texts, computed coordinates, GETs,
// control flow), read whole (--all) and up to the first READ; and the
// Harbour / Clipper program of a full design read back.
#include <benchmark/benchmark.h>

#include <string>

#include "full_design.h"
#include "program/prg_reader.h"
#include "program/program.h"

namespace {
int lines_of(const std::string& s) {
  // Counts line ends, so text after the last newline would not count as a line.
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// Screens of about 50 lines each, 2,000 lines in all.
std::string long_program() {
  std::string p = "#include \"box.ch\"\r\n#define TOP 2\r\n";
  // The size is checked only between screens, so the text ends with a whole one. Each screen adds
  // 55 lines to the 2 directives above: 36 screens give 1982 lines, and the 37th brings the total
  // to 2037.
  for (int screen = 0; lines_of(p) < 2000; screen++) {
    const std::string n = std::to_string(screen);
    p += "PROCEDURE SCREEN" + n + "()\r\n";
    // The column cycles through 2 to 11, so the box's right side, nLeft + 60, reaches at most 71
    // and stays on an 80-column screen.
    p += "   LOCAL nLeft := " + std::to_string(2 + screen % 10) + "\r\n";
    p += "   PRIVATE cName := Space(20), nQty := 0, dDue := CToD(\"\"), lOk := .F.\r\n";
    p += "   SET COLOR TO W+/B,GR+/R\r\n   CLEAR SCREEN\r\n";
    p += "   @ 0, 0 SAY PadC(\"Screen " + n + "\", 80) COLOR \"N/W\"\r\n";
    p += "   @ TOP, nLeft CLEAR TO TOP + 18, nLeft + 60\r\n";
    p += "   @ TOP, nLeft, TOP + 18, nLeft + 60 BOX B_DOUBLE\r\n";
    for (int row = 0; row < 14; row++) {
      const std::string r = std::to_string(row);
      p += "   @ TOP + " + std::to_string(row + 2) + ", nLeft + 2 SAY \"Label " + r + "\" + Replicate(\".\", 5)\r\n";
      // Even rows add one plain GET line, odd rows a GET inside an IF block of three lines. With
      // their labels, the 14 rows make 7 * 2 + 7 * 4 = 42 lines.
      if (row % 2 == 0) p += "   @ TOP + " + std::to_string(row + 2) + ", nLeft + 20 GET cName PICTURE \"@!\"\r\n";
      else p += "   IF nQty > " + r + "\r\n      @ TOP + " + std::to_string(row + 2) + ", nLeft + 20 GET nQty PICTURE \"9999\" RANGE 0, 9999\r\n   ENDIF\r\n";
    }
    p += "   DispBox(21, 1, 23, 78, B_SINGLE, \"W/N\")\r\n   hb_DispOutAt(22, 2, \"F10 saves\", \"GR+/N\")\r\n";
    p += "   READ\r\n   RETURN\r\n\r\n";
  }
  return p;
}

void read_bench(benchmark::State& state, bool all) {
  // Built before the timed loop, so that only the reading is measured.
  const std::string p = long_program();
  PrgOptions o;
  o.all = all;
  // DoNotOptimize keeps the compiler from dropping a read whose result nothing uses.
  for (auto _ : state) benchmark::DoNotOptimize(read_prg(reinterpret_cast<const uint8_t*>(p.data()), p.size(), o));
  state.counters["lines"] = lines_of(p);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size()));
}

void BM_PrgRead2000LinesWhole(benchmark::State& state) { read_bench(state, true); }
BENCHMARK(BM_PrgRead2000LinesWhole)->Unit(benchmark::kMillisecond);

void BM_PrgRead2000LinesToFirstRead(benchmark::State& state) { read_bench(state, false); }
BENCHMARK(BM_PrgRead2000LinesToFirstRead)->Unit(benchmark::kMicrosecond);

void BM_PrgReadFullDesignProgram(benchmark::State& state) {
  // The generator runs once, outside the timing; full_design throws if the design has the wrong
  // number of Layers or Cells.
  const std::string p = harbour_code(bench_design::full_design(), "FULL.PRG");
  for (auto _ : state) benchmark::DoNotOptimize(read_prg(reinterpret_cast<const uint8_t*>(p.data()), p.size(), PrgOptions{}));
  state.counters["lines"] = lines_of(p);
}
BENCHMARK(BM_PrgReadFullDesignProgram)->Unit(benchmark::kMicrosecond);
}  // namespace
