// Any Character (draw with a chosen character) and Paint w/Color.
#include "display/keys.h"
#include "boxes/boxes.h"
#include "fields/fields.h"
#include "ui/ui.h"

void any_character_cmd() {
  SavedCursor cursor;
  Display.modes.draw_single = Display.modes.draw_double = Display.modes.draw_blank = 0;
  int ch = choose_any_char();
  Display.modes.draw_char = Display.keys.key == key::Esc ? 0 : uint8_t(ch);
}

void paint_colour_cmd() {
  SavedCursor cursor;
  Display.modes.paint_colour = pick_colour();
}
