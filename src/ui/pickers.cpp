// The colour picker, the option picker and its two option sets: the box-type
// picker and the character picker.
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "display/keys.h"
#include "ui/typeahead.h"
#include "ui/ui.h"

namespace {

// ---- static option sets ----
const char* const kBoxTexts[5] = {" S)ingle ", " D)ouble ", " Combo 1) ", " Combo 2) ", "B)lank"};
const int16_t kBoxColumns[5] = {3, 19, 36, 51, 67};
const char kBoxTitle[] = " Pick Box Type With First Letter or Use Cursor Keys and Press Enter ";

const char kCharTitle[] = " \x04 Select character to use \x04 RETURN selects \x04 ESCAPE aborts \x04 ";

// One one-character text per character 1 to 255; 0x90 and 0x98 show as P and X.
struct CharTexts {
  char text[255][2];
  const char* ptr[255];
  char hot[256];
  CharTexts() {
    for (int k = 0; k < 255; k++) {
      int ch = k + 1;
      text[k][0] = char(ch == 0x90 ? 'P' : ch == 0x98 ? 'X' : ch);
      text[k][1] = 0;
      ptr[k] = text[k];
      hot[k] = char(0xFF);
    }
    hot[255] = 0;
  }
};
const CharTexts& chars() {
  static const CharTexts texts;
  return texts;
}

// ---- colour picker ----
const char kColourTop[] = " \x04 RETURN selects \x04\x04 ESCAPE aborts \x04 ";
const char kColourBottom[] = " \x04 Toggle blink with GREY PLUS \x04 ";

// Grid slot (0-14) of foreground f in the row of background b; -1 for f == b.
int colour_slot(int b, int f) {
  if (f == b) return -1;
  return f > b ? f - 1 : f;
}


void write_option(const OptionPicker& p, int i, uint8_t colour) {
  if (i < 0 || i >= p.count || !p.texts || !p.positions || !p.texts[i]) return;
  write_string_at(p.positions[i][0], p.positions[i][1], p.texts[i], colour);
}


// The colour grid's window: in the corner opposite the cursor.
Rect colour_window() {
  const int rows = Display.video.rows, cols = Display.video.cols;
  const int top = rows / 2 > Display.video.cursor_row ? rows - 10 : 0;
  const int left = cols / 2 > Display.video.cursor_col ? cols - 47 : 0;
  return Rect{top, left, top + 9, left + 46};
}

// The frame, the texts and the 120 colours; the cursor goes to `current`.
void draw_colour_grid(const Rect& window, uint8_t current) {
  const uint8_t dialog = Display.modes.dialog_colour;
  bios_scroll(kScrollUp, 0, dialog, window);
  set_colours(dialog, dialog);
  draw_frame(window, kStyleCombo1, screen_pen(dialog));
  write_string_at(window.top, window.left + 6, kColourTop, dialog);
  write_string_at(window.bottom, window.left + 7, kColourBottom, dialog);
  set_window(window.inset(1), dialog);

  // The current colour may not be in the grid: blink is ignored, and an
  // invisible colour starts on the next foreground of its row, which stands
  // where it would have been.
  int cb = (current >> 4) & 7, cf = current & 15;
  if (cf == cb) cf++;
  int cur_row = window.top + 1, cur_col = window.left + 2;
  char number[8];
  for (int a = 0; a < 128; a++) {
    int b = (a >> 4) & 7, f = a & 15;
    int slot = colour_slot(b, f);
    if (slot < 0) continue;
    int row = window.top + 1 + b, col = window.left + 1 + 3 * slot;
    std::snprintf(number, sizeof number, "%3d", a);
    write_string_at(row, col, number, uint8_t(a));
    if (b == cb && f == cf) cur_row = row, cur_col = col + 1;
  }
  move_cursor(cur_row, cur_col);
}

// Clicks on a choice: the first selects it, a click on the one selected
// (the second of a double click) chooses it.
struct Clicks {
  bool armed = false;
  // A press of the first button on choice `at` (-1: none), `selected` the
  // one selected now; returns whether the choice is to move there.
  bool press(const Input& in, int at, int selected) {
    if (in.kind != InputKind::Press || in.button != MouseButton::Left) return false;
    armed = at >= 0 && at == selected;
    return at >= 0 && at != selected;
  }
  // Whether the report chooses `at`.
  bool chooses(const Input& in, int at, int selected) {
    const bool yes = in.kind == InputKind::Release && armed && at >= 0 && at == selected;
    if (in.kind == InputKind::Release) armed = false;
    return yes;
  }
};

// The grid's cell under a mouse report, as the cursor stands on it (its
// number's middle digit); nullopt off the colours.
std::optional<std::pair<int, int>> grid_cell(const Rect& window, const Input& in) {
  const int b = in.row - (window.top + 1), slot = (in.col - (window.left + 1)) / 3;
  if (b < 0 || b > 7 || in.col < window.left + 1 || slot < 0) return std::nullopt;
  for (int f = 0; f < 16; f++)
    if (colour_slot(b, f) == slot) return std::pair{in.row, window.left + 2 + 3 * slot};
  return std::nullopt;
}

// The grid's keys until Enter (true) or Esc (false).
bool choose_in_grid(const Rect& window) {
  Clicks clicks;
  for (;;) {
    const Input in = read_key();
    if (in.kind == InputKind::Wheel) {
      move_in_window(Display.video.cursor_row + (in.button == MouseButton::WheelUp ? -1 : 1), Display.video.cursor_col);
      continue;
    }
    if (in.is_mouse()) {
      const std::optional<std::pair<int, int>> cell = grid_cell(window, in);
      const int at = cell ? cell->first * 256 + cell->second : -1;
      const int here = Display.video.cursor_row * 256 + Display.video.cursor_col;
      if (clicks.press(in, at, here)) move_in_window(cell->first, cell->second);
      if (clicks.chooses(in, at, here)) return true;
      continue;
    }
    const uint16_t k = in.key;
    if (k == key::Enter) return true;
    if (k == key::Esc) return false;
    const int row = Display.video.cursor_row, col = Display.video.cursor_col;
    if (k == key::Right) {
      if (col + 3 <= Display.video.win_right) move_in_window(row, col + 3);
      else move_in_window(row + 1, Display.video.win_left + 1);
    } else if (k == key::Left) {
      if (col - 3 >= Display.video.win_left) move_in_window(row, col - 3);
      else move_in_window(row - 1, Display.video.win_right - 1);
    } else if (k == key::Up) {
      move_in_window(row - 1, col);
    } else if (k == key::Down) {
      move_in_window(row + 1, col);
    } else if (k == key::GreyPlus) {
      modify_attrs(window.inset(1), 0x80);
    }
  }
}

// The option picker's window: frame, centred title and every option, the
// option `s` selected.
void draw_options(OptionPicker& p, int s) {
  const int title_len = p.title ? int(std::strlen(p.title)) : 0;
  p.title_row = p.rect.top;
  p.title_column = int16_t(p.rect.left + (p.rect.width() - title_len) / 2);
  bios_scroll(kScrollUp, 0, p.normal_colour, p.rect);
  set_colours(Display.video.text_colour, p.normal_colour);
  draw_frame(p.rect, p.frame_style, screen_pen(p.normal_colour));
  if (p.title) write_string_at(p.title_row, p.title_column, p.title, p.normal_colour);
  for (int i = 0; i < p.count; i++) write_option(p, i, p.normal_colour);
  write_option(p, s, p.selected_colour);
}

// The option a hot key stands for; -1 for none.
int hot_option(const OptionPicker& p, uint8_t c) {
  const int hot_count = p.hot_keys ? int(std::strlen(p.hot_keys)) : 0;
  for (int i = 0; i < p.count && i < hot_count; i++)
    if (c && uint8_t(p.hot_keys[i]) == c) return i;
  return -1;
}

// The option a cursor key moves to from `s`.
int option_moved(const OptionPicker& p, int s, uint16_t k) {
  const int last = p.count - 1;
  const bool one_row = p.per_row >= p.count - 1;
  switch (k) {
    case key::Left: return s > 0 ? s - 1 : last;
    case key::Right:
    case key::Space: return s < last ? s + 1 : 0;
    case key::Home: return 0;
    case key::End: return last;
    case key::Down:
      if (one_row) return s < last ? s + 1 : 0;
      return s + p.per_row <= last ? s + p.per_row : s;
    case key::Up:
      if (one_row) return s > 0 ? s - 1 : last;
      return s - p.per_row >= 0 ? s - p.per_row : s;
    default: return s;
  }
}

// The option whose text a mouse report falls on; -1 for none.
int option_at(const OptionPicker& p, const Input& in) {
  for (int i = 0; i < p.count && p.texts && p.positions; i++) {
    const int len = p.texts[i] ? int(std::strlen(p.texts[i])) : 0;
    if (in.row == p.positions[i][0] && in.col >= p.positions[i][1] && in.col < p.positions[i][1] + len) return i;
  }
  return -1;
}

// The picker's keys until Enter, Esc (nothing) or a hot key.
std::optional<int> choose_option(const OptionPicker& p, int s) {
  TypeAhead typed;
  Clicks clicks;
  auto text = [&p](int i) { return p.texts ? p.texts[i] : nullptr; };
  for (;;) {
    const Input in = read_key();
    if (in.is_mouse()) {
      const int at = option_at(p, in), before = s;
      if (clicks.press(in, at, s)) s = at;
      if (clicks.chooses(in, at, s)) return s;
      if (in.kind == InputKind::Wheel) s = option_moved(p, s, in.button == MouseButton::WheelUp ? key::Left : key::Right);
      write_option(p, before, p.normal_colour);
      write_option(p, s, p.selected_colour);
      continue;
    }
    const uint16_t k = in.key;
    if (k == key::Enter) return s;
    if (k == key::Esc) return std::nullopt;
    const int before = s;
    const uint8_t c = in.ch();
    const int hot = hot_option(p, upper(c));
    // A hot key chooses; a typed character finds an option; a key that
    // moves (Space when no option begins with a blank) forgets what was
    // typed; a character that does neither beeps.
    const int found = hot < 0 && TypeAhead::searches(c) ? typed.find(c, p.count, s, text) : -1;
    if (hot >= 0) {
      s = hot;
    } else if (found >= 0) {
      s = found;
    } else if (const int moved = option_moved(p, s, k); moved != s) {
      s = moved;
      typed.forget();
    } else if (TypeAhead::searches(c)) {
      beep();
    }
    write_option(p, before, p.normal_colour);
    write_option(p, s, p.selected_colour);
    if (hot >= 0) return s;
  }
}
}  // namespace

