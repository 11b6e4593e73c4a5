// The status line at the right end of row 0.
#include <cstdio>

#include "display/display.h"
#include "display/guards.h"

void draw_status() {
  SavedCursor cursor;
  const int row = Display.video.cursor_row, col = Display.video.cursor_col;  // the position shown
  Kept<uint8_t> text_colour(Display.video.text_colour);
  cursor_hidden();
  const Layer& a = Display.modes.status_area;
  set_cursor_vars(a.top, a.left);
  char sign = char(Display.modes.draw_char ? Display.modes.draw_char : ' ');
  if (Display.modes.draw_blank) sign = 'B';
  char text[32];
  if (Display.modes.flat)
    std::snprintf(text, sizeof text, "%c%c %c  %02d,%02d", sign, Display.modes.insert_mode, 'F', row % 100,
                  col % 100);
  else
    std::snprintf(text, sizeof text, "%c%c %02d %02d,%02d", sign, Display.modes.insert_mode, Display.lay.current_layer % 100,
                  row % 100, col % 100);
  text[11] = 0;
  Display.video.text_colour = Display.modes.highlight_colour;
  print_string(text);
  cursor.restore();
  text_colour.restore();
  cursor_normal();
}
