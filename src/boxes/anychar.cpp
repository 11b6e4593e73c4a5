// Any Character (draw with a chosen character) and Paint w/Color.
#include "display/keys.h"
#include "boxes/boxes.h"
#include "fields/fields.h"
#include "ui/ui.h"

void any_character_cmd() {
  SavedCursor cursor;
  Display.modes.draw_single = Display.modes.draw_double = Display.modes.draw_blank = 0;
  Display.modes.draw_char = choose_any_char().value_or(0);
}

void paint_colour_cmd() {
  SavedCursor cursor;
  Display.modes.paint_colour = pick_colour().value_or(0);
}
