#include "core/state.h"

State S;

void reset_state() {
  S = State{};
  init_menus(S.menu);
  init_pickers(S.pick);
}
