// The "dBASE CODE" command: the design as the screen shows it, in the
// session's style, through the file-name prompt.
#include "program/program.h"

#include <algorithm>

#include "display/guards.h"
#include "files/files.h"
#include "files/prompt.h"
#include "ui/ui.h"

ProgramState Programs;

namespace {
// In flat mode the program paints the screen as the Layers show it (the
// status line is no part of them).
std::string code_of(const InfoDesign& d, CodeStyle style, const std::string& file_name) {
  if (!Display.modes.flat) return program_code(style, d, file_name);
  const int rows = std::min<int>(Display.video.rows, kDesignRows);
  const std::vector<Cell> screen = composed_screen(d, rows);
  return program_code(style, d, file_name, screen.data(), rows);
}
}  // namespace

std::string program_of_design(CodeStyle style, const std::string& file_name) {
  return code_of(absorbed_design_copy(), style, file_name);
}

void generate_dbase_code() {
  // The design as the screen shows it, before the prompt covers the top rows.
  const InfoDesign d = absorbed_design_copy();
  SaveFile file = ask_save_file(Files.prompt.current_name, "PRG file to write: ", "PRG", Files.prompt.prg_save);
  if (!file) {
    beep();
    return;
  }
  // The top rows held the prompt: every Layer shows there again, in flat mode too.
  repaint_rect(Rect{0, 0, 1, Display.video.cols - 1}, every_layer());
  file.commit(code_of(d, Programs.code_style, file.name()));
}
