// Fields: the FieldDef table and the string storage of their variable texts,
// drawing and placing fields, which box holds a field and the order of the
// records in the stack, the "Revising Field" dialog and ZOOM, and picking
// fields from a DBF file's header. Owns FieldState: the FieldDefs, the string
// pool with its handles, the dialog's form and the DBF field list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "display/display.h"
#include "ui/ui.h"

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
  // The Info file keeps the picture function in the place of the first
  // reserved string: reserved[0] is never saved.
  StringRef reserved[4] = {kNoString, kNoString, kNoString, kNoString};
  StringRef range_low = kNoString;
  StringRef range_high = kNoString;
  int16_t owner = 0;
  char say_get = 'S';
};

// ------------------------------------------------------------------ form ----
constexpr int kMaxFormEntries = 50;
constexpr int kFormPoolChars = 2048;
constexpr int kFieldTextChars = 255;  // the longest text a field keeps

// What a form entry edits: the mode decides how its text is taken from the
// item and stored back.
struct FormItem {
  void* p = nullptr;
  int size = 0;  // '!': the array's bytes; '9': 1 or 2 (the low 8 bits of a 16-bit item)
};
inline FormItem form_chars(char* a, int size) { return {a, size}; }
inline FormItem form_letter(char& c) { return {&c, 1}; }
inline FormItem form_number(uint8_t& n) { return {&n, 1}; }
inline FormItem form_number(int16_t& n) { return {&n, 2}; }
inline FormItem form_text(StringRef& r) { return {&r, 0}; }

// A chooser for a number entry (F1): given the entry's number, the number
// chosen, or -1 for none.
using FormChooser = int (*)(int current);

struct FormEntry {
  int16_t row = 0, column = 0, width = 0;  // width: the cells it takes on the screen
  int16_t capacity = 0;                    // the characters it holds; more than width scroll
  char mode = '!';
  const char* allowed = nullptr;
  FormItem item;
  int16_t text = 0;  // offset of the entry's text in the pool
  FormChooser choose = nullptr;
};

struct FormState {
  FormEntry entries[kMaxFormEntries];
  int16_t count = 0;
  char pool[kFormPoolChars] = {};
  int16_t pool_pos = 0;
};

// ------------------------------------------------------------ DBF fields ----
constexpr int kMaxDbfFields = 60;
constexpr int kFieldListEntries = kMaxDbfFields + 2;  // "new field", "new DBF", the fields
constexpr int kDbfNameChars = 31;                     // what a FieldDef keeps of the file name

// One field descriptor as read from a DBF header.
struct DbfField {
  char name[11] = {};  // at most 10 characters, zero-terminated
  char type = 0;
  uint16_t length = 0;  // a character field may be longer than 255
  uint8_t decimals = 0;
};

struct DbfList {
  DbfField fields[kMaxDbfFields];
  int16_t count = 0;
};

// The field list of Pick Field(s): kept, with its position, from one use to the next.
struct FieldPickState {
  DbfList dbf;
  int16_t dbf_read = 0;                   // a DBF file has been read: the list shows its fields
  char dbf_name[kDbfNameChars + 1] = {};  // the file the list was read from
  PickList list;
  const char* entries[kFieldListEntries] = {};
};

struct FieldState {
  FieldDef defs[kMaxFields];
  int16_t field_count = 0;
  char pool[kPoolBytes] = {};
  int16_t used_bytes = 0;
  int16_t handles[kMaxHandles] = {};        // offset of each text in the pool
  StringRef* owners[kMaxHandles] = {};      // the reference that owns each handle, null when freed
  int16_t handle_count = 0;
  FormState form;
  FieldPickState pick;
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
// Repaints the rows a name longer than its field was drawn over (on the
// screen only) from the Layers.
void repaint_name_overflow(const FieldDef& f);

// The place of fields in the layer stack.
// The FieldDef of a field Layer; null for a box, the background or a bad index.
FieldDef* field_of(int index);
// The topmost box among layers[1 .. limit - 1] whose inside (a Blank box: its
// whole rectangle) takes the field's row and columns; 0, the background, when
// none does.
int holding_box(const Layer* layers, int limit, int row, int column, int length);
// holding_box of the layer table below `limit` for that field.
int owner_box(const FieldDef& f, int limit);
// Gives the field Layer at `index` its owner among the Layers below `limit`
// and moves its record just above that box, after the box's fields that come
// before it in reading order, among the Layers below `end`. Returns its new index.
int restack_field(int index, int limit, int end);
inline int restack_field(int index, int limit) { return restack_field(index, limit, Display.lay.layer_count); }
void rename_owner(int old_index, int new_index);
// Moves the record in slot `from` to slot `to`, the records between sliding
// towards `from`, with their buffers, owners and the current layer.
void move_record(int from, int to);

// The revision form: entries registered in visiting order, then run. An
// entry holds `capacity` characters (0: as many as it is wide).
void add_form_entry(int row, int column, int width, FormItem item, char mode, const char* allowed,
                    int capacity = 0);
// Returns the index of the entry that makes the typed values unacceptable
// (after telling the user why), or -1 when they may be stored.
using FormCheck = int (*)(const void* context);
// Runs the registered entries; on acceptance (Ctrl-W, Ctrl-End) stores every
// entry into its item, on Esc nothing. `check` (may be null) can refuse an
// acceptance: the editing goes on at the entry it names. Returns the key that
// ended the form. `forget` (may be null) takes back what a refusal showed,
// once the user moves on to another entry.
using FormForget = void (*)();
uint16_t run_form(FormCheck check = nullptr, const void* context = nullptr, FormForget forget = nullptr);
// Reads a number entry's text: blanks before it skipped, digits up to the first other character.
int form_entry_number(int entry);
// Whether a form entry's text is all blanks.
bool form_entry_blank(int entry);

// The screen a revised field must fit on; a field made at the cursor goes
// there whatever row and column are typed (at_row, at_col >= 0).
struct FieldRoom {
  int rows = 25, cols = 80;
  int at_row = -1, at_col = -1;
};
// The "Revising Field" dialog over the top 19 rows. Returns Esc when abandoned
// (also when the save heap could not take the dialog), Ctrl-W or Ctrl-End when
// accepted; an accepted field fits `room`.
uint16_t revise_field(FieldDef& f, const FieldRoom& room);
// F9: revises the field of Layer `index` and makes its Layer follow.
void zoom_field(int index);
// Alt-M: makes a memory variable in the revision dialog and places it at the cursor.
void make_field();

// Reads the field descriptors of a DBF file's first bytes (dBASE II, III to V,
// FoxBASE, FoxPro, Visual FoxPro and dBASE 7 layouts), sorted by name.
// Returns the number read, or -1 (out unchanged) when the bytes are not a
// readable DBF header.
int read_dbf_header(const uint8_t* bytes, size_t size, DbfList& out);
// Takes a list read from the file `name` as the field list.
void take_dbf_fields(const DbfList& list, const char* name);
// Asks for a DBF file and reads its fields into the field list: 1 read,
// 0 Esc at the prompt, -1 not opened or nothing read.
using DbfReader = int (*)();
// Ctrl-P: the field list; "new DBF" calls `read_dbf` (null: refused).
void pick_fields(DbfReader read_dbf);
