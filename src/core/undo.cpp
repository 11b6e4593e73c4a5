// The history of the design: each state kept as its differences to its
// neighbour, so that a step costs what it changed.
#include "core/undo.h"

#include <algorithm>

#include "core/core.h"

History Undo;

namespace {

// Differing Cells closer than this are kept as one run: a run's header
// costs as much as four Cells.
constexpr size_t kJoinGap = 4;

CellPatch cell_patch(const std::vector<Cell>& target, const std::vector<Cell>& from) {
  CellPatch p;
  p.size = uint32_t(target.size());
  const size_t n = target.size();
  auto differs = [&](size_t i) { return i >= from.size() || target[i] != from[i]; };
  for (size_t i = 0; i < n;) {
    if (!differs(i)) {
      i++;
      continue;
    }
    size_t last = i;
    for (size_t j = i + 1; j < n && j - last < kJoinGap; j++)
      if (differs(j)) last = j;
    p.runs.push_back(uint32_t(i));
    p.runs.push_back(uint32_t(last + 1 - i));
    p.cells.insert(p.cells.end(), target.begin() + long(i), target.begin() + long(last) + 1);
    i = last + 1;
  }
  if (p.bytes() > n * sizeof(Cell) + 2 * sizeof(uint32_t)) {
    p.runs = {0, uint32_t(n)};
    p.cells = target;
  }
  return p;
}

std::vector<Cell> patched(const CellPatch& p, const std::vector<Cell>& from) {
  std::vector<Cell> out(from.begin(), from.begin() + long(std::min<size_t>(p.size, from.size())));
  out.resize(p.size);
  size_t k = 0;
  for (size_t r = 0; r + 1 < p.runs.size(); r += 2) {
    const size_t at = p.runs[r], len = p.runs[r + 1];
    if (at + len > out.size() || k + len > p.cells.size()) break;
    std::copy(p.cells.begin() + long(k), p.cells.begin() + long(k + len), out.begin() + long(at));
    k += len;
  }
  return out;
}

StepPatch step_patch(const Recorded& target, const Recorded& from) {
  StepPatch p;
  if (target.design.display.layers != from.design.display.layers) p.layers = target.design.display.layers;
  p.current_layer = target.design.display.current_layer;
  if (!(target.design.fields == from.design.fields)) p.fields = target.design.fields;
  p.heap = cell_patch(target.design.display.cells, from.design.display.cells);
  p.screen = cell_patch(target.screen, from.screen);
  p.rows = target.rows;
  p.cursor_row = target.cursor_row;
  p.cursor_col = target.cursor_col;
  return p;
}

Recorded patched(const StepPatch& p, const Recorded& from) {
  Recorded r;
  r.design.display.layers = p.layers ? *p.layers : from.design.display.layers;
  r.design.display.current_layer = p.current_layer;
  r.design.display.cells = patched(p.heap, from.design.display.cells);
  r.design.fields = p.fields ? *p.fields : from.design.fields;
  r.screen = patched(p.screen, from.screen);
  r.rows = p.rows;
  r.cursor_row = p.cursor_row;
  r.cursor_col = p.cursor_col;
  return r;
}

// The design as a step sees it: the Layers' remembered cursors and which
// Layer is being edited change with moving about, not with the design.
bool same_design(const Recorded& a, const Recorded& b) {
  const auto& la = a.design.display.layers;
  const auto& lb = b.design.display.layers;
  auto same_layer = [](Layer x, Layer y) {
    x.saved_row = y.saved_row;
    x.saved_col = y.saved_col;
    return x == y;
  };
  return a.rows == b.rows && std::equal(la.begin(), la.end(), lb.begin(), lb.end(), same_layer) &&
         a.design.display.cells == b.design.display.cells && a.design.fields == b.design.fields;
}

void push(std::vector<StepPatch>& side, size_t& bytes, StepPatch p) {
  bytes += p.bytes();
  side.push_back(std::move(p));
}

StepPatch pop(std::vector<StepPatch>& side, size_t& bytes) {
  StepPatch p = std::move(side.back());
  side.pop_back();
  bytes -= p.bytes();
  return p;
}

// The oldest steps go when there are too many or they take too much room.
void trim() {
  History& h = Undo;
  size_t drop = 0;
  size_t bytes = h.back_bytes;
  while (drop < h.back.size() && (h.back.size() - drop > size_t(kUndoSteps) || bytes > kUndoBytes))
    bytes -= h.back[drop++].bytes();
  h.back.erase(h.back.begin(), h.back.begin() + long(drop));
  h.back_bytes = bytes;
}

bool same_state(const Recorded& a, const Recorded& b) {
  return a.design == b.design && a.screen == b.screen && a.rows == b.rows && a.cursor_row == b.cursor_row &&
         a.cursor_col == b.cursor_col;
}

// A command that changed nothing of the design may have moved the cursor,
// entered a box or changed the screen: the recorded state follows, so that
// an undo comes back to the place where the undone command was given. The
// neighbours' differences are taken again against it.
void follow(Recorded live) {
  History& h = Undo;
  if (same_state(live, h.now)) return;
  for (auto [side, bytes] : {std::pair{&h.back, &h.back_bytes}, std::pair{&h.ahead, &h.ahead_bytes}}) {
    if (side->empty()) continue;
    const Recorded next = patched(pop(*side, *bytes), h.now);
    push(*side, *bytes, step_patch(next, live));
  }
  h.now = std::move(live);
}

// Puts a state back; false when the screen could not get its rows back (the
// other monitor, switched to since, has 25 rows only): the design is put
// back all the same and shown on the rows there are.
bool put_back(const Recorded& r) {
  const bool rows = set_screen_rows(r.rows);
  install_fields(r.design.fields);
  install_layers(r.design.display);
  if (rows) show_screen(r.screen);
  else repaint_rect(screen_rect());
  if (!move_cursor(r.cursor_row, r.cursor_col)) move_cursor(0, 0);
  cursor_normal();
  return rows;
}

// Moves one state from `from` to `to`: the state it tells becomes the
// recorded one and is put back.
void travel(std::vector<StepPatch>& from, size_t& from_bytes, std::vector<StepPatch>& to, size_t& to_bytes) {
  History& h = Undo;
  Recorded next = patched(pop(from, from_bytes), h.now);
  push(to, to_bytes, step_patch(h.now, next));
  h.now = std::move(next);
  // What could not be put back is what the state is now.
  if (!put_back(h.now)) follow(current_state());
}
}  // namespace

