// Block-mark mode is not built yet: F6 refuses with the warning beep.
#include "block/block.h"

#include "display/display.h"

void block_mark_mode() { beep(); }
