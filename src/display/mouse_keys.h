// The mouse in the loops that the arrow keys drive (a drag, sizing, a block,
// the editor's cursor): a drag of the mouse becomes the arrow keys that
// bring the loop's point (the cursor) where the mouse wants it.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/input.h"

// The arrow keys that move a point by `rows` and `cols`: the rows first.
std::vector<uint16_t> arrow_steps(int rows, int cols);

// Keeps the cursor at the offset from the mouse it had when the button went
// down: a drag to (r, c) wants the cursor at (r + d_row, c + d_col).
class MouseTrack {
 public:
  // The button went down at (row, col) with the cursor at (at_row, at_col).
  void press(int row, int col, int at_row, int at_col);
  void end() { on_ = false; }
  bool on() const { return on_; }
  // The arrow keys from the cursor at (at_row, at_col) to where the mouse at (row, col) wants it.
  std::vector<uint16_t> steps(int row, int col, int at_row, int at_col) const;

 private:
  bool on_ = false;
  int d_row_ = 0, d_col_ = 0;
};

// The keys of such a loop, read one at a time: keys as typed; a press of the
// first button anchors the track; a drag with it gives the arrow keys
// towards the mouse; its release the arrow keys to the place it came up
// and, with `enter_on_release`, Enter. Other mouse reports give nothing.
class MouseKeys {
 public:
  explicit MouseKeys(bool enter_on_release) : enter_(enter_on_release) {}
  // The button may be down already (a drag that started the loop): at
  // (row, col), with the cursor now at (at_row, at_col).
  void anchor(int row, int col, int at_row, int at_col) { track_.press(row, col, at_row, at_col); }
  // The next key; the arrow keys are worked out from the cursor as it is
  // when the mouse report is read.
  uint16_t next();
  // Turns one input into keys (what next() does after reading it).
  void take(const Input& in, int at_row, int at_col);
  bool has_key() const { return !queue_.empty(); }
  uint16_t pop();

 private:
  bool enter_;
  MouseTrack track_;
  std::deque<uint16_t> queue_;
};
