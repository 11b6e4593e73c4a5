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

// The bar covers the row inside the frame; only the attributes change.
void paint_bar(const Menu& m, int row, uint8_t attr) {
  if (row <= m.rect.top || row >= m.rect.bottom) return;
  set_cursor_vars(row, m.rect.left + 1);
  colour_run(attr, m.rect.width() - 2, screen_pen(attr));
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
  bios_scroll(kScrollUp, 0, dialog, m.rect);
  draw_frame(m.rect, kStyleCombo1, screen_pen(dialog));

  int row = m.rect.top;
  for (int i = 0; i < m.item_count && m.items; i++) {
    const MenuItem& it = m.items[i];
    row += it.gap + 1;
    // An entry that would fall on or below the bottom frame line is left out.
    if (row >= m.rect.bottom) break;
    const char* text = it.text ? it.text : "";
    if (it.kind == kTitle) {
      int col = m.rect.left + (m.rect.width() - text_length(text)) / 2;
      write_string_at(row, col, text, dialog);
      continue;
    }
    write_string_at(row, m.rect.left + 2, text, dialog);
    // A toggle's label says its state: "Toggle Auto-Join: OFF" until it is switched on.
    if (it.kind == kToggle && it.action.flag)
      write_string(*it.action.flag ? ": ON" : ": OFF", dialog);
    if (it.kind == kInactive || ch.count >= kMaxMenuChoices) continue;
    ch.row[ch.count] = int16_t(row);
    ch.index[ch.count] = int16_t(i);
    ch.hot[ch.count] = upper(uint8_t(text[0]));
    ch.count++;
  }
}

// The menu ends with this key: an exit key, or the one pressed at the heap's
// message when the window could not open.
MenuResult ended_by(const Input& in) {
  if (in == key::Left) return {MenuOutcome::Left, in};
  if (in == key::Right) return {MenuOutcome::Right, in};
  if (in == key::Esc) return {MenuOutcome::Closed, in};
  return {MenuOutcome::Returned, in};
}

// The selection at open: the menu's current entry, the first when it is none.
int first_selection(Menu& m, const Choices& ch) {
  int sel = 0;
  for (int i = 0; i < ch.count; i++) {
    if (ch.index[i] == m.current) {
      sel = i;
      break;
    }
  }
  m.current = ch.index[sel];
  return sel;
}

// Moves the selection for a key that is no exit key; true when the key
// chooses the selected entry (Enter, or the hot key that selected it).
bool move_selection(const Choices& ch, int& sel, uint16_t k, uint8_t c) {
  for (int i = 0; i < ch.count; i++) {
    if (c != 0 && ch.hot[i] == c) {
      // The first entry with that letter wins; later ones need the cursor keys.
      sel = i;
      return true;
    }
  }
  switch (k) {
    case key::Up:
    case key::Left: sel = sel == 0 ? ch.count - 1 : sel - 1; break;
    case key::Down:
    case key::Right:
    case key::Space: sel = sel == ch.count - 1 ? 0 : sel + 1; break;
    case key::Home: sel = 0; break;
    case key::End: sel = ch.count - 1; break;
    case key::Enter: return true;
    default: break;
  }
  return false;
}

MenuResult run_in(MenuWindows& w, Menu& m, const uint16_t* exit_keys);

// Carries out the chosen entry; nothing when the menu stays open.
std::optional<MenuResult> act(MenuWindows& w, const MenuItem& it, const uint16_t* exit_keys, const Input& chose) {
  switch (it.kind) {
    case kPushKey:
      // The caller takes the entry's key as the next key.
      w.close_newest();
      return MenuResult{MenuOutcome::Picked, Input(uint16_t(it.code))};
    case kSubMenu: {
      const MenuResult sub = it.action.menu ? run_in(w, *it.action.menu, exit_keys) : MenuResult{MenuOutcome::Closed, chose};
      w.close_newest();
      // A key chosen in a sub-menu is not handed on.
      return MenuResult{sub.outcome == MenuOutcome::Picked ? MenuOutcome::Closed : MenuOutcome::Returned, sub.input};
    }
    case kToggle:
      if (it.action.call) it.action.call();
      w.close_all();
      return MenuResult{MenuOutcome::Closed, chose};
    case kCall:
      // The function starts at the user's cursor, and the caller can still pop it.
      pop_cursor();
      push_cursor();
      cursor_normal();
      if (it.code == 1) w.close_all();
      if (it.action.call) it.action.call();
      // A call that kept the windows open must not leave them on the heap.
      w.close_all();
      cursor_hidden();
      return MenuResult{MenuOutcome::Closed, chose};
    default:
      return std::nullopt;
  }
}

// The entry a mouse report points at: the selectable entry on its row.
std::optional<int> entry_at(const Menu& m, const Choices& ch, const Input& in) {
  if (!m.rect.holds(in.row, in.col)) return std::nullopt;
  for (int i = 0; i < ch.count; i++)
    if (ch.row[i] == in.row) return i;
  return std::nullopt;
}

bool first_button(const Input& in) {
  return (in.kind == InputKind::Press || in.kind == InputKind::Release) &&
         (in.button == MouseButton::Left || (in.kind == InputKind::Release && in.button == MouseButton::None));
}

