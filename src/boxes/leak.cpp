// Leak text from below (to be built).
#include "core/state.h"

void leak_text() { beep(); }
