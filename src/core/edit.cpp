// Keystroke editing: the editor proper.
#include "display/keys.h"
#include "boxes/boxes.h"
#include "core/core.h"
#include "core/undo.h"
#include "draw/draw.h"
#include "fields/fields.h"
#include "files/files.h"
#include "help/help.h"
#include "platform/pc.h"

namespace {

// The keys edit_step carries out itself, in the order it looks them up.
constexpr uint16_t kEditKeys[] = {key::Ins,   key::Enter,     key::Backspace, key::GreyMinus, key::CtrlC,
                                  key::GreyPlus, key::Home,   key::End,       key::Right,     key::Left,
                                  key::Up,    key::Down,      key::CtrlRight, key::Tab,       key::ShiftTab,
                                  key::CtrlLeft, key::PgUp,   key::PgDn,      key::Del,       key::F10,
                                  0};
static_assert(sizeof kEditKeys / sizeof kEditKeys[0] == 21, "twenty edit keys");

int row() { return Display.video.cursor_row; }
int col() { return Display.video.cursor_col; }
uint8_t screen_char() { return uint8_t(read_cell() & 0xFF); }

// A position the current Layer does not show: typing there is refused (or
// goes invisibly into the current Layer with undertype).
bool covered() { return !Display.modes.flat && !owns_cursor() && !Display.modes.undertype; }

void step_left() {
  if (col() == Display.video.win_left) move_in_window(row() - 1, Display.video.win_right);
  else move_in_window(row(), col() - 1);
}

void step_right() {
  if (col() == Display.video.win_right) move_in_window(row() + 1, Display.video.win_left);
  else move_in_window(row(), col() + 1);
}

void word_right() {
  cursor_hidden();
  if (col() == Display.video.win_right) {
    move_in_window(row() + 1, Display.video.win_left);
  } else {
    // A failed move (cursor outside the window) ends the walk.
    while (screen_char() > 0x20 && col() < Display.video.win_right)
      if (!move_in_window(row(), col() + 1)) break;
    if (col() < Display.video.win_right && move_in_window(row(), col() + 1)) {
      while (screen_char() <= 0x20 && col() < Display.video.win_right)
        if (!move_in_window(row(), col() + 1)) break;
    }
  }
  cursor_normal();
}

void word_left() {
  cursor_hidden();
  if (col() == Display.video.win_left) {
    move_in_window(row() - 1, Display.video.win_right);
  } else {
    while (screen_char() > 0x20 && col() > Display.video.win_left)
      if (!move_in_window(row(), col() - 1)) break;
    if (col() > Display.video.win_left && move_in_window(row(), col() - 1)) {
      while (screen_char() <= 0x20 && col() > Display.video.win_left)
        if (!move_in_window(row(), col() - 1)) break;
    }
  }
  cursor_normal();
}

// Moves the current Layer's Cells of one screen row between two columns by
// one position (+1 right, -1 left); the Cell shifted out is lost.
void shift_row(int r, int from, int to, int dir) { shift_layer_row(Display.lay.current_layer, r, from, to, dir); }

void delete_at_cursor() {
  if (covered()) return;
  cursor_hidden();
  const int r = row(), c = col(), right = Display.video.win_right;
  if (Display.modes.flat) absorb_rect(Rect{r, c, r, right});
  shift_row(r, c, right, -1);
  move_cursor(r, right);
  uint8_t attr = Display.modes.flat ? 0 : Display.video.text_colour;
  if (!Display.modes.flat && !owns_cursor() && !Display.modes.undertype) {
    // The row end is covered by another Layer: the blank still enters the
    // current Layer, or its last Cell would be left doubled.
    if (const Cell* cell = layer_cell(Display.lay.current_layer, r, right)) {
      uint8_t a = Display.modes.paint_colour ? Display.modes.paint_colour : attr;
      set_layer_cell(Display.lay.current_layer, r, right, Cell((a ? a << 8 : (*cell & 0xFF00)) | 0x20));
    }
  } else {
    put_cell(0x20, attr, design_pen());
  }
  repaint_rect(Rect{r, c, r, right});
  // The repainted last Cell belongs to the design, under the status line too.
  if (Display.modes.flat) absorb_rect(Rect{r, right, r, right}, whole_table(), {.status_area = true});
  move_cursor(r, c);
  cursor_normal();
}

void backspace() {
  bool erase = true;
  if (covered()) {
    if (col() == Display.video.win_left) {
      move_in_window(row() - 1, Display.video.win_right);
    } else {
      move_in_window(row(), col() - 1);
      erase = owns_cursor() != 0;
    }
  } else if (col() == Display.video.win_left) {
    if (row() == Display.video.win_top) erase = false;
    else move_cursor(row() - 1, Display.video.win_right);
  } else {
    move_cursor(row(), col() - 1);
  }
  if (!erase) return;
  put_cell(0x20, 0, design_pen());
  if (Display.modes.insert_mode == 'I') delete_at_cursor();
}

void type_char(uint8_t ch) {
  // A refused character must not shift the row it is refused on.
  if (Display.modes.insert_mode == 'I' && !covered()) {
    cursor_hidden();
    const int r = row(), c = col(), right = Display.video.win_right;
    if (Display.modes.flat) absorb_rect(Rect{r, c, r, right});
    shift_row(r, c, right, +1);
    repaint_rect(Rect{r, c, r, right});
    move_cursor(r, c);
    cursor_normal();
  }
  put_char(ch, design_pen());
  move_cursor(row(), col());
}

// Carries out an edit key; the key a menu entry handed on (F10), if any.
std::optional<uint16_t> edit_key(uint16_t k) {
  switch (k) {
    case key::Left:
      draw_step(k);
      step_left();
      break;
    case key::Right:
      draw_step(k);
      step_right();
      break;
    case key::Up:
      draw_step(k);
      move_in_window(row() - 1, col());
      break;
    case key::Down:
      draw_step(k);
      move_in_window(row() + 1, col());
      break;
    case key::ShiftTab:
      for (int i = 0; i < 8; i++) step_left();
      break;
    case key::Tab:
      for (int i = 0; i < 8; i++) step_right();
      break;
    case key::Home: move_in_window(row(), Display.video.win_left); break;
    case key::End: move_in_window(row(), Display.video.win_right); break;
    case key::PgUp: move_in_window(Display.video.win_top, col()); break;
    case key::PgDn: move_in_window(Display.video.win_bottom, col()); break;
    case key::Enter: move_in_window(row() + 1, Display.video.win_left); break;
    case key::CtrlC: move_cursor(row(), Display.video.win_left + (Display.video.win_right - Display.video.win_left) / 2); break;
    case key::CtrlRight: word_right(); break;
    case key::CtrlLeft: word_left(); break;
    case key::Backspace: backspace(); break;
    case key::Del: delete_at_cursor(); break;
    case key::F10: {
      // What a menu entry does by itself is a step of its own, apart from
      // the typing before and after it.
      record_step();
      std::optional<uint16_t> handed_on;
      {
        SavedCursor cursor;
        handed_on = run_menu_bar().handed_on();
      }
      record_step();
      return handed_on;
    }
    default: break;  // Ins (toggled by read_key), Grey + and Grey -
  }
  return std::nullopt;
}

}  // namespace

