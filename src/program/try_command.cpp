// Alt-T and POTLUCK "Try It": the design's form run on the terminal, then
// the design back exactly as it was. Nothing of the design changes: the
// program is written from a copy of it, and the screen the terminal shows
// again afterwards is video memory, which the form never touches.
#include <algorithm>
#include <string>

#include "display/guards.h"
#include "display/keys.h"
#include "files/files.h"
#include "program/program.h"
#include "program/try_it.h"
#include "ui/ui.h"
#include "platform/pc.h"

namespace {

Rect row0() { return Rect{0, 0, 0, Display.video.cols - 1}; }

// `text` across row 0 (in the dialog colour unless told), cut at the last column.
void top_row(const std::string& text, uint8_t attr = Display.modes.dialog_colour) {
  bios_scroll(kScrollUp, 0, attr, row0());
  write_string_at(0, 0, text.substr(0, size_t(Display.video.cols)).c_str(), attr);
}

// One line on row 0 until the next key; row 0 as it was afterwards.
void say_until_key(const std::string& text) {
  SavedCursor cursor;
  PopUp row(row0(), kStyleBlank);
  const bool saved = row.open();
  top_row(text);
  cursor_hidden();
  next_key();
  row.close();
  // Without room on the heap row 0 is recomposed from the Layers.
  if (!saved) repaint_rect(row0());
  cursor_normal();
}

// The compiler's messages, two rows each: the message, then the program
// line it is about. PgDn and PgUp scroll a page, Down and Up a row, Esc
// goes back to the design.
std::vector<std::pair<std::string, uint8_t>> list_rows(const std::vector<tryit::CompileMessage>& errors) {
  const uint8_t text = Display.modes.dialog_colour, code = 0x07;
  std::vector<std::pair<std::string, uint8_t>> rows;
  for (const tryit::CompileMessage& e : errors) {
    rows.push_back({e.text, text});
    if (e.line > 0) rows.push_back({"  " + std::to_string(e.line) + ": " + e.source, code});
  }
  return rows;
}

void show_errors(const std::string& title, const std::vector<tryit::CompileMessage>& errors) {
  SavedCursor cursor;
  const int height = std::min<int>(Display.video.rows, 43);
  const Rect window{0, 0, height - 1, Display.video.cols - 1};
  PopUp screen(window, kStyleBlank);
  if (!screen.open()) return;
  cursor_hidden();
  const auto rows = list_rows(errors);
  const int page = height - 2;
  const int last_top = std::max(0, int(rows.size()) - page);
  int top = 0;
  for (;;) {
    bios_scroll(kScrollUp, 0, Display.modes.dialog_colour, window);
    top_row(title + ":  PgDn PgUp more, Esc back to the design", Display.modes.highlight_colour);
    for (int i = 0; i < page && top + i < int(rows.size()); i++) {
      const auto& [line, attr] = rows[size_t(top + i)];
      write_string_at(i + 2, 0, line.substr(0, size_t(Display.video.cols)).c_str(), attr);
    }
    const uint16_t k = next_key();
    if (k == key::Esc) break;
    if (k == key::PgDn) top = std::min(last_top, top + page);
    else if (k == key::PgUp) top = std::max(0, top - page);
    else if (k == key::Down) top = std::min(last_top, top + 1);
    else if (k == key::Up) top = std::max(0, top - 1);
    else beep();
  }
  screen.close();
  cursor_normal();
}

}  // namespace

void try_it() {
  const std::string hbmk2 = tryit::find_hbmk2(Programs.harbour_bin);
  if (hbmk2.empty()) {
    show_message(tryit::kNeedsHarbour);
    return;
  }
  const std::string name = Files.prompt.current_name;
  const tryit::Plan plan = tryit::plan_of(absorbed_design(), name, program_of_design(CodeStyle::kHarbour, name),
                                          !Display.modes.flat);
  tryit::Result result;
  {
    // "Compiling NAME.PRG..." on row 0 while Harbour works.
    SavedCursor cursor;
    PopUp status(row0(), kStyleBlank);
    const bool saved = status.open();
    result = tryit::try_plan(plan, hbmk2, pc::backend().full_screen_rows(),
                             [](const std::string& prg) { top_row("Compiling " + prg + "..."); });
    status.close();
    if (!saved) repaint_rect(row0());
  }
  if (result.step == tryit::Result::Step::kNotBuilt) show_errors(result.message, result.errors);
  else if (result.step == tryit::Result::Step::kRan) say_until_key(result.message);
  else show_message(result.message.c_str());
}
