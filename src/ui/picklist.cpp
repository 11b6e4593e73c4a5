// The pick list: a framed, scrolling list of short names with a selection
// bar, moved with the cursor keys or by typing the first letters of a name.
#include "display/keys.h"
#include "ui/typeahead.h"
#include "ui/ui.h"

namespace {

// One use of a list: the record and what the window shows.
struct View {
  PickList& l;
  int v;       // list rows
  int width;   // columns between the frame lines
  TypeAhead typed;

  int first_row() const { return l.rect.top + 1; }
  int last_row() const { return l.rect.top + v; }
  int bar_row() const { return first_row() + (l.selected - l.first); }
  int last_visible() const { return l.first + v - 1; }
  // The list rows between the frame lines.
  Rect rows_area() const { return Rect{first_row(), l.rect.left + 1, last_row(), l.rect.right - 1}; }

  const char* text(int i) const {
    if (!l.entries || i < 0 || i >= l.count || !l.entries[i]) return "";
    return l.entries[i];
  }

  // A text longer than the window is cut at the frame.
  void write_entry(int i, int row) const {
    SavedCursor cursor;
    set_cursor_vars(row, l.rect.left + 1);
    const char* t = text(i);
    for (int n = 0; n < width && t[n]; n++) {
      write_cell(Cell(uint8_t(t[n]) | (Display.modes.dialog_colour << 8)));
      set_cursor_vars(row, l.rect.left + 2 + n);
    }
  }

  void bar(uint8_t attr) const {
    set_cursor_vars(bar_row(), l.rect.left + 1);
    colour_run(attr, width, screen_pen(attr));
  }

  void clear_area() const {
    bios_scroll(kScrollUp, 0, Display.modes.dialog_colour, rows_area());
  }

  void write_page() const {
    clear_area();
    for (int r = 0; r < v; r++) write_entry(l.first + r, first_row() + r);
  }

  // A press on an entry selects it; pressed and released again on the
  // selected entry (the second click of a double click) it is chosen. The
  // wheel moves the selection, scrolling the list.
  bool armed = false;
  std::optional<int> mouse(const Input& in) {
    if (in.kind == InputKind::Wheel) {
      bar(Display.modes.dialog_colour);
      move(in.button == MouseButton::WheelUp ? key::Up : key::Down);
      bar(Display.modes.highlight_colour);
      return std::nullopt;
    }
    const bool on_row = rows_area().holds(in.row, in.col);
    const int at = l.first + (in.row - first_row());
    if (in.kind == InputKind::Press && in.button == MouseButton::Left) {
      armed = on_row && at == l.selected;
      if (!on_row || at >= l.count || at == l.selected) return std::nullopt;
      bar(Display.modes.dialog_colour);
      l.selected = int16_t(at);
      typed.forget();
      bar(Display.modes.highlight_colour);
      return std::nullopt;
    }
    if (in.kind == InputKind::Release && armed && on_row && at == l.selected) return l.selected;
    if (in.kind == InputKind::Release) armed = false;
    return std::nullopt;
  }

  // Acts on a key of the table; returns whether the selection or the page moved.
  bool move(uint16_t k) {
    switch (k) {
      case key::Up:
      case key::Left:
        if (l.selected == 0) return false;
        if (l.selected == l.first) {
          l.first--;
          bios_scroll(kScrollDown, 1, Display.modes.dialog_colour, rows_area());
          write_entry(l.first, first_row());
        }
        l.selected--;
        return true;
      case key::Down:
      case key::Right:
      case key::Space:
        if (l.selected == l.count - 1) return false;
        if (l.selected == last_visible()) {
          l.first++;
          bios_scroll(kScrollUp, 1, Display.modes.dialog_colour, rows_area());
          write_entry(last_visible(), last_row());
        }
        l.selected++;
        return true;
      case key::PgUp:
        if (l.selected != l.first) {
          l.selected = l.first;
          return true;
        }
        if (l.first == 0) return false;
        l.first = int16_t(l.first - v < 0 ? 0 : l.first - v);
        l.selected = l.first;
        write_page();
        return true;
      case key::PgDn: {
        if (l.selected != last_visible()) {
          l.selected = int16_t(last_visible());
          return true;
        }
        if (last_visible() >= l.count - 1) return false;
        int last = last_visible() + v;
        if (last > l.count - 1) last = l.count - 1;
        l.first = int16_t(last - v + 1);
        l.selected = int16_t(last);
        write_page();
        return true;
      }
      case key::Home:
        if (l.selected == 0 && l.first == 0) return false;
        l.selected = 0;
        l.first = 0;
        write_page();
        return true;
      case key::End:
        if (l.selected == l.count - 1 && l.first == l.count - v) return false;
        l.selected = int16_t(l.count - 1);
        l.first = int16_t(l.count - v);
        write_page();
        return true;
      default:
        return false;
    }
  }

