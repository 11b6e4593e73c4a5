// The pick list (to be built).
#include <cstring>

#include "core/state.h"

int pick_from_list(PickList& l) { beep(); S.core.key = 0x011B; return l.selected; }
int compare_names(const void* a, const void* b) {
  return std::strncmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b), 13);
}
