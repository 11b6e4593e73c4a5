// The status line at the right end of row 0.
#include "display/display.h"
#include "display/state.h"
#include "display/guards.h"

void draw_status(bool flat) {
  SavedCursor cursor;
  // Copied before set_cursor_vars() below moves the cursor variables to the status area.
  const int row = TheDisplay.video.cursor_row, col = TheDisplay.video.cursor_col;  // the position shown
  Kept<uint8_t> text_colour(TheDisplay.video.text_colour);
  cursor_hidden();
  const Layer& a = TheDisplay.modes.status_area;
  set_cursor_vars(a.rect.top, a.rect.left);
  // A zero here would end the string at its first character, so no drawing character shows as a
  // space. draw_blank overrides either.
  char sign = char(TheDisplay.modes.draw_char ? TheDisplay.modes.draw_char : ' ');
  if (TheDisplay.modes.draw_blank) sign = 'B';
  // "SI*LL RR,CC" (flat mode: "SI*F  RR,CC"; `*` only while changes are not saved), put together by hand: it is
  // redrawn at every key, and printf's code is a long way to fetch then.
  auto two = [](char* p, int n) {
    // Only the last two digits are kept: 7 gives "07" and 142 gives "42".
    p[0] = char('0' + n % 100 / 10);
    p[1] = char('0' + n % 10);
  };
  const char mark = TheDisplay.modes.unsaved ? '*' : ' ';
  // The zeros at 6, 7, 9 and 10 are filled in below and the last one ends the string. Layer 3 at
  // row 5, column 42 gives "03 05,42" after the three leading characters; flat mode keeps the F
  // and two spaces.
  char text[12] = {sign, char(TheDisplay.modes.insert_mode), mark, 'F', ' ', ' ', 0, 0, ',', 0, 0, 0};
  if (!flat) two(text + 3, TheDisplay.lay.current_layer);
  two(text + 6, row);
  two(text + 9, col);
  TheDisplay.video.text_colour = TheDisplay.modes.highlight_colour;
  print_string(text);
  cursor.restore();
  text_colour.restore();
  cursor_normal();
}

namespace {
// Returns a reference, so that reading, setting and flipping a mode share one mapping. F1ToCaller
// leaves the switch and gets the word returned after it.
int16_t& mode_word(Mode m) {
  switch (m) {
    case Mode::Flat: return TheDisplay.modes.flat;
    case Mode::Undertype: return TheDisplay.modes.undertype;
    case Mode::Autojoin: return TheDisplay.modes.autojoin;
    case Mode::Snow: return TheDisplay.video.snow;
    case Mode::StatusLine: return TheDisplay.modes.status_flag;
    case Mode::F1ToCaller: break;
  }
  return TheDisplay.keys.f1_to_caller;
}
}  // namespace

int16_t mode(Mode m) { return mode_word(m); }
void set_mode(Mode m, int16_t value) { mode_word(m) = value; }
// Any nonzero value flips to 0, not just 1, so a mode set to 2 comes back as 1 after two flips.
void flip_mode(Mode m) { mode_word(m) = mode_word(m) ? 0 : 1; }

void set_draw_modes(int16_t single, int16_t dbl, int16_t blank, uint8_t ch) {
  TheDisplay.modes.draw_single = single;
  TheDisplay.modes.draw_double = dbl;
  TheDisplay.modes.draw_blank = blank;
  TheDisplay.modes.draw_char = ch;
}

void set_paint_colour(uint8_t attr) { TheDisplay.modes.paint_colour = attr; }
void set_unsaved_mark(bool unsaved) { TheDisplay.modes.unsaved = unsaved; }

void set_colours(uint8_t text, uint8_t frame) {
  TheDisplay.video.text_colour = text;
  TheDisplay.video.frame_colour = frame;
}

void set_dialog_colours(uint8_t dialog, uint8_t highlight) {
  TheDisplay.modes.dialog_colour = dialog;
  TheDisplay.modes.highlight_colour = highlight;
}

void set_status_area(const Layer& area) { TheDisplay.modes.status_area = area; }
void set_help_viewer(void (*show)()) { TheDisplay.keys.on_help = show; }
// Assigns over the same object, so the read-only Display reference stays valid and sees the
// default values.
void reset_display() { TheDisplay = DisplayState{}; }
