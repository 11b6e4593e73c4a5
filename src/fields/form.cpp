// The form mechanism and the "Revising Field" dialog built on it.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <cstring>
#include <string_view>

#include "display/display.h"
#include "display/guards.h"
#include "display/keys.h"
#include "fields/fields.h"
#include "fields/names.h"

namespace {
FormState& Form() { return Fields.form; }

constexpr int kMaxNumber = 255;  // number entries edit 8-bit items
constexpr char kDigits[] = "0123456789 ";

// The expressions and pictures of a field take every printable character:
// quotes, commas, brackets, $, #, % and & are what they are written with.
struct PrintableSet {
  char chars[256] = {};
  constexpr PrintableSet() {
    int n = 0;
    for (int c = 0x20; c <= 0xFF; c++)
      if (c != 0x7F) chars[n++] = char(c);
  }
};
constexpr PrintableSet kPrintable;
const uint16_t kFormExitKeys[] = {key::CtrlEnd, key::CtrlW, key::Esc,      key::Down,
                                  key::Up,      key::Enter, key::Tab, key::ShiftTab, 0};
const uint16_t kChooserExitKeys[] = {key::CtrlEnd, key::CtrlW, key::Esc,      key::Down, key::Up,
                                     key::Enter,   key::Tab,   key::ShiftTab, key::F1,   0};

char* text_of(const FormEntry& e) { return &Form().pool[e.text]; }

int item_number(const FormItem& it) {
  if (it.size == 2) return *static_cast<int16_t*>(it.p) & 0xFF;
  return *static_cast<uint8_t*>(it.p);
}

// The text an entry shows for its item, cut and padded to its capacity.
void item_text(const FormEntry& e, char* out) {
  const int w = e.capacity;
  std::memset(out, ' ', size_t(w));
  out[w] = 0;
  const char* src = "";
  char buf[8] = {};
  switch (e.mode) {
    case '!':
      src = static_cast<const char*>(e.item.p);
      break;
    case 'b':
      buf[0] = *static_cast<const char*>(e.item.p);
      if (buf[0] == 0) buf[0] = ' ';
      src = buf;
      break;
    case '9': {
      // Right-aligned in the width, whatever the width (cut like every text).
      const int n = std::snprintf(buf, sizeof buf, "%d", item_number(e.item));
      if (n <= w) std::memcpy(out + (w - n), buf, size_t(n));
      else std::memcpy(out, buf, size_t(w));
      return;
    }
    default:
      src = string_text(*static_cast<StringRef*>(e.item.p));
      break;
  }
  // A character array need not end in a zero byte within its size.
  const int limit = e.mode == '!' ? e.item.size : w;
  for (int i = 0; i < w && i < limit && src[i]; i++) out[i] = src[i];
}

// The entry's first cells (a longer text scrolls while it is edited).
void show_entry(const FormEntry& e) {
  char cells[kFormPoolChars];
  const char* t = text_of(e);
  for (int i = 0; i < e.width; i++) cells[i] = i < e.capacity ? t[i] : ' ';
  cells[e.width] = 0;
  write_string_at(e.row, e.column, cells, Display.modes.highlight_colour);
}

// Writes a number entry's value back right-aligned (a number too wide is kept as typed).
void realign(int i) {
  FormEntry& e = Form().entries[i];
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "%*d", e.capacity, form_entry_number(i));
  if (n == e.capacity) std::memcpy(text_of(e), buf, size_t(e.capacity));
}

void trim_right(char* s) {
  for (int n = int(std::strlen(s)); n > 0 && s[n - 1] == ' '; n--) s[n - 1] = 0;
}

// A line break or another control character never enters a FieldDef's
// texts: the generated program would get a line of its own.
void drop_control_characters(char* s) {
  char* to = s;
  for (; *s; s++)
    if (uint8_t(*s) >= 0x20 && uint8_t(*s) != 0x7F) *to++ = *s;
  *to = 0;
}

