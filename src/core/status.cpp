// The status line at the right end of row 0.
#include <cstdio>

#include "core/state.h"

void draw_status() {
  push_cursor();
  // Read before set_cursor_vars overwrites these variables with the status area's corner.
  const int row = S.video.cursor_row, col = S.video.cursor_col;  // the position shown
  uint8_t saved = S.video.text_colour;
  cursor_hidden();
  const Layer& a = S.core.status_area;
  set_cursor_vars(a.top, a.left);
  char sign = char(S.core.draw_char ? S.core.draw_char : ' ');
  if (S.core.draw_blank) sign = 'B';
  char text[32];
  if (S.core.flat)
    std::snprintf(text, sizeof text, "%c%c %c  %02d,%02d", sign, S.core.insert_mode, 'F', row % 100,
                  col % 100);
  else
    std::snprintf(text, sizeof text, "%c%c %02d %02d,%02d", sign, S.core.insert_mode, S.lay.current_layer % 100,
                  row % 100, col % 100);
  // Both formats give 11 characters: in overtype on Layer 3 at row 4, column 79, "O 03 04,79"
  // follows the sign.
  text[11] = 0;
  // print_string writes in the text colour, so it is swapped here and put back below.
  S.video.text_colour = S.core.highlight_colour;
  print_string(text);
  pop_cursor();
  S.video.text_colour = saved;
  cursor_normal();
}
