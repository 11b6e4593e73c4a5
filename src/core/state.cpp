/*
 * Holds Core and resets the program's global states to their start values in one call.
 */
#include "boxes/boxes.h"
#include "core/core.h"
#include "core/undo.h"
#include "draw/draw.h"
#include "fields/fields.h"
#include "files/files.h"
#include "program/program.h"
#include "help/help.h"

CoreState Core;

void reset_state() {
  reset_display();
  Ui = UiState{};
  Draw = DrawState{};
  Fields = FieldState{};
  Boxes = BoxState{};
  Help = HelpState{};
  Files = FilesState{};
  Programs = ProgramState{};
  Core = CoreState{};
  Undo = History{};
  // Must follow the Ui assignment, which clears these tables.
  init_menus(Ui.menu);
  init_pickers(Ui.pick);
  set_help_viewer(show_help);
}
