// The display's own, changeable view of its state: for the display's
// sources alone (the Layering test refuses it anywhere else).
#pragma once
#include "display/display.h"

extern DisplayState TheDisplay;

// The record of Layer `i` (or of a spare slot above the table), to change.
inline Layer& own_layer(int i) { return TheDisplay.lay.layers[i]; }
// layer_cell, to change.
Cell* own_cell(int index, int row, int col);
