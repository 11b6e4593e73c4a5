// The field dialogs and DBF picking are not built yet: their commands refuse
// with the warning beep.
#include "display/display.h"
#include "fields/fields.h"

void zoom_field() { beep(); }
void make_field() { beep(); }
void pick_fields() { beep(); }