void store_entry(int i) {
  FormEntry& e = Form().entries[i];
  char text[kFormPoolChars];
  std::memcpy(text, text_of(e), size_t(e.capacity) + 1);
  drop_control_characters(text);
  switch (e.mode) {
    case '!': {
      trim_right(text);
      char* a = static_cast<char*>(e.item.p);
      std::memset(a, 0, size_t(e.item.size));
      const int n = e.capacity < e.item.size - 1 ? e.capacity : e.item.size - 1;
      std::strncpy(a, text, size_t(n));
      break;
    }
    case 'b':
      *static_cast<char*>(e.item.p) = text[0];
      break;
    case '9': {
      const int v = form_entry_number(i) & 0xFF;
      if (e.item.size == 2) *static_cast<int16_t*>(e.item.p) = int16_t(v);
      else *static_cast<uint8_t*>(e.item.p) = uint8_t(v);
      break;
    }
    default: {
      // A text longer than the entry shows only its start: left as it was,
      // it keeps its whole length.
      char shown[kFormPoolChars];
      item_text(e, shown);
      if (std::strcmp(shown, text_of(e)) == 0) break;
      trim_right(text);
      store_string(static_cast<StringRef*>(e.item.p), text);
      break;
    }
  }
}

// Edits an entry; returns the key that ended it. The first character typed
// replaces what the entry offers. A letter entry moves on when its letter is
// typed; a wider one keeps the cursor. F1 ends an entry that has a chooser.
uint16_t edit_entry(FormEntry& e, std::optional<Input>& clicked) {
  LineView view;
  view.shown = e.width;
  view.keep = e.capacity > 1;
  view.clicked = &clicked;
  KeptMode f1(Mode::F1ToCaller, e.choose ? 1 : Display.keys.f1_to_caller);
  return edit_line(e.row, e.column, text_of(e), e.choose ? kChooserExitKeys : kFormExitKeys, e.mode, e.allowed,
                   true, view);
}

// F1 on an entry with a chooser: what is chosen becomes its number.
void choose_into(int i) {
  FormEntry& e = Form().entries[i];
  const int chosen = e.choose(form_entry_number(i));
  if (chosen < 0) return;
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "%*d", e.capacity, chosen);
  if (n == e.capacity) std::memcpy(text_of(e), buf, size_t(n));
  show_entry(e);
}

// The first number entry above what an 8-bit item holds, or -1.
int number_too_big() {
  for (int i = 0; i < Form().count; i++)
    if (Form().entries[i].mode == '9' && form_entry_number(i) > kMaxNumber) return i;
  return -1;
}

// The entry shown at a screen position; -1 for none.
int entry_at(const FormState& f, int row, int col) {
  for (int i = 0; i < f.count; i++) {
    const FormEntry& e = f.entries[i];
    if (e.row == row && col >= e.column && col < e.column + e.width) return i;
  }
  return -1;
}

void end_form() {
  Form().count = 0;
  Form().pool_pos = 0;
}
}  // namespace

void add_form_entry(int row, int column, int width, FormItem item, char mode, const char* allowed, int capacity) {
  FormState& f = Form();
  if (capacity <= 0) capacity = width;
  if (f.count >= kMaxFormEntries || width < 1 || f.pool_pos + capacity + 1 > kFormPoolChars) return;
  FormEntry& e = f.entries[f.count++];
  e = FormEntry{};
  e.row = int16_t(row);
  e.column = int16_t(column);
  e.width = int16_t(width);
  e.capacity = int16_t(capacity);
  e.mode = mode;
  e.allowed = allowed;
  e.item = item;
  e.text = f.pool_pos;
  f.pool_pos = int16_t(f.pool_pos + capacity + 1);
  item_text(e, text_of(e));
}

int form_entry_number(int entry) {
  if (entry < 0 || entry >= Form().count) return 0;
  const char* t = text_of(Form().entries[entry]);
  while (*t == ' ') t++;
  long v = 0;
  for (; *t >= '0' && *t <= '9'; t++)
    if (v <= 99999) v = v * 10 + (*t - '0');
  return int(v);
}

bool form_entry_blank(int entry) {
  if (entry < 0 || entry >= Form().count) return true;
  const char* t = text_of(Form().entries[entry]);
  while (*t == ' ') t++;
  return *t == 0;
}

