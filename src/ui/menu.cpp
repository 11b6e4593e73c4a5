// The menu engine and the menu tables (to be built).
#include "core/state.h"

int run_menu(Menu&, const uint16_t*) { beep(); return 0; }
int run_menu_bar() { beep(); return 0; }
void pop_up_menu(Menu&) { beep(); }
void init_menus(MenuState&) {}
