// Line drawing: drawing with the arrow keys in the draw modes and the
// automatic joining of box-drawing characters. Owns DrawState: the arrow key
// of the last step that drew. The draw modes themselves are display's.
#pragma once
#include <cstdint>

#include "display/display.h"

struct DrawState {
  uint16_t prev_draw_key = 0;  // arrow key of the last draw_step that drew or painted
};

extern DrawState Draw;

// Draws (or paints) at the cursor before the arrow key `k` moves it, when a
// draw mode or painting is on; 1 when it did.
int draw_step(uint16_t k);
// Joins the line character at the cursor to its neighbours, written with `pen`.
void join_at_cursor(const Pen& pen);
void join_lines_at_cursor();  // Ctrl-J
void join_all();              // Alt-J
// The character a Cell takes among its four neighbours (code page 437).
uint8_t join_char(uint8_t up, uint8_t left, uint8_t right, uint8_t down, uint8_t centre);
