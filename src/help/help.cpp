// The help viewer (to be built).
#include "core/state.h"

void load_help() {}
void show_help() { beep(); }
