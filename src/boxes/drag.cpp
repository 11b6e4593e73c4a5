// Drag and copy, field ownership (to be built).
#include "core/state.h"

int drag_group() { beep(); return 0; }
void drag_cmd() { beep(); }
void drag_all_cmd() { beep(); }
void copy_layer() { beep(); }
void highlight_rect(int, int, int, int) {}
int owner_box(const FieldDef&, int) { return 0; }
int restack_field(int index, int) { return index; }
void rename_owner(int, int) {}
void gather_box_fields(int) {}
void rehome_marked() {}
void raise_group() {}
void lower_group() {}
