// The menu engine: one engine runs every menu table, the menu bar of four
// pull-downs and the pop-ups moved into the corner opposite the cursor.
#include "display/keys.h"
#include "ui/ui.h"

UiState Ui;

namespace {

constexpr uint16_t kBarExitKeys[] = {key::Right, key::Left, key::Esc, 0};
constexpr uint16_t kPopUpExitKeys[] = {key::Esc, 0};


int text_length(const char* s) {
  int n = 0;
  while (s && s[n]) n++;
  return n;
}

// Restores the newest menu window and forgets it.
void close_window() {
  if (Ui.menu.open_count <= 0) return;
  pop_restore();
  Ui.menu.open_count--;
}

void close_all_windows() {
  while (Ui.menu.open_count > 0) close_window();
}

// The bar covers the row inside the frame; only the attributes change.
void paint_bar(const Menu& m, int row, uint8_t attr) {
  if (row <= m.top || row >= m.bottom) return;
  set_cursor_vars(row, m.left + 1);
  colour_run(attr, m.right - m.left - 1);
}

// Where the selectable entries stand: their rows, table indexes and hot keys.
struct Choices {
  int16_t row[kMaxMenuChoices];
  int16_t index[kMaxMenuChoices];
  uint8_t hot[kMaxMenuChoices];
  int count = 0;
};

// Frame and entries of the window, in the dialog colour.
void draw_menu(const Menu& m, Choices& ch) {
  const uint8_t dialog = Display.modes.dialog_colour;
  bios_scroll(kScrollUp, 0, dialog, m.rect());
  {
    Kept<uint8_t> frame(Display.video.frame_colour, dialog);
    draw_frame(m.rect(), kStyleCombo1);
  }

  int row = m.top;
  for (int i = 0; i < m.item_count && m.items; i++) {
    const MenuItem& it = m.items[i];
    row += it.gap + 1;
    // An entry that would fall on or below the bottom frame line is left out.
    if (row >= m.bottom) break;
    const char* text = it.text ? it.text : "";
    if (it.kind == kTitle) {
      int col = m.left + (m.right - m.left + 1 - text_length(text)) / 2;
      write_string_at(row, col, text, dialog);
      continue;
    }
    write_string_at(row, m.left + 2, text, dialog);
    if (it.kind == kToggle && it.action.flag)
      write_string(*it.action.flag == 0 ? " ON" : " OFF", dialog);
    if (it.kind == kInactive || ch.count >= kMaxMenuChoices) continue;
    ch.row[ch.count] = int16_t(row);
    ch.index[ch.count] = int16_t(i);
    ch.hot[ch.count] = upper(uint8_t(text[0]));
    ch.count++;
  }
}
}  // namespace

