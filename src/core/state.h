// The whole program state: one aggregate of every subsystem's state with its
// start values. Reset by assignment, so every run (and every test) starts clean.
#pragma once

#include "boxes/boxes.h"
#include "core/core.h"
#include "display/display.h"
#include "draw/draw.h"
#include "fields/fields.h"
#include "files/prompt.h"
#include "help/help.h"
#include "ui/ui.h"

struct State {
  VideoState video;
  LayerState lay;
  HeapState heap;
  CoreState core;
  DrawState draw;
  MenuState menu;
  PickerState pick;
  LineEditState line;
  FieldState fields;
  BoxState boxes;
  HelpState help;
  FilePromptState files;
};

extern State S;

void reset_state();
