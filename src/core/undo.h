// Undo and redo: the history of the design, one step per command of the main
// loop (and one for the typing and drawing between two commands).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/display.h"
#include "fields/design_value.h"

// What a step puts back: the design with its current Layer, the screen as it
// showed after the step, its row count and the cursor.
struct Recorded {
  Design design;
  std::vector<Cell> screen;
  int16_t rows = 25;
  int16_t cursor_row = 0, cursor_col = 0;
};

// Cells of one state told as the runs where they differ from a neighbouring
// state's, or whole when that takes less room.
struct CellPatch {
  uint32_t size = 0;           // the Cells the state has
  std::vector<uint32_t> runs;  // offset, length, offset, length, ...
  std::vector<Cell> cells;     // the runs' Cells one after another
  size_t bytes() const { return runs.size() * sizeof(uint32_t) + cells.size() * sizeof(Cell); }
};

// One state of the history kept as its differences to the state next to it
// (the one after it on the undo side, before it on the redo side). The
// tables that are the same as the neighbour's are left out.
struct StepPatch {
  std::optional<std::vector<Layer>> layers;
  int16_t current_layer = 0;
  std::optional<FieldsDesign> fields;
  CellPatch heap, screen;
  int16_t rows = 25;
  int16_t cursor_row = 0, cursor_col = 0;
  size_t bytes() const;
};

// The most steps kept, and the most bytes their differences may take; the
// oldest steps go first. A step of the largest design (every table full, the
// whole heap and a 50-row screen different) takes at most about 56 KB, so
// the byte bound keeps every one of the steps.
constexpr int kUndoSteps = 256;
constexpr size_t kUndoBytes = size_t(16) << 20;

struct History {
  bool started = false;
  Recorded now;                 // the state after the latest step
  std::vector<StepPatch> back;  // older states, the newest last
  std::vector<StepPatch> ahead; // undone states, the next one last
  size_t back_bytes = 0, ahead_bytes = 0;
};

// The undo module's state (reset_state assigns it afresh).
extern History Undo;

// Takes the design as it is now as the state of no step (start-up).
void start_history();
// Makes a step of what changed the design since the latest step. When
// nothing did (the cursor, the screen alone or the Layer being edited do not
// count), the latest step's state takes them over instead: an undo comes
// back to them.
void record_step();
// Alt-Backspace: back to the state after the step before (the typing since
// the last command being a step of its own). Beeps with nothing to undo.
void undo_step();
// Alt-R: forward again to the state an undo left; beeps with nothing to redo.
void redo_step();
// The state after the latest step, as undo and redo put it back.
const Recorded& recorded_state();
// The state of the program as a step would record it now.
Recorded current_state();
// The design of the last completed command, as the main loop's key wait has
// it: the design itself there, the state of the last step inside a command
// or a pop-up (never a half-done drag, size or block). For the emergency
// save of a program ended by a signal.
Design emergency_design();  // (main_loop.cpp)
