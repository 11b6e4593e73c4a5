// The one-line field editor, the yes/no question on the top rows and the
// value stack that keeps a flag across a dialog.
#include <cstring>

#include "display/keys.h"
#include "platform/pc.h"
#include "ui/ui.h"

namespace {
const char kDefaultSet[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz._-:1234567890*?\\@!*+=></()";
static_assert(sizeof kDefaultSet == 81, "80 characters");


// Removes the character at `pos`: the rest moves left, a blank enters at the end.
// Returns the character removed.
char delete_at(char* buf, int pos, int width) {
  char gone = buf[pos];
  for (int i = pos; i < width - 1; i++) buf[i] = buf[i + 1];
  buf[width - 1] = ' ';
  return gone;
}

// The part of the buffer on the screen: `shown` cells from `offset`, which
// follows the position; cells past the buffer's end show blanks.
struct Window {
  int row, col, shown, width;
  int offset = 0;

  // Scrolls so that `pos` is on the screen; true when the window moved.
  bool follow(int pos) {
    const int before = offset;
    if (width <= shown) offset = 0;
    else if (pos < offset) offset = pos;
    else if (pos > offset + shown - 1) offset = pos - shown + 1;
    return offset != before;
  }
  // Rewrites the cells from buffer position `from` to the window's end.
  void show(const char* buf, int from) const {
    if (from < offset) from = offset;
    char cells[256];
    int n = 0;
    for (int i = from; i < offset + shown && n < int(sizeof cells) - 1; i++) cells[n++] = i < width ? buf[i] : ' ';
    cells[n] = 0;
    write_string_at(row, col + (from - offset), cells, Display.modes.highlight_colour);
  }
  void put_cursor(int pos) const { move_cursor(row, col + (pos - offset)); }
};

// The buffer being edited and what it takes.
struct Text {
  char* buf;
  int width;
  const char* set;
  bool upcase, keep;
};

// A typed character at `pos`: stored and shown, the position after it; one
// the entry refuses changes nothing, and one that a full entry cannot take
// beeps. The first one typed replaces an offered text.
void type_char(uint8_t ch, const Text& t, const Window& win, int& pos, bool& offered) {
  if (ch == 0) return;
  if (t.upcase) ch = upper(ch);
  if (!std::strchr(t.set, char(ch))) return;
  int from = pos;
  if (offered) {
    std::memset(t.buf, ' ', size_t(t.width));
    from = 0;
    offered = false;
  }
  const bool inside = pos >= 0 && pos < t.width;
  // A full entry keeps what it holds: nothing is pushed out of its end.
  const bool insert = Display.modes.insert_mode == 'I';
  if (t.keep && (!inside || (insert && t.buf[t.width - 1] != ' '))) {
    beep();
    return;
  }
  if (!inside) {
    pos++;
    return;
  }
  if (insert)
    for (int i = t.width - 1; i > pos; i--) t.buf[i] = t.buf[i - 1];
  t.buf[pos] = char(ch);
  win.show(t.buf, from);
  pos++;
}

// Where End goes in an entry that keeps its cursor: just past the text.
int end_of_text(const char* buf, int width) {
  int n = width;
  while (n > 0 && buf[n - 1] == ' ') n--;
  return n;
}

// The characters a mode lets in ('9' digits and blank, 'Y' Y or N, any other
// `allowed` or the default set), and whether letters are typed as capitals
// (only for 'Y', '!' and 'b').
const char* mode_set(char mode, const char* allowed, bool& upcase) {
  upcase = mode == 'Y' || mode == '!' || mode == 'b';
  if (mode == '9') return "0123456789 ";
  if (mode == 'Y') return "YN";
  return allowed ? allowed : kDefaultSet;
}
// The next key of an entry (0 for a click the view asks for). In a yes/no entry a click on a Y or an N of its
// row (the question's "(Y/N)", the answer) answers as typing it would.
uint16_t entry_key(int row, char mode, const LineView& view) {
  for (;;) {
    const Input in = read_key();
    if (in.is_key()) return in.key;
    if (view.clicked && in.kind == InputKind::Press && in.button == MouseButton::Left) {
      *view.clicked = in;
      return 0;
    }
    if (mode != 'Y' || in.kind != InputKind::Release || in.row != row) continue;
    if (in.button != MouseButton::Left && in.button != MouseButton::None) continue;
    SavedCursor cursor;
    set_cursor_vars(in.row, in.col);
    const uint8_t ch = upper(uint8_t(read_cell() & 0xFF));
    if (ch == 'Y' || ch == 'N') return pc::key_for_char(ch);
  }
}
}  // namespace

uint16_t edit_line(int row, int col, char* buf, const uint16_t* exit_keys, char mode, const char* allowed,
                   bool offered, LineView view) {
  bool upcase = false;
  const char* set = mode_set(mode, allowed, upcase);
  const int width = int(std::strlen(buf));
  // An entry that keeps its cursor lets it stand just past the last character.
  const int last = view.keep ? width : width - 1;
  Window win{row, col, view.shown > 0 ? view.shown : width, width};
  int pos = 0;

  win.show(buf, 0);
  move_cursor(row, col);
  for (uint16_t k = entry_key(row, mode, view);; k = entry_key(row, mode, view)) {
    if (k == 0 && view.clicked && *view.clicked) return 0;
    if (key_in_list(exit_keys, k)) return k;
    // Every branch below touches the buffer only at 0 <= pos < width.
    const bool inside = pos >= 0 && pos < width;
    // An offered text is kept by any editing key; only a character typed
    // first replaces it (Ins changes nothing, so it keeps the offer).
    if (k != key::Ins && (k & 0xFF) < 0x20) offered = false;
    int from = pos;  // the first position to show again
    switch (k) {
      case key::Left: pos--; break;
      case key::Right: pos++; break;
      case key::Home: pos = 0; break;
      case key::End: pos = view.keep ? end_of_text(buf, width) : last; break;
      case key::CtrlY:
        for (int i = pos; i < width; i++) buf[i] = ' ';
        break;
      case key::Backspace:
        if (pos == 0) {
          pos = -1;
        } else {
          pos--;
          if (pos >= 0 && pos < width) delete_at(buf, pos, width);
          from = pos;
        }
        break;
      case key::Del:
      case key::CtrlG:
        if (inside) delete_at(buf, pos, width);
        break;
      case key::CtrlT:
        // The word and the blank after it; a blank always enters at the end,
        // so the width bounds the loop.
        for (int n = 0; inside && n < width; n++)
          if (delete_at(buf, pos, width) == ' ') break;
        break;
      case key::Ins: break;
      default:
        type_char(uint8_t(k & 0xFF), {buf, width, set, upcase, view.keep}, win, pos, offered);
        break;
    }
    if (pos > last || pos < 0) return k;
    cursor_hidden();
    if (win.follow(pos)) from = win.offset;
    win.show(buf, from);
    win.put_cursor(pos);
    cursor_normal();
  }
}

int ask_yes_no(const char* question, bool flat) {
  ParkedLayer parked;
  cursor_hidden();
  SavedCursor cursor;
  const int cols = Display.video.cols;
  const Rect rows{0, 0, 1, cols - 1};
  char answer[2] = "N";
  {
    // Without room on the heap the question is still asked (the exit must
    // stay possible); the two rows are then recomposed from the Layers.
    PopUp popup(rows, kStyleBlank, flat);
    bios_scroll(kScrollUp, 0, Display.modes.dialog_colour, Rect{0, 0, 0, cols - 1});
    write_string_at(0, 0, question, Display.modes.dialog_colour);
    cursor_normal();
    edit_line(0, int(std::strlen(question)) + 1, answer, Ui.line.default_exit_keys, 'Y', nullptr);
    cursor_hidden();
    if (!popup.open()) repaint_rect(rows, whole_table(flat));
  }
  parked.restore();
  cursor.restore();
  cursor_normal();
  return answer[0] == 'Y' ? 1 : 0;
}

// The stack holds 50 values. Deeper pushes are counted but not stored, so
// every pop still matches its push; such a pop gives 0 (the flags' off state).
void push_value(int16_t v) {
  if (Ui.line.value_count < 50) Ui.line.values[Ui.line.value_count] = v;
  if (Ui.line.value_count < INT16_MAX) Ui.line.value_count++;
}

int16_t pop_value() {
  if (Ui.line.value_count <= 0) return 0;
  Ui.line.value_count--;
  return Ui.line.value_count < 50 ? Ui.line.values[Ui.line.value_count] : 0;
}
