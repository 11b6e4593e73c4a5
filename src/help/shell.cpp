// The DOS shell (to be built).
#include "core/state.h"

void dos_shell() { beep(); }
