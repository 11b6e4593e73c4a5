// Block operations: block-mark mode and the block commands (blank, fill,
// colour, drag, copy). Owns no state: the marked block is a Layer on top of
// the table while the mode lasts, with display's block-mark flag and the
// boxes' block flag set.
#pragma once
#include <cstdint>

// F6. `after_command` runs after each block command with its key, the mode
// still on (the debug builds' design check).
void block_mark_mode(void (*after_command)(uint16_t key) = nullptr);
// Fills the Cells of the block Layer at `index` (on top of the table) from
// what the Layers below it show.
void copy_below_into_block(int index);
