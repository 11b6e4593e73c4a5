// Undo and redo on a full design (80 Layers, 60 fields, 14560 Cells).
#include <benchmark/benchmark.h>

#include "core/undo.h"
#include "full_design.h"

namespace {
using bench_design::LoadedProgram;

// Each iteration is an undo and a redo; the bytes the history holds once
// the step is undone (its redo side then holds the step's newer state).
void report(benchmark::State& state) {
  state.SetItemsProcessed(2 * state.iterations());
  undo_step();
  state.counters["history_bytes"] = double(Undo.back_bytes + Undo.ahead_bytes);
}

// The step undone is the load that put the full design in place of an
// empty one: each undo and redo puts every table and the screen back.
void BM_UndoRedoOfLoadingTheFullDesign(benchmark::State& state) {
  LoadedProgram p;
  empty_design();
  start_history();
  load_info_bytes(p.file.data(), p.file.size(), 0);
  record_step();
  for (auto _ : state) {
    undo_step();
    redo_step();
  }
  report(state);
}
BENCHMARK(BM_UndoRedoOfLoadingTheFullDesign)->Unit(benchmark::kMicrosecond);

// One character typed on the full design, undone and redone.
void BM_UndoRedoOfACharacterOnTheFullDesign(benchmark::State& state) {
  LoadedProgram p;
  start_history();
  set_cursor_vars(24, 79);
  put_char('x', design_pen());
  record_step();
  for (auto _ : state) {
    undo_step();
    redo_step();
  }
  report(state);
}
BENCHMARK(BM_UndoRedoOfACharacterOnTheFullDesign)->Unit(benchmark::kMicrosecond);

// What every command costs the history when it changes nothing.
void BM_RecordingACommandThatChangesNothing(benchmark::State& state) {
  LoadedProgram p;
  start_history();
  for (auto _ : state) record_step();
}
BENCHMARK(BM_RecordingACommandThatChangesNothing)->Unit(benchmark::kMicrosecond);
}  // namespace
