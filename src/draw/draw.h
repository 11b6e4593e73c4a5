// Line drawing: the draw modes and the automatic joining of box-drawing characters.
#pragma once
#include <cstdint>

struct DrawState {
  uint16_t prev_draw_key = 0;  // arrow key of the last draw_step that drew or painted
};

int draw_step();
void join_at_cursor();
void join_lines_at_cursor();  // Ctrl-J
void join_all();              // Alt-J
