// New fields: made by hand in the revision dialog (Alt-M) or picked from the
// fields of a DBF file (Ctrl-P), placed at the cursor.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "display/guards.h"
#include "display/keys.h"
#include "fields/fields.h"

namespace {

constexpr int kListRight = 11;
constexpr char kNewField[] = "new field";
constexpr char kNewDbf[] = "new DBF";
// The list: the two entries above, then the fields of the DBF file.
constexpr int kNewFieldEntry = 0, kNewDbfEntry = 1, kFirstDbfEntry = 2;
constexpr char kTooLong[] = "field too long for the room right of the cursor...any key to continue";

// A new field needs a Layer and a FieldDef record.
bool room_for_a_field() {
  if (Display.lay.layer_count >= kMaxLayers || Fields.field_count < 0 || Fields.field_count >= kMaxFields) {
    beep();
    return false;
  }
  return true;
}

// The record place_field hands out next, cleared.
FieldDef& next_record() {
  FieldDef& d = Fields.defs[Fields.field_count];
  d = FieldDef{};
  d.say_get = 0;
  d.field_memvar = 0;
  d.type = 0;
  return d;
}

// Places the next record at the cursor in the highlight colour. A record that
// could not be placed gives its texts back.
void place_at_cursor(FieldDef& d) {
  d.row = Display.video.cursor_row;
  d.column = Display.video.cursor_col;
  d.colour = Display.modes.highlight_colour;
  if (place_field(d) < 0) free_field_texts(d);
}

void fill_list() {
  FieldPickState& p = Fields.pick;
  p.entries[kNewFieldEntry] = kNewField;
  p.entries[kNewDbfEntry] = kNewDbf;
  const int n = p.dbf_read ? p.dbf.count : 0;
  for (int i = 0; i < n; i++) p.entries[kFirstDbfEntry + i] = p.dbf.fields[i].name;
  PickList& l = p.list;
  l.entries = p.entries;
  l.count = int16_t(kFirstDbfEntry + n);
  l.rect = Rect{0, 0, std::min(Display.video.rows - 1, l.count + 1), kListRight};
}
}  // namespace

void make_field() {
  if (!room_for_a_field()) return;
  FieldDef& d = next_record();
  d.field_memvar = 'M';
  d.type = 'C';
  d.length = 8;
  d.decimals = 0;
  // The dialog offers the cursor's place and the highlight colour; the
  // field goes where its Row and Column say, in its colour, as ZOOM does.
  d.row = Display.video.cursor_row;
  d.column = Display.video.cursor_col;
  d.colour = Display.modes.highlight_colour;
  FieldRoom room;
  room.rows = Display.video.rows;
  room.cols = Display.video.cols;
  const uint16_t k = revise_field(d, room);
  if (k == key::Esc) return;
  if (place_field(d) < 0) free_field_texts(d);
}

void take_dbf_fields(const DbfList& list, const char* name) {
  FieldPickState& p = Fields.pick;
  p.dbf = list;
  std::memset(p.dbf_name, 0, sizeof p.dbf_name);
  std::strncpy(p.dbf_name, name ? name : "", kDbfNameChars);
  p.dbf_read = 1;
}

void pick_fields(DbfReader read_dbf) {
  if (!room_for_a_field()) return;
  for (;;) {
    fill_list();
    const std::optional<int> picked = [] {
      SavedCursor cursor;
      return pick_from_list(Fields.pick.list);
    }();
    if (!picked) return;
    const int chosen = *picked;
    if (chosen == kNewFieldEntry) {
      make_field();
      return;
    }
    if (chosen == kNewDbfEntry) {
      if (!read_dbf) {
        beep();
        continue;
      }
      if (read_dbf() == 0) return;
      continue;
    }
    if (!Fields.pick.dbf_read || chosen - kFirstDbfEntry >= Fields.pick.dbf.count) return;
    const DbfField& src = Fields.pick.dbf.fields[chosen - kFirstDbfEntry];
    if (Display.video.cursor_col + src.length > Display.video.cols) {
      show_message(kTooLong);
      continue;
    }
    FieldDef& d = next_record();
    std::strncpy(d.name, src.name, sizeof src.name - 1);
    d.type = src.type;
    d.length = uint8_t(src.length);
    d.decimals = src.decimals;
    std::memcpy(d.dbf_name, Fields.pick.dbf_name, strnlen(Fields.pick.dbf_name, kDbfNameChars));
    d.field_memvar = 'F';
    d.say_get = 'G';
    place_at_cursor(d);
    return;
  }
}
