// The mouse in the editor: a click places the cursor (entering the box it
// falls in as Grey + would, or leaving to the background as Grey - would);
// a drag moves the box whose border it starts on (F3), sizes the box whose
// bottom-right corner it starts on (F4), moves the field it starts on, or
// marks a block from where it starts (F6); the wheel moves the cursor by rows.
#include <algorithm>
#include <span>

#include "core/core.h"
#include "display/hit.h"
#include "display/keys.h"

namespace {
Hit hit_of(int row, int col) {
  return hit_at(std::span<const Layer>(Display.lay.layers, size_t(Display.lay.layer_count)), row, col);
}

void place_cursor(int row, int col) {
  const VideoState& v = Display.video;
  move_in_window(std::clamp<int>(row, v.win_top, v.win_bottom), std::clamp<int>(col, v.win_left, v.win_right));
}

void click_at(int row, int col) {
  // In flat mode the background is the only Layer edited.
  if (!Display.modes.flat) {
    const int box = hit_of(row, col).box;
    if (box == 0 && Display.lay.current_layer != 0) leave_layer();
    else if (box != 0 && box != Display.lay.current_layer) make_current(box);
  }
  place_cursor(row, col);
}

// The command a drag from (row, col) starts.
uint16_t drag_command(int row, int col) {
  switch (hit_of(row, col).part) {
    case HitPart::Border:
    case HitPart::Field: return key::F3;
    case HitPart::Corner: return key::F4;
    default: return key::F6;
  }
}
}  // namespace

std::optional<uint16_t> editor_mouse(const Input& in, MouseGesture& g, const uint16_t* list) {
  const bool first = in.button == MouseButton::Left;
  switch (in.kind) {
    case InputKind::Press:
      g.pressed = first;
      g.row = in.row;
      g.col = in.col;
      return std::nullopt;
    case InputKind::Drag: {
      if (!g.pressed || !first || (in.row == g.row && in.col == g.col)) return std::nullopt;
      g.pressed = false;
      const uint16_t k = drag_command(g.row, g.col);
      if (!key_in_list(list, k)) return std::nullopt;
      // The command takes what lies under the cursor, where the drag began.
      move_cursor(g.row, g.col);
      return k;
    }
    case InputKind::Release:
      if (g.pressed) click_at(g.row, g.col);
      g.pressed = false;
      return std::nullopt;
    case InputKind::Wheel:
      place_cursor(Display.video.cursor_row + (in.button == MouseButton::WheelUp ? -1 : 1), Display.video.cursor_col);
      return std::nullopt;
    default: return std::nullopt;
  }
}
