// Puts a box into the design the way box creation does: the box is painted
// on the screen, captured as a plain heap block and appended to the table.
#pragma once
#include "core/state.h"

inline int make_test_box(int top, int left, int bottom, int right, int style = 0, uint8_t colour = 0x1E) {
  int n = S.lay.layer_count;
  Layer& l = S.lay.layers[n];
  l = Layer{};
  l.top = int16_t(top);
  l.left = int16_t(left);
  l.bottom = int16_t(bottom);
  l.right = int16_t(right);
  l.style = uint8_t(style);
  l.inside_colour = l.frame_colour = colour;
  l.field = kNoField;
  l.cells = S.heap.top;
  push_cursor();
  bios_scroll(0x06, 0, colour, top, left, bottom, right);
  if (style < 4) {
    int16_t was = S.lay.screen_only;
    uint8_t frame = S.video.frame_colour;
    S.lay.screen_only = 1;
    S.video.frame_colour = colour;
    draw_frame(top, left, bottom, right, style);
    S.video.frame_colour = frame;
    S.lay.screen_only = was;
  }
  save_rect(top, left, bottom, right, kStyleBlockPlain);
  S.lay.layer_count++;
  pop_cursor();
  return n;
}
