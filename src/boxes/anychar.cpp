// Any Character (draw with a chosen character) and Paint w/Color.
#include "display/keys.h"
#include "boxes/boxes.h"
#include "fields/fields.h"
#include "ui/ui.h"

void any_character_cmd() {
  SavedCursor cursor;
  set_draw_modes(0, 0, 0, choose_any_char().value_or(0));
}

void paint_colour_cmd() {
  SavedCursor cursor;
  set_paint_colour(pick_colour().value_or(0));
}
