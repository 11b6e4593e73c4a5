// POTLUCK "Code Style": which program "dBASE CODE" writes, for the session.
#include "display/keys.h"
#include "files/files.h"
#include "ui/ui.h"

namespace {
const char* const kStyleNames[] = {"dBASE III", "Harbour / Clipper"};
constexpr int kStyleCount = 2;
// Under the POTLUCK MENU's place, wide enough for the longer name.
constexpr Rect kListRect{4, 58, 4 + kStyleCount + 1, 78};
}  // namespace

void choose_code_style() {
  PickList list;
  list.count = kStyleCount;
  list.entries = kStyleNames;
  list.top = kListRect.top;
  list.left = kListRect.left;
  list.bottom = kListRect.bottom;
  list.right = kListRect.right;
  list.selected = int16_t(Files.code_style);
  const int chosen = pick_from_list(list);
  if (Display.keys.key == key::Esc || chosen < 0 || chosen >= kStyleCount) return;
  Files.code_style = CodeStyle(chosen);
}
