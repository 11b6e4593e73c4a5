// Block operations: block-mark mode and the block commands.
#pragma once

void block_mark_mode();  // F6
