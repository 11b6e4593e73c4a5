// The rules a design keeps between commands, checked after every command of
// the main loop in debug builds, and the part of them that holds at every
// key wait.
#include <sstream>

#include "boxes/boxes.h"
#include "core/core.h"
#include "fields/design_value.h"
#include "fields/fields.h"
#include "platform/pc.h"

namespace {
// The counts the captured value cannot show (it keeps what lies in range).
bool counts_in_range(std::ostringstream& why) {
  const int count = Display.lay.layer_count;
  if (count < 1 || count > kMaxLayers) {
    why << "layer count " << count;
    return false;
  }
  if (Fields.field_count < 0 || Fields.field_count > kMaxFields) {
    why << "field count " << Fields.field_count << "; ";
    return false;
  }
  return true;
}
}  // namespace

std::string design_faults() {
  std::ostringstream why;
  if (!counts_in_range(why)) return why.str();
  if (heap_writes_outside() != 0) why << "save heap written outside its Cells " << heap_writes_outside() << " times; ";
  why << design_table_faults(capture_design(), Display.video.rows, true);
  const LayerState& lay = Display.lay;
  // Pop-ups and stacks that belong to a command only while it runs.
  for (int k = 0; k < Display.heap.frame_count && k < kMaxFrames; k++)
    if (Display.heap.frames[k].end <= Display.heap.top) {
      why << "a pop-up is still open; ";
      break;
    }
  if (lay.context_depth != 0) why << "layer context depth " << lay.context_depth << "; ";
  if (Display.video.cursor_depth != 0) why << "cursor stack depth " << Display.video.cursor_depth << "; ";
  if (Ui.line.value_count != 0) why << "value stack depth " << Ui.line.value_count << "; ";
  return why.str();
}

std::string design_faults_at_key_wait() {
  std::ostringstream why;
  if (!counts_in_range(why)) return why.str();
  if (heap_writes_outside() != 0) why << "save heap written outside its Cells " << heap_writes_outside() << " times; ";
  why << design_table_faults(capture_design(), Display.video.rows, false);
  return why.str();
}

void check_design([[maybe_unused]] uint16_t key) {
#ifndef NDEBUG
  if (!Core.check_design) return;
  std::string faults = design_faults();
  if (faults.empty()) return;
  throw DesignFault((key ? "after key " + std::to_string(key) + ": " : std::string()) + faults);
#endif
}
