// Delete and unbox (to be built).
#include "core/state.h"

void remove_layer(int) { beep(); }
void rehome_orphans(int) {}
