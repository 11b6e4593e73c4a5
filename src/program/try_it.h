// Try It: the design's Harbour / Clipper program, built in a private
// directory beside copies of the tables its fields name, compiled with
// Harbour's hbmk2 and run full screen on this terminal; the user's own
// tables are never opened by it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "files/info.h"

namespace tryit {

extern const char kNeedsHarbour[];

// hbmk2: SOLKAVER_HBMK2 when it is set, else the one in `configured_dir`
// (the settings' "harbour", "" for none), else the first on PATH, else the
// Harbour installed with the program; "" when there is none.
std::string find_hbmk2(const std::string& configured_dir);

// What a try builds.
struct Plan {
  std::string procedure;  // the form's procedure, and its file NAME.PRG
  std::string code;       // the form's program
  int rows = 25;          // the screen rows the design needs
  std::vector<std::string> tables;  // the names the program opens its tables by
};
// `code` is the program "dBASE CODE" writes of `design` in the Harbour /
// Clipper style for `file_name`; `with_fields` is false in flat mode, where
// the program names no tables.
Plan plan_of(const InfoDesign& design, const std::string& file_name, std::string code, bool with_fields);

// One message of the compiler, with the program line it is about.
struct CompileMessage {
  std::string text;
  int line = 0;         // 0: no line known
  std::string source;   // the text of that line of the program
};

struct Result {
  enum class Step { kNoHarbour, kTooTall, kCannotPrepare, kNotBuilt, kRan };
  Step step = Step::kCannotPrepare;
  std::string message;                  // one line saying what happened
  std::vector<CompileMessage> errors;   // kNotBuilt
  int status = 1;                       // the form's exit status; 1 when it was not built or run
};

// The try: checks, copies, compiles (telling `compiling` the program's file
// name first) and runs the form on the backend, whose terminal has
// `terminal_rows` rows. Tables are taken from the DOS working directory.
Result try_plan(const Plan& plan, const std::string& hbmk2, int terminal_rows,
                const std::function<void(const std::string& prg)>& compiling);

// The compiler's messages in its output, each with its program line.
std::vector<CompileMessage> compile_messages(const std::string& output, const std::string& prg_name,
                                             const std::string& code);

}  // namespace tryit

// Alt-T and POTLUCK "Try It": tries the design as it is and comes back to it
// unchanged.
void try_it();
