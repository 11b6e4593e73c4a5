// Any Character (draw with a chosen character) and Paint w/Color.
#include "core/keys.h"
#include "core/state.h"

void any_character_cmd() {
  push_cursor();
  S.core.draw_single = S.core.draw_double = S.core.draw_blank = 0;
  int ch = choose_any_char();
  S.core.draw_char = S.core.key == key::Esc ? 0 : uint8_t(ch);
  pop_cursor();
}

void paint_colour_cmd() {
  push_cursor();
  S.core.paint_colour = pick_colour();
  pop_cursor();
}
