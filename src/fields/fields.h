// Fields: FieldDef records and the string storage of their variable texts.
#pragma once
#include <cstdint>

constexpr int kMaxFields = 60;
constexpr int kPoolBytes = 1000;
constexpr int kMaxHandles = 200;
constexpr int16_t kNoString = -1;
constexpr int16_t kOwnerDeleted = -1;

// A string reference: the index of a handle of the string storage, or kNoString.
using StringRef = int16_t;

struct FieldDef {
  uint8_t length = 0;
  uint8_t decimals = 0;
  char type = 'C';
  uint8_t colour = 0;
  int16_t row = 0;
  int16_t column = 0;
  char field_memvar = 'F';
  char name[22] = {};
  char dbf_name[32] = {};
  char alias[11] = {};
  StringRef valid = kNoString;
  StringRef default_value = kNoString;
  StringRef picture = kNoString;
  StringRef picture_function = kNoString;
  StringRef reserved[4] = {kNoString, kNoString, kNoString, kNoString};
  StringRef range_low = kNoString;
  StringRef range_high = kNoString;
  int16_t owner = 0;
  char say_get = 'S';
};

struct FieldState {
  FieldDef defs[kMaxFields];
  int16_t field_count = 0;
  char pool[kPoolBytes] = {};
  int16_t used_bytes = 0;
  int16_t handles[kMaxHandles] = {};        // offset of each text in the pool
  StringRef* owners[kMaxHandles] = {};      // the reference that owns each handle, null when freed
  int16_t handle_count = 0;
};

extern FieldState Fields;

int store_string(StringRef* ref, const char* text);
int free_string(StringRef* ref);
void compact_strings(int wanted);
// The text a reference stands for; "" for kNoString.
const char* string_text(StringRef ref);
void show_field(const FieldDef& f);
// Hands out the next FieldDef record (cleared); -1 with a beep when the table is full.
int new_fielddef();
// Empties the FieldDef table and the string storage (Zap, loading a design).
void clear_fields();
// Gives `to` its own copies of every text of `from` (its references are overwritten).
void copy_field_texts(FieldDef& to, const FieldDef& from);
// Releases every text of a FieldDef.
void free_field_texts(FieldDef& d);
// Makes a field from a record: hands out a FieldDef (a copy of `def`), appends
// its Layer, draws it and captures its Cells at the heap top, and gives it its
// owner and place in the stack. When `def` is the record `new_fielddef` would
// hand out next, it is taken with its texts; any other record lends copies of
// its texts. Returns the field's Layer index, or -1 (beep, nothing changed)
// when the layer table or the FieldDef table is full or the field does not
// fit on the screen.
int place_field(const FieldDef& def);

// The place of fields in the layer stack.
// The FieldDef of a field Layer; null for a box, the background or a bad index.
FieldDef* field_of(int index);
// The topmost box below `limit` that holds the field; 0 for the background.
int owner_box(const FieldDef& f, int limit);
// Gives the field Layer at `index` its owner among the Layers below `limit`
// and moves its record just above that box, after the box's fields that come
// before it in reading order. Returns its new index.
int restack_field(int index, int limit);
void rename_owner(int old_index, int new_index);
// Moves the record in slot `from` to slot `to`, the records between sliding
// towards `from`, with their buffers, owners and the current layer.
void move_record(int from, int to);

// Commands that later work builds (field dialogs, DBF picking).
void zoom_field();    // F9
void make_field();    // Alt-M
void pick_fields();   // Ctrl-P
