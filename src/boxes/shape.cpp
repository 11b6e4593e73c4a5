// New Box and Size Box (to be built).
#include "core/state.h"

int shape_box(int) { beep(); return 0; }
void new_box() { shape_box(S.lay.layer_count); }
void size_box() { shape_box(0); }
