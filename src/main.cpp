// SOLKAVER on a Linux terminal: an emulated PC with the adapter the terminal
// can show, the terminal as its screen and keyboard.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "core/core.h"
#include "core/undo.h"
#include "files/emergency.h"
#include "files/files.h"
#include "program/program.h"
#include "platform/config.h"
#include "platform/pc.h"
#include "platform/terminal.h"

namespace {
const char kVersion[] = "SOLKAVER 1.09";
const char kUsage[] = "usage: solkaver [OPTION]... [DESIGN.INF]\n";

// What the command line asked for.
struct Start {
  std::string design;  // an Info file to open before the first key
  std::optional<CodeStyle> style;  // what "dBASE CODE" writes at first, over the settings
  bool mouse = true;               // the terminal reports the mouse
};

// An option ends the program at once with the status it returns, or (-1)
// lets it start; `value` is the word after an option that takes one.
struct Option {
  const char* name;
  const char* value_name;  // nullptr: the option takes no value
  const char* text;        // its line in --help
  int (*run)(Start& start, const char* value);
};

int print_help(Start&, const char*);
int choose_style(Start& start, const char* value) {
  const std::string v = value;
  if (v != "dbase" && v != "harbour") {
    std::fprintf(stderr, "solkaver: --style takes dbase or harbour\n%s", kUsage);
    return 2;
  }
  start.style = v == "harbour" ? CodeStyle::kHarbour : CodeStyle::kDbase;
  return -1;
}
int no_mouse(Start& start, const char*) {
  start.mouse = false;
  return -1;
}
int print_version(Start&, const char*) {
  std::printf("%s\n", kVersion);
  return 0;
}

// One row per option; --help prints them in this order.
const Option kOptions[] = {
    {"--help", nullptr, "show this help and exit", print_help},
    {"--version", nullptr, "show the version and exit", print_version},
    {"--style", "dbase|harbour", "the program style \"dBASE CODE\" starts with", choose_style},
    {"--no-mouse", nullptr, "leave the mouse to the terminal (its own selection)", no_mouse},
};

int print_help(Start&, const char*) {
  std::printf("%s", kUsage);
  std::printf("A full-screen screen designer for xBase programs; DESIGN.INF (\".INF\" may be left\n"
              "out) is opened as the FILE LOAD Menu's \"Info File\" would open it.\n\n");
  for (const Option& o : kOptions) {
    std::string left = std::string(o.name) + (o.value_name ? std::string(" ") + o.value_name : "");
    std::printf("  %-22s %s\n", left.c_str(), o.text);
  }
  std::printf("\nF1 shows the keys once it runs; Esc then Y ends it.\n");
  return 0;
}

int wrong(const std::string& why) {
  std::fprintf(stderr, "solkaver: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Reads the arguments; returns the exit status when the program is not to
// start, -1 when it is.
int parse_arguments(int argc, char** argv, Start& start) {
  bool options_end = false;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (!options_end && arg == "--") {
      options_end = true;
      continue;
    }
    if (!options_end && arg.size() > 1 && arg[0] == '-') {
      const Option* found = nullptr;
      for (const Option& o : kOptions)
        if (arg == o.name) found = &o;
      if (!found) return wrong("unknown option " + arg);
      const char* value = nullptr;
      if (found->value_name) {
        if (i + 1 >= argc) return wrong(arg + " needs " + found->value_name);
        value = argv[++i];
      }
      const int status = found->run(start, value);
      if (status >= 0) return status;
      continue;
    }
    if (!start.design.empty()) return wrong("only one design can be opened");
    start.design = arg;
  }
  return -1;
}

// On a signal that ends the program: the design of the last completed
// command, if it has changes not saved, goes to a new Info file, named on
// standard error (or why it could not be written).
std::string last_words() {
  const EmergencySave saved = emergency_save(emergency_design());
  if (!saved.file.empty()) return "solkaver: the design had changes not saved; they are in " + saved.file + "\n";
  if (!saved.why.empty()) return "solkaver: the design had changes not saved, and they could not be written: " + saved.why + "\n";
  return "";
}
}  // namespace

int main(int argc, char** argv) {
  Start start;
  const int status = parse_arguments(argc, argv, start);
  if (status >= 0) return status;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "solkaver: needs a terminal\n");
    return 1;
  }
  // The settings of the last run, told about before the terminal is taken
  // over when they cannot be used.
  const std::string settings_file = config::path();
  SettingsRead settings = read_settings(settings_file);
  if (!settings.warning.empty()) std::fprintf(stderr, "solkaver: %s\n", settings.warning.c_str());
  pc::power_on(term::adapter_for_terminal(STDOUT_FILENO), 25);
  static term::TerminalBackend backend(STDIN_FILENO, STDOUT_FILENO);
  // --no-mouse, or "mouse = off" in the settings, leaves the mouse to the terminal.
  backend.set_mouse(start.mouse && settings.settings.mouse);
  pc::set_backend(&backend);
  backend.set_last_words(last_words);
  backend.set_title_source(design_title);
  backend.start();
  reset_state();
  // --style holds for this run; the file keeps what the user chooses in it.
  apply_settings(settings.settings, settings_file);
  if (start.style) {
    Programs.code_style = *start.style;
    Core.settings_seen.style = *start.style;
  }
  try {
    run_program(start.design, true);
  } catch (const pc::EndedBySignal& e) {
    backend.end_by_signal(e.signal);
  }
  backend.exit_program(1);  // run_program ends through exit_program; never leave the terminal raw
}