uint16_t run_form(FormCheck check, const void* context, FormForget forget) {
  FormState& f = Form();
  if (f.count == 0) return key::Esc;
  for (int i = 0; i < f.count; i++) show_entry(f.entries[i]);
  cursor_normal();
  int cur = 0;
  uint16_t k = 0;
  bool refused = false;
  for (;;) {
    FormEntry& e = f.entries[cur];
    std::optional<Input> clicked;
    k = edit_entry(e, clicked);
    // Left, an entry shows its start again (a number right-aligned).
    if (e.mode == '9') realign(cur);
    show_entry(e);
    if (k == key::Esc) break;
    if (k == key::F1) {
      choose_into(cur);
      continue;
    }
    if (k == key::CtrlW || k == key::CtrlEnd) {
      // A check of the form's own looks at every number and says why it refuses.
      int bad = check ? check(context) : number_too_big();
      if (bad < 0 || bad >= f.count) break;
      beep();
      cur = bad;
      refused = true;
      continue;
    }
    // A click elsewhere than on an entry leaves the editing where it was.
    const int at = clicked ? entry_at(f, clicked->row, clicked->col) : -1;
    if (clicked && at < 0) continue;
    if (refused && forget) forget();
    refused = false;
    if (clicked) cur = at;
    else if (k == key::Up || k == key::Left || k == key::ShiftTab) cur = cur == 0 ? f.count - 1 : cur - 1;
    else cur = cur == f.count - 1 ? 0 : cur + 1;
  }
  if (k != key::Esc)
    for (int i = 0; i < f.count; i++) store_entry(i);
  end_form();
  return k;
}