const uint16_t* edit_key_list() { return kEditKeys; }

namespace {
// The edit keys that move the cursor or change the design, and typed characters.
bool moves_or_types(uint16_t k) {
  if (k == key::Ins || k == key::F10 || k == key::GreyPlus || k == key::GreyMinus) return false;
  return key_in_list(kEditKeys, k) || (k & 0xFF) > 0x1F;
}

// The next key: the one a menu handed on, else the keyboard's; the mouse's
// reports are carried out on the way, and a drag hands on the key of the
// command that carries it out.
uint16_t take_key(std::optional<uint16_t>& handed_on, const uint16_t* list) {
  MouseGesture gesture;
  while (!handed_on) {
    const Input in = read_key();
    if (in.is_key()) return in.key;
    if (!in.is_mouse()) continue;
    handed_on = editor_mouse(in, gesture, list);
    if (Display.modes.status_flag) draw_status();
  }
  const uint16_t k = *handed_on;
  handed_on.reset();
  return k;
}
}  // namespace

namespace {
// Before each key wait: the settings are kept at once (a toggle or a
// choice in a menu too), and the status line is brought up to date.
void before_key_wait() {
  keep_settings();
  if (!Display.modes.status_flag) return;
  set_unsaved_mark(design_modified());
  draw_status();
}
}  // namespace

uint16_t edit_step(const uint16_t* list, std::optional<uint16_t> handed_on) {
  before_key_wait();
  cursor_normal();
  for (uint16_t k = take_key(handed_on, list);; k = take_key(handed_on, list)) {
    if (key_in_list(list, k)) return k;
    // After a drag the cursor may sit on the current box's frame, where no
    // edit key could move it.
    if (moves_or_types(k)) cursor_into_window();
    if (key_in_list(kEditKeys, k)) {
      handed_on = edit_key(k);
    } else if ((k & 0xFF) > 0x1F) {
      type_char(uint8_t(k & 0xFF));
    } else {
      beep();
    }
    check_heap_limit();
    before_key_wait();
    if (Display.modes.flat) leave_layer();
  }
}