std::optional<uint8_t> pick_colour(std::optional<uint8_t> start) {
  cursor_normal();
  KeptColours colours;
  const uint8_t current = start ? *start : Display.lay.layers[top_layer_at_cursor()].inside_colour;
  ParkedLayer parked;
  const Rect window = colour_window();
  PopUp popup(window, kStyleSingle);
  // No room to save what the window covers: nothing is chosen.
  if (!popup.open()) return std::nullopt;
  draw_colour_grid(window, current);
  if (!choose_in_grid(window)) return std::nullopt;
  return read_attr();
}

std::optional<int> pick_option(OptionPicker& p, int start) {
  ParkedLayer parked;
  // Saved before the frame and title move it, so that the picker leaves the
  // cursor where it found it.
  SavedCursor cursor;
  cursor_hidden();
  std::optional<int> chosen;
  {
    PopUp popup(p.rect, kStyleBlank);
    // No room to save the window: the picker does not open and counts as left.
    if (popup.open()) {
      // A start that is no option of this picker starts on the first.
      int s = start;
      if (s < 0 || s >= p.count) s = 0;
      draw_options(p, s);
      chosen = choose_option(p, s);
      cursor.restore();
    }
  }
  cursor.restore();
  parked.restore();
  cursor_normal();
  return chosen;
}

