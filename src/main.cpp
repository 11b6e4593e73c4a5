// SOLKAVER on a Linux terminal: an emulated PC with the adapter the terminal
// can show, the terminal as its screen and keyboard.
#include <unistd.h>

#include <cstdio>

#include "core/core.h"
#include "boxes/boxes.h"
#include "core/core.h"
#include "draw/draw.h"
#include "fields/fields.h"
#include "help/help.h"
#include "platform/pc.h"
#include "platform/terminal.h"

int main() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "solkaver: needs a terminal\n");
    return 1;
  }
  pc::power_on(term::adapter_for_terminal(STDOUT_FILENO), 25);
  static term::TerminalBackend backend(STDIN_FILENO, STDOUT_FILENO);
  pc::set_backend(&backend);
  backend.start();
  reset_state();
  run_program();
  backend.exit_program(1);  // run_program ends through exit_program; never leave the terminal raw
}
