// The status line at the right end of row 0.
#include "display/display.h"
#include "display/guards.h"

void draw_status() {
  SavedCursor cursor;
  const int row = Display.video.cursor_row, col = Display.video.cursor_col;  // the position shown
  Kept<uint8_t> text_colour(Display.video.text_colour);
  cursor_hidden();
  const Layer& a = Display.modes.status_area;
  set_cursor_vars(a.rect.top, a.rect.left);
  char sign = char(Display.modes.draw_char ? Display.modes.draw_char : ' ');
  if (Display.modes.draw_blank) sign = 'B';
  // "SI*LL RR,CC" (flat mode: "SI*F  RR,CC"; `*` only while changes are not saved), put together by hand: it is
  // redrawn at every key, and printf's code is a long way to fetch then.
  auto two = [](char* p, int n) {
    p[0] = char('0' + n % 100 / 10);
    p[1] = char('0' + n % 10);
  };
  const char mark = Display.modes.unsaved ? '*' : ' ';
  char text[12] = {sign, char(Display.modes.insert_mode), mark, 'F', ' ', ' ', 0, 0, ',', 0, 0, 0};
  if (!Display.modes.flat) two(text + 3, Display.lay.current_layer);
  two(text + 6, row);
  two(text + 9, col);
  Display.video.text_colour = Display.modes.highlight_colour;
  print_string(text);
  cursor.restore();
  text_colour.restore();
  cursor_normal();
}
