// Border styles and box colours (to be built).
#include "core/state.h"

void change_border_style() { beep(); }
void recolour_layer() { beep(); }
void inside_colour_cmd() { beep(); }
void frame_colour_cmd() { beep(); }
int no_layer_above(int) { return 1; }
