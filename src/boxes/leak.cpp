// Leak Text From Below: the characters beneath a box's inside move up into
// the box, and the fields beneath it become its fields.
#include "boxes/boxes.h"
#include "display/guards.h"
#include "fields/fields.h"
#include "ui/ui.h"

namespace {

bool on_border(const Layer& l, int row, int col) {
  return row == l.rect.top || row == l.rect.bottom || col == l.rect.left || col == l.rect.right;
}

// The Layer below `box` whose character comes up at the cursor: fields and the
// drawn borders of boxes are passed through to what lies deeper.
int leak_source(int box) {
  const int row = Display.video.cursor_row, col = Display.video.cursor_col;
  int limit = box;
  for (;;) {
    int e = top_layer_at(row, col, layers_below(limit));
    if (e == 0) return 0;
    const Layer& l = layer(e);
    if (l.field != kNoField || (l.style < kStyleBlank && on_border(l, row, col))) {
      limit = e;
      continue;
    }
    return e;
  }
}
}  // namespace

void leak_text() {
  const int n = top_layer_at_cursor();
  if (n == 0) {
    beep();
    return;
  }
  SavedCursor cursor;
  const Layer& box = layer(n);
  const int w = box.border_width();
  for (int r = box.rect.top + w; r <= box.rect.bottom - w; r++) {
    for (int c = box.rect.left + w; c <= box.rect.right - w; c++) {
      set_cursor_vars(r, c);
      leak_char(leak_source(n), n, r, c);
    }
  }
  repaint_layer_rect(box);

  // The Layers above the box are left out.
  gather_box_fields(n, n + 1);
  rehome_marked(n + 1);
}
