// SOLKAVER on a Linux terminal: an emulated PC with the adapter the terminal
// can show, the terminal as its screen and keyboard.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "boxes/boxes.h"
#include "core/core.h"
#include "draw/draw.h"
#include "fields/fields.h"
#include "files/files.h"
#include "help/help.h"
#include "platform/pc.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  // --style dbase|harbour: the style "dBASE CODE" starts with.
  CodeStyle style = CodeStyle::kDbase;
  for (int i = 1; i < argc; i++) {
    const bool known = std::strcmp(argv[i], "--style") == 0 && i + 1 < argc &&
                       (std::strcmp(argv[i + 1], "dbase") == 0 || std::strcmp(argv[i + 1], "harbour") == 0);
    if (!known) {
      std::fprintf(stderr, "usage: solkaver [--style dbase|harbour]\n");
      return 2;
    }
    style = std::strcmp(argv[++i], "harbour") == 0 ? CodeStyle::kHarbour : CodeStyle::kDbase;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "solkaver: needs a terminal\n");
    return 1;
  }
  pc::power_on(term::adapter_for_terminal(STDOUT_FILENO), 25);
  static term::TerminalBackend backend(STDIN_FILENO, STDOUT_FILENO);
  pc::set_backend(&backend);
  backend.start();
  reset_state();
  Files.code_style = style;
  run_program();
  backend.exit_program(1);  // run_program ends through exit_program; never leave the terminal raw
}