  // Selects the entry a typed character finds; false when it finds none.
  bool search(uint8_t c) {
    const int found = typed.find(c, l.count, l.selected, [this](int i) { return text(i); });
    if (found < 0) return false;
    if (found == l.selected) return true;
    l.selected = int16_t(found);
    if (found >= l.first && found <= last_visible()) return true;
    l.first = int16_t(found > last_visible() ? found - v + 1 : found);
    write_page();
    return true;
  }
};

// A character finds an entry; a key that moves (Space among them, when no
// entry begins with a blank) forgets the typed characters; a character that
// finds nothing and moves nothing beeps.
void act_on_key(View& view, uint16_t k, uint8_t c) {
  const bool typed = TypeAhead::searches(c);
  if (typed && view.search(c)) return;
  if (view.move(k)) {
    view.typed.forget();
    return;
  }
  if (typed) beep();
}

// A remembered position outside a list that has become shorter is brought
// back, with the selected entry in the window.
void bring_into_range(PickList& l, int v) {
  if (l.selected < 0) l.selected = 0;
  if (l.selected > l.count - 1) l.selected = int16_t(l.count - 1);
  if (l.first > l.count - v) l.first = int16_t(l.count - v);
  if (l.first < 0) l.first = 0;
  if (l.selected < l.first) l.first = l.selected;
  if (l.selected > l.first + v - 1) l.first = int16_t(l.selected - v + 1);
}
}  // namespace

std::optional<int> pick_from_list(PickList& l) {
  int v = l.rect.height() - 2;
  if (v > l.count) v = l.count;
  const int width = l.rect.width() - 2;
  // Nothing to pick from (or no room to show it): ends at once, nothing chosen.
  if (l.count <= 0 || v <= 0 || width <= 0) {
    beep();
    l.selected = 0;
    l.first = 0;
    return std::nullopt;
  }
  bring_into_range(l, v);

  // Given back in the opposite order when the list closes.
  SavedCursor cursor;
  ParkedLayer parked;
  PopUp window(l.rect, kStyleBlank);
  // Without room the heap's message has been shown; nothing is chosen.
  if (!window.open()) return std::nullopt;
  bios_scroll(kScrollUp, 0, Display.modes.dialog_colour, l.rect);
  draw_frame(l.rect, kStyleCombo1, screen_pen(Display.modes.dialog_colour));
  cursor_hidden();

  View view{l, v, width, TypeAhead{}};
  for (int r = 0; r < v; r++) view.write_entry(l.first + r, view.first_row() + r);
  view.bar(Display.modes.highlight_colour);

  for (;;) {
    const Input in = read_key();
    if (in == key::Enter) return l.selected;
    if (in == key::Esc) return std::nullopt;
    if (in.is_mouse()) {
      if (const std::optional<int> chosen = view.mouse(in)) return chosen;
      continue;
    }
    view.bar(Display.modes.dialog_colour);
    act_on_key(view, in.key, in.ch());
    view.bar(Display.modes.highlight_colour);
  }
}

int compare_names(const void* a, const void* b) {
  const char* x = a ? *static_cast<const char* const*>(a) : nullptr;
  const char* y = b ? *static_cast<const char* const*>(b) : nullptr;
  if (!x) x = "";
  if (!y) y = "";
  for (int i = 0; i < 13; i++) {
    const int cx = uint8_t(x[i]), cy = uint8_t(y[i]);
    if (cx != cy) return cx - cy;
    if (cx == 0) break;
  }
  return 0;
}
