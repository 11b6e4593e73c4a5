// Line drawing (to be built): nothing is drawn yet.
#include "core/state.h"

int draw_step() { S.draw.prev_draw_key = 0; return 0; }
void join_at_cursor() {}
void join_lines_at_cursor() { beep(); }
void join_all() { beep(); }