int run_menu(Menu& m, const uint16_t* exit_keys) {
  // The flag comes back as it was on every way out but the two below that
  // hand the design back to the outermost caller's setting.
  Kept<int16_t> screen_only(Display.lay.screen_only, 1);
  if (Ui.menu.open_count == 0) Ui.menu.outer_screen_only = screen_only.old();
  cursor_hidden();
  if (!save_rect(m.rect(), kStyleBlank)) {
    // Nothing was opened; the key pressed at the message tells the caller how to go on.
    siren();
    return 0;
  }
  Ui.menu.open_count++;

  Choices ch;
  draw_menu(m, ch);
  if (ch.count == 0) {
    // A table without selectable entries shows until an exit key.
    for (;;) {
      read_key();
      if (key_in_list(exit_keys, Display.keys.key)) break;
    }
    close_window();
    return 0;
  }

  int sel = 0;
  for (int i = 0; i < ch.count; i++) {
    if (ch.index[i] == m.current) {
      sel = i;
      break;
    }
  }
  m.current = ch.index[sel];
  paint_bar(m, ch.row[sel], Display.modes.highlight_colour);

  for (;;) {
    read_key();
    if (key_in_list(exit_keys, Display.keys.key)) {
      close_window();
      return 0;
    }
    const int was = sel;
    const uint8_t c = upper(Display.keys.key_char);
    for (int i = 0; i < ch.count; i++) {
      if (c != 0 && ch.hot[i] == c) {
        // The first entry with that letter wins; later ones need the cursor keys.
        sel = i;
        set_key(key::Enter);
        break;
      }
    }
    paint_bar(m, ch.row[was], Display.modes.dialog_colour);
    switch (Display.keys.key) {
      case key::Up:
      case key::Left:
        sel = sel == 0 ? ch.count - 1 : sel - 1;
        break;
      case key::Down:
      case key::Right:
      case key::Space:
        sel = sel == ch.count - 1 ? 0 : sel + 1;
        break;
      case key::Home:
        sel = 0;
        break;
      case key::End:
        sel = ch.count - 1;
        break;
      default:
        break;
    }
    m.current = ch.index[sel];
    if (Display.keys.key != key::Enter) {
      paint_bar(m, ch.row[sel], Display.modes.highlight_colour);
      continue;
    }

    const MenuItem& it = m.items[ch.index[sel]];
    switch (it.kind) {
      case kPushKey:
        set_key(it.code);
        close_window();
        return 1;
      case kSubMenu: {
        int r = it.action.menu ? run_menu(*it.action.menu, exit_keys) : 0;
        set_key(r == 1 ? key::Esc : key::Enter);
        if (Ui.menu.open_count > 0) close_window();
        return 0;
      }
      case kToggle:
        if (it.action.flag) *it.action.flag = *it.action.flag == 0 ? 1 : 0;
        close_all_windows();
        screen_only.keep();
        Display.lay.screen_only = Ui.menu.outer_screen_only;
        set_key(key::Esc);
        return 0;
      case kCall:
        // The function starts at the user's cursor, and the caller can still pop it.
        pop_cursor();
        push_cursor();
        cursor_normal();
        if (it.code == 1) close_all_windows();
        screen_only.keep();
        Display.lay.screen_only = Ui.menu.outer_screen_only;
        if (it.action.call) it.action.call();
        // A call that kept the windows open must not leave them on the heap.
        close_all_windows();
        cursor_hidden();
        set_key(key::Esc);
        return 0;
      default:
        paint_bar(m, ch.row[sel], Display.modes.highlight_colour);
        break;
    }
  }
}

int run_menu_bar() {
  Menu* const bar[4] = {&Ui.menu.draw, &Ui.menu.box_field, &Ui.menu.files, &Ui.menu.potluck};
  Ui.menu.open_count = 0;
  ParkedLayer parked;
  cursor_hidden();
  int result = 0;
  do {
    if (Ui.menu.pulldown < 0 || Ui.menu.pulldown > 3) Ui.menu.pulldown = 0;
    result = run_menu(*bar[Ui.menu.pulldown], kBarExitKeys);
    if (result == 1) break;
    if (Display.keys.key == key::Left) Ui.menu.pulldown = int16_t(Ui.menu.pulldown == 0 ? 3 : Ui.menu.pulldown - 1);
    else if (Display.keys.key == key::Right) Ui.menu.pulldown = int16_t(Ui.menu.pulldown == 3 ? 0 : Ui.menu.pulldown + 1);
  } while (Display.keys.key != key::Esc);
  parked.restore();
  cursor_normal();
  return result;
}

void pop_up_menu(Menu& menu) {
  SavedCursor cursor;
  ParkedLayer parked;
  Menu copy = menu;
  const int height = menu.bottom - menu.top, width = menu.right - menu.left;
  const int rows = Display.video.rows, cols = Display.video.cols;
  if (rows / 2 > Display.video.cursor_row) {
    copy.bottom = int16_t(rows - 1);
    copy.top = int16_t(rows - 1 - height);
  } else {
    copy.top = 0;
    copy.bottom = int16_t(height);
  }
  if (cols / 2 > Display.video.cursor_col) {
    copy.right = int16_t(cols - 1);
    copy.left = int16_t(cols - 1 - width);
  } else {
    copy.left = 0;
    copy.right = int16_t(width);
  }
  Display.keys.pushed_key = int16_t(run_menu(copy, kPopUpExitKeys));
  menu.current = copy.current;
}
