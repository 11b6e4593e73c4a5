// The colour, character and box-type pickers (to be built).
#include "core/state.h"

uint8_t pick_colour() { beep(); S.core.key = 0x011B; return 0; }
int pick_option(OptionPicker&) { beep(); S.core.key = 0x011B; return 0; }
int pick_option_on_row(OptionPicker& p) { return pick_option(p); }
int pick_box_type() { return pick_option(S.pick.box_type); }
int choose_any_char() { beep(); S.core.key = 0x011B; return 0; }
void init_pickers(PickerState&) {}