// ------------------------------------------------------- revision dialog ----
namespace {
constexpr int kDialogBottom = 18;
constexpr int kDialogStyle = kStyleCombo1;  // double horizontal, single vertical lines

struct Label {
  int row, column;
  const char* text;
};
const Label kLabels[] = {
    {4, 4, "Name:"},           {4, 44, "Type:"},
    {4, 53, "Length:"},        {4, 66, "Decimals:"},
    {6, 4, "Field/Memvar (F/M):"}, {6, 29, "DBFname:"},
    {8, 4, "Alias:"},          {8, 23, "Say/Get (S/G):"},
    {8, 42, "Row:"},           {8, 52, "Column:"},
    {10, 4, "Range:"},         {10, 37, "to"},
    {12, 4, "Color attribute (F1 to choose):"}, {12, 41, "Default value:"},
    {14, 4, "Picture template:"}, {14, 44, "Picture function:"},
    {16, 4, "Valid clause:"},
};

// Entry numbers of the values a field's place depends on.
enum { kNameEntry = 0, kLengthEntry = 2, kDecimalsEntry = 3, kRowEntry = 8, kColumnEntry = 9, kColourEntry = 12 };

// The characters of an xBase name (typed letters become capitals).
constexpr char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";

// F1 in "Color attribute": the colour grid, starting on the colour typed.
int choose_colour(int current) {
  const std::optional<uint8_t> a = pick_colour(uint8_t(current));
  return a ? int(*a) : -1;
}

void register_entries(FieldDef& f) {
  // A longer name (from elsewhere) is shown whole, to be refused, never cut.
  const int name_chars = std::max(kXbaseNameChars, int(strnlen(f.name, sizeof f.name)));
  add_form_entry(4, 10, 21, form_chars(f.name, int(sizeof f.name)), '!', kNameChars, name_chars);
  add_form_entry(4, 50, 1, form_letter(f.type), 'b', "CDLNMF");
  add_form_entry(4, 61, 3, form_number(f.length), '9', kDigits);
  add_form_entry(4, 75, 2, form_number(f.decimals), '9', kDigits);
  add_form_entry(6, 24, 1, form_letter(f.field_memvar), 'b', "FM");
  add_form_entry(6, 38, 31, form_chars(f.dbf_name, int(sizeof f.dbf_name)), '!', nullptr);
  add_form_entry(8, 11, 10, form_chars(f.alias, int(sizeof f.alias)), '!', nullptr);
  add_form_entry(8, 38, 1, form_letter(f.say_get), 'b', "SG");
  add_form_entry(8, 47, 3, form_number(f.row), '9', kDigits);
  add_form_entry(8, 60, 3, form_number(f.column), '9', kDigits);
  add_form_entry(10, 11, 25, form_text(f.range_low), '&', kPrintable.chars, kFieldTextChars);
  add_form_entry(10, 41, 25, form_text(f.range_high), '&', kPrintable.chars, kFieldTextChars);
  add_form_entry(12, 36, 3, form_number(f.colour), '9', kDigits);
  Form().entries[kColourEntry].choose = choose_colour;
  add_form_entry(12, 56, 10, form_text(f.default_value), '&', kPrintable.chars, kFieldTextChars);
  add_form_entry(14, 22, 20, form_text(f.picture), '&', kPrintable.chars, kFieldTextChars);
  add_form_entry(14, 62, 15, form_text(f.picture_function), '&', kPrintable.chars, kFieldTextChars);
  add_form_entry(16, 18, 50, form_text(f.valid), '&', kPrintable.chars, kFieldTextChars);
}

void redraw_frame() {
  draw_frame(Rect{0, 0, kDialogBottom, Display.video.cols - 1}, kDialogStyle, screen_pen(Display.modes.dialog_colour));
}

// The row inside the dialog's frame that no label or entry uses.
constexpr int kReasonRow = 17;
constexpr int kReasonColumn = 4;

// Says on the dialog's free row why an acceptance was refused.
void forget_reason();
void show_reason(const char* why) {
  forget_reason();
  write_string_at(kReasonRow, kReasonColumn, why, Display.modes.dialog_colour);
}

// Blanks the reason once the user goes on to mend it.
void forget_reason() {
  const int cols = Display.video.cols;
  bios_scroll(kScrollUp, 0, Display.modes.dialog_colour, Rect{kReasonRow, 1, kReasonRow, cols - 2});
}

// Refuses with its reason shown; returns the entry to go back to.
int refuse(int entry, const char* why) {
  show_reason(why);
  return entry;
}

// The Name entry's text without its trailing blanks.
std::string_view entry_name() {
  const FormEntry& e = Form().entries[kNameEntry];
  std::string_view t(text_of(e), size_t(e.capacity));
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// A field is only made where the screen can show it whole, and every number
// fits the 8 bits it is kept in.
int field_misfit(const void* context) {
  const FieldRoom& room = *static_cast<const FieldRoom*>(context);
  const int length = form_entry_number(kLengthEntry);
  const bool fixed = room.at_row >= 0 && room.at_col >= 0;
  const int row = fixed ? room.at_row : form_entry_number(kRowEntry);
  const int column = fixed ? room.at_col : form_entry_number(kColumnEntry);
  // A field without a name could not be written as a statement, nor one
  // whose name a program could read as anything else.
  if (form_entry_blank(kNameEntry)) return refuse(kNameEntry, "Name must not be blank");
  if (!is_xbase_name(entry_name()))
    return refuse(kNameEntry, "Name must be a letter, then letters, digits or _ (10 at most)");
  char why[64];
  if (length < 1 || length > kMaxNumber || (column < room.cols && column + length > room.cols))
    return refuse(kLengthEntry, "Length must be 1 to 255 and fit on the row");
  if (form_entry_number(kDecimalsEntry) > kMaxNumber) return refuse(kDecimalsEntry, "Decimals must be 0 to 255");
  if (row >= room.rows) {
    std::snprintf(why, sizeof why, "Row must be 0 to %d", room.rows - 1);
    return refuse(kRowEntry, why);
  }
  if (column >= room.cols) {
    std::snprintf(why, sizeof why, "Column must be 0 to %d", room.cols - 1);
    return refuse(kColumnEntry, why);
  }
  if (form_entry_number(kColourEntry) > kMaxNumber)
    return refuse(kColourEntry, "Color attribute must be 0 to 255");
  return -1;
}

void write_char_at(int row, int col, uint8_t ch, uint8_t attr) {
  const char s[2] = {char(ch), 0};
  write_string_at(row, col, s, attr);
}
}  // namespace

uint16_t revise_field(FieldDef& f, const FieldRoom& room) {
  SavedCursor cursor;
  ParkedLayer parked;
  cursor_hidden();
  const uint8_t dc = Display.modes.dialog_colour;
  const int right = Display.video.cols - 1;
  PopUp dialog(Rect{0, 0, kDialogBottom, right}, kStyleBlank);
  // Without room for the dialog the save heap has said so: nothing is revised.
  if (!dialog.open()) return key::Esc;
  bios_scroll(kScrollUp, 0, dc, Rect{0, 0, kDialogBottom, right});
  redraw_frame();
  write_char_at(1, 30, 0x04, dc);
  write_string_at(1, 31, " Revising Field ", dc);
  write_char_at(1, 47, 0x04, dc);
  for (int c = 0; c < 14; c++) write_char_at(2, 32 + c, 0xC4, dc);
  for (const Label& l : kLabels) write_string_at(l.row, l.column, l.text, dc);
  register_entries(f);
  const uint16_t k = run_form(field_misfit, &room, forget_reason);
  cursor_hidden();
  dialog.close();
  return k;
}