std::optional<int> pick_option_on_row(OptionPicker& p, int start) {
  for (int i = 0; i < p.count && p.positions; i++) p.positions[i][0] = int16_t(Display.video.rows - 2);
  return pick_option(p, start);
}

std::optional<uint8_t> pick_box_type() {
  OptionPicker& p = Ui.pick.box_type;
  p.rect = Rect{Display.video.rows - 3, 0, Display.video.rows - 1, Display.video.cols - 1};
  p.normal_colour = Display.modes.dialog_colour;
  p.selected_colour = Display.modes.highlight_colour;
  const std::optional<int> style = pick_option_on_row(p, Ui.pick.shared_start);
  if (!style) return std::nullopt;
  return uint8_t(*style);
}

std::optional<uint8_t> choose_any_char() {
  SavedCursor cursor;
  cursor_hidden();
  OptionPicker& p = Ui.pick.char_picker;
  const int rows = Display.video.rows, cols = Display.video.cols;
  const int top = rows / 2 > Display.video.cursor_row ? rows - 10 : 0;
  const int left = cols / 2 > Display.video.cursor_col ? cols - 67 : 0;
  p.rect = Rect{top, left, top + 9, left + 66};
  for (int i = 0; i < 255; i++) {
    Ui.pick.char_positions[i][0] = int16_t(top + 1 + i / 32);
    Ui.pick.char_positions[i][1] = int16_t(left + 2 + 2 * (i % 32));
  }
  p.normal_colour = Display.modes.dialog_colour;
  p.selected_colour = Display.modes.highlight_colour;
  Ui.pick.shared_start = Ui.pick.remembered_char;
  const std::optional<int> index = pick_option(p, Ui.pick.shared_start);
  cursor.restore();
  if (!index) return std::nullopt;
  Ui.pick.remembered_char = uint8_t(*index);
  return uint8_t(*index + 1);
}

void init_pickers(PickerState& p) {
  OptionPicker& b = p.box_type;
  b.count = 5;
  b.texts = kBoxTexts;
  for (int i = 0; i < 5; i++) p.box_positions[i][1] = kBoxColumns[i];
  b.positions = p.box_positions;
  b.hot_keys = "SD12B";
  b.frame_style = 2;
  b.title = kBoxTitle;
  b.per_row = 5;

  OptionPicker& c = p.char_picker;
  c.count = 254;
  c.texts = chars().ptr;
  c.positions = p.char_positions;
  c.hot_keys = chars().hot;
  c.frame_style = 2;
  c.title = kCharTitle;
  c.per_row = 32;
}
