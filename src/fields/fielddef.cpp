// FieldDef table and string storage (to be built).
#include "core/state.h"

int store_string(StringRef*, const char*) { return 0; }
int free_string(StringRef*) { return -1; }
void compact_strings(int) {}
const char* string_text(StringRef) { return ""; }
void show_field(const FieldDef&) {}
int new_fielddef() { beep(); return -1; }
void clear_fields() { S.fields.field_count = 0; S.fields.used_bytes = 0; S.fields.handle_count = 0; }
