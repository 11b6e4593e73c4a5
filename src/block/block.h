// Block operations: block-mark mode and the block commands.
#pragma once

void block_mark_mode();  // F6
// Fills the Cells of the block Layer at `index` (on top of the table) from
// what the Layers below it show.
void copy_below_into_block(int index);
