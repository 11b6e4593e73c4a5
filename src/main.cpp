// SOLKAVER on a Linux terminal: an emulated PC with the adapter the terminal
// can show, the terminal as its screen and keyboard.
#include <unistd.h>

#include <cstdio>

#include "core/core.h"
#include "boxes/boxes.h"
#include "core/core.h"
#include "draw/draw.h"
#include "fields/fields.h"
#include "files/files.h"
#include "help/help.h"
#include "platform/pc.h"
#include "platform/terminal.h"

namespace {
// On a signal that ends the program: the design, if it has changes not
// saved, goes to a new Info file, named on standard error.
std::string last_words() {
  const std::string name = emergency_save();
  return name.empty() ? std::string() : "solkaver: the design had changes not saved; they are in " + name + "\n";
}
}  // namespace

int main() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "solkaver: needs a terminal\n");
    return 1;
  }
  pc::power_on(term::adapter_for_terminal(STDOUT_FILENO), 25);
  static term::TerminalBackend backend(STDIN_FILENO, STDOUT_FILENO);
  pc::set_backend(&backend);
  backend.set_last_words(last_words);
  backend.set_title_source(design_title);
  backend.start();
  reset_state();
  try {
    run_program();
  } catch (const pc::EndedBySignal& e) {
    backend.end_by_signal(e.signal);
  }
  backend.exit_program(1);  // run_program ends through exit_program; never leave the terminal raw
}
