// POTLUCK "Code Style": which program "dBASE CODE" writes, for the session.
#include <optional>

#include "program/program.h"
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
  list.rect = kListRect;
  list.selected = int16_t(Programs.code_style);
  const std::optional<int> chosen = pick_from_list(list);
  if (!chosen || *chosen < 0 || *chosen >= kStyleCount) return;
  Programs.code_style = CodeStyle(*chosen);
}