size_t StepPatch::bytes() const {
  size_t n = sizeof(StepPatch) + heap.bytes() + screen.bytes();
  if (layers) n += layers->size() * sizeof(Layer);
  if (fields)
    n += fields->defs.size() * sizeof(FieldDef) + fields->pool.size() + fields->handles.size() * sizeof(int16_t) +
         fields->owners.size() * sizeof(int32_t);
  return n;
}

Recorded current_state() {
  Recorded r;
  r.design = capture_design();
  // The status line is the screen's, not the design's: an undo that put it
  // back would have it taken into the design once the line is switched off.
  r.screen = design_screen_cells();
  r.rows = Display.video.rows;
  r.cursor_row = Display.video.cursor_row;
  r.cursor_col = Display.video.cursor_col;
  return r;
}

const Recorded& recorded_state() { return Undo.now; }

void start_history() {
  History& h = Undo;
  h = History{};
  h.now = current_state();
  h.started = true;
}

void record_step() {
  History& h = Undo;
  if (!h.started) {
    start_history();
    return;
  }
  Recorded live = current_state();
  if (same_design(live, h.now)) {
    follow(std::move(live));
    return;
  }
  push(h.back, h.back_bytes, step_patch(h.now, live));
  h.now = std::move(live);
  h.ahead.clear();
  h.ahead_bytes = 0;
  trim();
}

void undo_step() {
  record_step();
  History& h = Undo;
  if (h.back.empty()) {
    beep();
    return;
  }
  travel(h.back, h.back_bytes, h.ahead, h.ahead_bytes);
}

void redo_step() {
  record_step();
  History& h = Undo;
  if (h.ahead.empty()) {
    beep();
    return;
  }
  travel(h.ahead, h.ahead_bytes, h.back, h.back_bytes);
}
