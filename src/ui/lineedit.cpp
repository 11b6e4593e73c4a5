// The one-line field editor, the yes/no question on the top rows and the
// value stack that keeps a flag across a dialog.
#include <cstring>

#include "display/keys.h"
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

void show_from(int row, int col, const char* buf, int pos) {
  write_string_at(row, col + pos, buf + pos, Display.modes.highlight_colour);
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
}  // namespace

uint16_t edit_line(int row, int col, char* buf, const uint16_t* exit_keys, char mode, const char* allowed,
                   bool offered) {
  bool upcase = false;
  const char* set = mode_set(mode, allowed, upcase);
  const int width = int(std::strlen(buf));
  const int last = width - 1;
  int pos = 0;

  write_string_at(row, col, buf, Display.modes.highlight_colour);
  move_cursor(row, col);
  for (uint16_t k = next_key();; k = next_key()) {
    if (key_in_list(exit_keys, k)) return k;
    // Every branch below touches the buffer only at 0 <= pos <= last.
    const bool inside = pos >= 0 && pos <= last;
    // An offered text is kept by any editing key; only a character typed
    // first replaces it (Ins changes nothing, so it keeps the offer).
    if (k != key::Ins && (k & 0xFF) < 0x20) offered = false;
    switch (k) {
      case key::Left: pos--; break;
      case key::Right: pos++; break;
      case key::Home: pos = 0; break;
      case key::End: pos = last; break;
      case key::CtrlY:
        for (int i = pos; i <= last; i++) buf[i] = ' ';
        break;
      case key::Backspace:
        if (pos == 0) {
          pos = -1;
        } else {
          pos--;
          if (pos >= 0 && pos <= last) delete_at(buf, pos, width);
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
      default: {
        uint8_t ch = uint8_t(k & 0xFF);
        if (ch == 0) break;
        if (upcase) ch = upper(ch);
        if (!std::strchr(set, char(ch))) break;
        if (offered) {
          std::memset(buf, ' ', size_t(width));
          write_string_at(row, col, buf, Display.modes.highlight_colour);
          offered = false;
        }
        if (!inside) {
          pos++;
          break;
        }
        if (Display.modes.insert_mode == 'I')
          for (int i = last; i > pos; i--) buf[i] = buf[i - 1];
        buf[pos] = char(ch);
        show_from(row, col, buf, pos);
        pos++;
        break;
      }
    }
    if (pos > last || pos < 0) return k;
    cursor_hidden();
    show_from(row, col, buf, pos);
    move_cursor(row, col + pos);
    cursor_normal();
  }
}

int ask_yes_no(const char* question) {
  ParkedLayer parked;
  cursor_hidden();
  SavedCursor cursor;
  StackedValue screen_only(Display.lay.screen_only, 1);
  const int cols = Display.video.cols;
  const Rect rows{0, 0, 1, cols - 1};
  char answer[2] = "N";
  {
    // Without room on the heap the question is still asked (the exit must
    // stay possible); the two rows are then recomposed from the Layers.
    PopUp popup(rows, kStyleBlank);
    bios_scroll(kScrollUp, 0, Display.modes.dialog_colour, Rect{0, 0, 0, cols - 1});
    write_string_at(0, 0, question, Display.modes.dialog_colour);
    cursor_normal();
    edit_line(0, int(std::strlen(question)) + 1, answer, Ui.line.default_exit_keys, 'Y', nullptr);
    cursor_hidden();
    if (!popup.open()) repaint_rect(rows);
  }
  screen_only.restore();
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