// The key loop of an open window with its entries drawn. A press on an
// entry selects it and its release there chooses it; a press outside the
// window closes it as Esc would (the menu bar opens the pull-down it fell on).
MenuResult choose(MenuWindows& w, Menu& m, const Choices& ch, const uint16_t* exit_keys) {
  int sel = first_selection(m, ch);
  paint_bar(m, ch.row[sel], Display.modes.highlight_colour);
  for (;;) {
    const Input in = read_key();
    if (in.is_key() && key_in_list(exit_keys, in.key)) {
      w.close_newest();
      return ended_by(in);
    }
    const int was = sel;
    bool chosen = false;
    if (in.is_mouse()) {
      if (!first_button(in)) continue;
      const std::optional<int> at = entry_at(m, ch, in);
      if (in.kind == InputKind::Press && !m.rect.holds(in.row, in.col)) {
        w.close_newest();
        return MenuResult{MenuOutcome::Closed, in};
      }
      if (!at) continue;
      sel = *at;
      chosen = in.kind == InputKind::Release;
    } else {
      chosen = move_selection(ch, sel, in.key, upper(in.ch()));
    }
    paint_bar(m, ch.row[was], Display.modes.dialog_colour);
    m.current = ch.index[sel];
    if (chosen) {
      if (const std::optional<MenuResult> done = act(w, m.items[ch.index[sel]], exit_keys, in)) return *done;
    }
    paint_bar(m, ch.row[sel], Display.modes.highlight_colour);
  }
}

MenuResult run_in(MenuWindows& w, Menu& m, const uint16_t* exit_keys) {
  cursor_hidden();
  if (const SaveAttempt opened = w.open(m.rect); !opened.saved) {
    // Nothing was opened; the key pressed at the heap's message tells the
    // caller how to go on.
    siren();
    return ended_by(opened.refused_by);
  }
  Choices ch;
  draw_menu(m, ch);
  if (ch.count > 0) return choose(w, m, ch, exit_keys);
  // A table without selectable entries shows until an exit key.
  Input in;
  do in = read_key();
  while (!key_in_list(exit_keys, in.key));
  w.close_newest();
  return ended_by(in);
}
}  // namespace

SaveAttempt MenuWindows::open(const Rect& r) {
  if (count_ >= kMaxOpen) return {};
  std::optional<PopUp>& slot = windows_[count_];
  slot.emplace(r, kStyleBlank);
  if (!slot->open()) {
    const SaveAttempt refused{false, slot->refused_by()};
    slot.reset();
    return refused;
  }
  count_++;
  Ui.menu.open_windows++;
  return {true, Input()};
}

void MenuWindows::close_newest() {
  if (count_ == 0) return;
  windows_[--count_].reset();
  Ui.menu.open_windows--;
}

void MenuWindows::close_all() {
  while (count_ > 0) close_newest();
}

int open_menu_windows() { return Ui.menu.open_windows; }

MenuResult run_menu(Menu& m, const uint16_t* exit_keys) {
  MenuWindows windows;
  return run_in(windows, m, exit_keys);
}

// A press outside the open pull-down, on another one's place, opens that one.
bool pulldown_pressed(Menu* const (&bar)[4], const Input& in) {
  if (in.kind != InputKind::Press) return false;
  for (int i = 0; i < 4; i++) {
    if (i == Ui.menu.pulldown || !bar[i]->rect.holds(in.row, in.col)) continue;
    Ui.menu.pulldown = int16_t(i);
    return true;
  }
  return false;
}

MenuResult run_menu_bar() {
  Menu* const bar[4] = {&Ui.menu.draw, &Ui.menu.box_field, &Ui.menu.files, &Ui.menu.potluck};
  ParkedLayer parked;
  cursor_hidden();
  MenuResult result;
  for (;;) {
    if (Ui.menu.pulldown < 0 || Ui.menu.pulldown > 3) Ui.menu.pulldown = 0;
    result = run_menu(*bar[Ui.menu.pulldown], kBarExitKeys);
    const MenuOutcome o = result.outcome;
    if (o == MenuOutcome::Left) Ui.menu.pulldown = int16_t(Ui.menu.pulldown == 0 ? 3 : Ui.menu.pulldown - 1);
    else if (o == MenuOutcome::Right) Ui.menu.pulldown = int16_t(Ui.menu.pulldown == 3 ? 0 : Ui.menu.pulldown + 1);
    else if (o == MenuOutcome::Picked) break;
    else if (o == MenuOutcome::Closed && !pulldown_pressed(bar, result.input)) break;
  }
  parked.restore();
  cursor_normal();
  return result;
}

MenuResult pop_up_menu(Menu& menu) {
  SavedCursor cursor;
  ParkedLayer parked;
  Menu copy = menu;
  const int height = menu.rect.bottom - menu.rect.top, width = menu.rect.right - menu.rect.left;
  const int rows = Display.video.rows, cols = Display.video.cols;
  Rect& r = copy.rect;
  if (rows / 2 > Display.video.cursor_row) r.top = int16_t(rows - 1 - height), r.bottom = int16_t(rows - 1);
  else r.top = 0, r.bottom = int16_t(height);
  if (cols / 2 > Display.video.cursor_col) r.left = int16_t(cols - 1 - width), r.right = int16_t(cols - 1);
  else r.left = 0, r.right = int16_t(width);
  const MenuResult result = run_menu(copy, kPopUpExitKeys);
  menu.current = copy.current;
  return result;
}
