// Any Character and Paint w/Color (to be built).
#include "core/state.h"

void any_character_cmd() { beep(); }
void paint_colour_cmd() { beep(); }
