/*
 * Lets loops that read only keys follow the mouse. A press stores the cursor's offset from the
 * mouse, and each later drag or release compares the position wanted with the cursor passed in and
 * queues the difference as arrow keys. next() reads input until the queue holds something, then
 * hands out one key a call.
 */
#include "display/mouse_keys.h"

#include "display/display.h"
#include "display/keys.h"

std::vector<uint16_t> arrow_steps(int rows, int cols) {
  std::vector<uint16_t> out;
  for (int i = 0; i < (rows < 0 ? -rows : rows); i++) out.push_back(rows < 0 ? key::Up : key::Down);
  for (int i = 0; i < (cols < 0 ? -cols : cols); i++) out.push_back(cols < 0 ? key::Left : key::Right);
  return out;
}

void MouseTrack::press(int row, int col, int at_row, int at_col) {
  on_ = true;
  d_row_ = at_row - row;
  d_col_ = at_col - col;
}

std::vector<uint16_t> MouseTrack::steps(int row, int col, int at_row, int at_col) const {
  if (!on_) return {};
  // Pressed at (5, 10) with the cursor at (7, 12), the offsets are 2 and 2; a drag to (6, 10)
  // wants (8, 12), which is one Down.
  return arrow_steps(row + d_row_ - at_row, col + d_col_ - at_col);
}

void MouseKeys::take(const Input& in, int at_row, int at_col) {
  if (in.is_key()) {
    queue_.push_back(in.key);
    return;
  }
  const bool first = in.button == MouseButton::Left;
  if (in.kind == InputKind::Press && first) {
    track_.press(in.row, in.col, at_row, at_col);
    return;
  }
  if ((in.kind != InputKind::Drag && in.kind != InputKind::Release) || !track_.on()) return;
  // An X10 release names no button: it ends the drag all the same.
  if (!first && !(in.kind == InputKind::Release && in.button == MouseButton::None)) return;
  for (uint16_t k : track_.steps(in.row, in.col, at_row, at_col)) queue_.push_back(k);
  if (in.kind == InputKind::Release) {
    track_.end();
    if (enter_) queue_.push_back(key::Enter);
  }
}

uint16_t MouseKeys::pop() {
  // front() on an empty deque is undefined, so a caller needs has_key() to be true first; next()
  // ensures it by looping.
  const uint16_t k = queue_.front();
  queue_.pop_front();
  return k;
}

uint16_t MouseKeys::next() {
  while (queue_.empty()) take(read_key(), Display.video.cursor_row, Display.video.cursor_col);
  return pop();
}
