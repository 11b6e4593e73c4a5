// Block-mark mode: a rectangle of the screen is marked with the cursor keys
// and then blanked, filled, coloured, dragged or copied, as often as wanted.
#include "block/block.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "boxes/boxes.h"
#include "display/display.h"
#include "display/guards.h"
#include "display/keys.h"
#include "display/mouse_keys.h"
#include "fields/fields.h"
#include "ui/ui.h"

namespace {

// The keys that run a command on the marked block.
constexpr uint16_t kBlockKeys[] = {key::Esc, key::F8, key::AltC, key::CtrlB, key::F3, key::CtrlF, 0};

bool overlap(const Rect& a, const Rect& b) {
  return a.top <= b.bottom && b.top <= a.bottom && a.left <= b.right && b.left <= a.right;
}

// The anchor stays where the mode began; the moving corner follows the cursor.
struct Mark {
  int anchor_row = 0, anchor_col = 0;
  int corner_row = 0, corner_col = 0;

  Rect block() const {
    return {std::min(anchor_row, corner_row), std::min(anchor_col, corner_col), std::max(anchor_row, corner_row),
            std::max(anchor_col, corner_col)};
  }
};

// Block marking sees the boxes whatever the flat mode: its hit tests,
// repaints and absorptions look at every Layer.
constexpr bool kFlat = false;

void highlight(const Rect& r) { highlight_rect(r); }
void repaint(const Rect& r) { repaint_rect(r, whole_table(kFlat)); }

// Calls `f` on the parts of `a` that lie outside `b`, at most four rectangles.
template <typename F>
void outside(const Rect& a, const Rect& b, F f) {
  if (!overlap(a, b)) {
    f(a);
    return;
  }
  if (a.top < b.top) f(Rect{a.top, a.left, b.top - 1, a.right});
  if (a.bottom > b.bottom) f(Rect{b.bottom + 1, a.left, a.bottom, a.right});
  const int top = std::max(a.top, b.top), bottom = std::min(a.bottom, b.bottom);
  if (a.left < b.left) f(Rect{top, a.left, bottom, b.left - 1});
  if (a.right > b.right) f(Rect{top, b.right + 1, bottom, a.right});
}

// Only what the move changed is drawn: the strip it adds is marked, the strip
// it takes away shows the design again.
void remark(const Rect& before, const Rect& after) {
  outside(after, before, highlight);
  outside(before, after, repaint);
}

// The marking keys; returns with the cursor at its new place, and the key
// an entry of the BLOCK MENU (F10) handed on, if any.
std::optional<uint16_t> move_key(uint16_t k) {
  const int r = Display.video.cursor_row, c = Display.video.cursor_col;
  const VideoState& v = Display.video;
  auto step = [](int row, int col) {
    if (!move_in_window(row, col)) beep();
  };
  auto jump = [](bool there, int row, int col) {
    if (there || !move_in_window(row, col)) beep();
  };
  switch (k) {
    case key::Left: step(r, c - 1); break;
    case key::Right: step(r, c + 1); break;
    case key::Up: step(r - 1, c); break;
    case key::Down: step(r + 1, c); break;
    case key::Home: jump(c == v.win_left, r, v.win_left); break;
    case key::End: jump(c == v.win_right, r, v.win_right); break;
    case key::PgUp: jump(r == v.win_top, v.win_top, c); break;
    case key::PgDn: jump(r == v.win_bottom, v.win_bottom, c); break;
    case key::F10: return pop_up_menu(Ui.menu.block).handed_on();
    default: beep(); break;
  }
  return std::nullopt;
}

// Blank, Fill and Color write into the box or background seen at each place,
// never into a field. They also write the screen under the fields, so the
// block is shown again from the Layers, and marked.
LayerLimits all_but_fields() { return {Display.lay.layer_count, true, kFlat}; }

void fill_block(const Rect& b, uint8_t ch) {
  fill_rect_char(b, ch, design_pen(), all_but_fields());
  repaint(b);
  highlight(b);
}

void colour_block(const Rect& b, uint8_t attr) {
  // The colour chosen for the block wins over a paint colour.
  Pen pen = design_pen();
  pen.paint = 0;
  colour_rect(b, attr, pen, all_but_fields());
  repaint(b);
  highlight(b);
}

// The Cells of the fields that travelled with the block. Blanking the old
// place must not reach them where the old and the new place overlap: only
// the text left behind is removed.
class KeptFieldCells {
 public:
  explicit KeptFieldCells(const std::vector<int16_t>& defs) {
    for (int i = 1; i < Display.lay.layer_count; i++) {
      const Layer& l = layer(i);
      if (l.field == kNoField || std::find(defs.begin(), defs.end(), l.field) == defs.end()) continue;
      Held k{i, {}};
      for (int r = l.rect.top; r <= l.rect.bottom; r++)
        for (int c = l.rect.left; c <= l.rect.right; c++)
          if (const Cell* cell = layer_cell(i, r, c)) k.cells.push_back(*cell);
      kept_.push_back(std::move(k));
    }
  }
  ~KeptFieldCells() {
    for (const Held& k : kept_) {
      const Layer& l = layer(k.index);
      size_t n = 0;
      for (int r = l.rect.top; r <= l.rect.bottom; r++)
        for (int c = l.rect.left; c <= l.rect.right; c++)
          if (layer_cell(k.index, r, c) && n < k.cells.size()) set_layer_cell(k.index, r, c, k.cells[n++]);
    }
  }
  KeptFieldCells(const KeptFieldCells&) = delete;
  KeptFieldCells& operator=(const KeptFieldCells&) = delete;

 private:
  struct Held {
    int index;
    std::vector<Cell> cells;
  };
  std::vector<Held> kept_;
};

// The FieldDefs of the fields that a drag of the block Layer at `index`
// carries along: the group `drag_group` will form.
std::vector<int16_t> carried_fields(int index) {
  gather_box_fields(index, index + 1);
  std::vector<int16_t> defs;
  for (int k = 1; k < Boxes.group_count; k++) defs.push_back(layer(Boxes.group[k].index).field);
  return defs;
}

// Drag (F3, `move_text`) or copy (F8) of the block through a temporary Layer
// on top of the table, whose Cells lie just past the heap top.
void drag_block(Mark& m, const Rect& b, int row, int col, bool move_text) {
  const int n = Display.lay.layer_count;
  // The block Layer takes the working slot, and once it is in the table the
  // drag keeps its saved record in the slot above it.
  if (spare_index(Spare::Saved) + 1 >= kMaxLayers || Display.heap.top + b.area() > kHeapCells) {
    beep();
    move_cursor(m.corner_row, m.corner_col);
    return;
  }
  // However the drag ends, the block Layer leaves the table.
  TopLayer block;
  Layer rec;
  rec.rect = b;
  rec.style = kStyleBlank;
  rec.field = kNoField;
  rec.cells = Display.heap.top;
  block.append(rec);
  const Layer& bl = layer(n);
  copy_below_into_block(n);
  repaint_layer_rect(bl, whole_table(kFlat));
  highlight(b);
  absorb_layer_rect(bl, whole_table(kFlat));
  const std::vector<int16_t> carried = carried_fields(n);

  move_cursor(row, col);
  int done = 0;
  {
    done = drag_group({.block = true, .flat = kFlat});
    const Rect now = bl.rect;
    if (done) {
      cursor_hidden();
      m = Mark{now.top, now.left, now.bottom, now.right};
      if (move_text) {
        KeptFieldCells fields(carried);
        fill_rect_char(b, ' ', design_pen(), layers_below(n, kFlat));
      }
      // The block shows whole again, under the status line too, where the
      // drag's status line was drawn over it.
      repaint(now);
      block.drop();
      // The status line must not keep the carried text out of the design.
      highlight(now);
      absorb_layer_rect(bl, whole_table(kFlat), {.chars_only = true, .status_area = true});
      // The carried characters took the colours of their new place; border
      // Cells there kept their own characters.
      repaint(now);
      highlight(now);
      // A corner that left the box being edited could not be moved any more:
      // the background becomes current, as when the drag takes the top-left
      // corner out of it.
      const VideoState& v = Display.video;
      if (now.bottom > v.win_bottom || now.right > v.win_right || now.bottom < v.win_top || now.right < v.win_left) {
        make_current(0);
      }
    } else {
      block.drop();
      repaint(now);
      highlight(b);
    }
    move_cursor(m.corner_row, m.corner_col);
  }
}

// One block command; returns 0 when Esc ended the mode.
int command_step(Mark& m, uint16_t k) {
  cursor_hidden();
  const int row = Display.video.cursor_row, col = Display.video.cursor_col;
  const Rect b = m.block();
  if (k == key::Esc) {
    repaint(b);
    cursor_normal();
    return 0;
  }
  SavedCursor remembered;
  switch (k) {
    case key::CtrlB: fill_block(b, ' '); break;
    case key::CtrlF: {
      if (const std::optional<uint8_t> ch = choose_any_char()) fill_block(b, *ch);
      break;
    }
    case key::AltC: {
      // The grid starts on the colour of the box or field under the cursor.
      const uint8_t under = layer(top_layer_at_cursor(whole_table(kFlat))).inside_colour;
      if (const std::optional<uint8_t> attr = pick_colour(under)) colour_block(b, *attr);
      break;
    }
    case key::F3:
    case key::F8: drag_block(m, b, row, col, k == key::F3); break;
    default: break;
  }
  remembered.restore();
  // After a drag or copy the cursor stays on the block's moving corner.
  if (k == key::F3 || k == key::F8) move_cursor(m.corner_row, m.corner_col);
  cursor_normal();
  return 1;
}
}  // namespace

void copy_below_into_block(int index) {
  if (index < 1 || index >= kMaxLayers) return;
  const Layer& bl = layer(index);
  const Rect block = bl.rect;
  for (int r = bl.rect.top; r <= bl.rect.bottom; r++) {
    for (int c = bl.rect.left; c <= bl.rect.right; c++) {
      int limit = index;
      int taken = 0;
      for (;;) {
        const int t = top_layer_at(r, c, layers_below(limit, kFlat));
        const Layer& l = layer(t);
        if (const FieldDef* f = field_of(t)) {
          // A field's text goes along exactly when the drag carries the
          // field: it lies wholly inside the block and belongs to the box
          // that holds it there. Any other field is looked through.
          if (owner_box(*f, limit + 1) == index && owner_box(*f, index) == f->owner) {
            taken = t;
            break;
          }
        } else {
          // So is a box border, unless the whole box lies inside the block.
          const bool border = t != 0 && l.style != kStyleBlank && (r == l.rect.top || r == l.rect.bottom || c == l.rect.left || c == l.rect.right);
          if (!border || block.holds(l.rect)) {
            taken = t;
            break;
          }
        }
        limit = t;
      }
      const Cell* below = layer_cell(taken, r, c);
      set_layer_cell(index, r, c, below ? *below : 0);
    }
  }
}

void block_mark_mode(void (*after_command)(uint16_t key)) {
  Mark m;
  m.anchor_row = m.corner_row = Display.video.cursor_row;
  m.anchor_col = m.corner_col = Display.video.cursor_col;
  // On a monochrome display marking twice does not give the colour back, so
  // the cell's own attribute is kept for an Esc at once.
  const uint8_t unmarked = read_attr();
  {
    SavedCursor cursor;
    cursor_hidden();
    highlight(m.block());
  }
  cursor_normal();
  // The corner follows a drag of the mouse; releasing it leaves the block marked.
  MouseKeys keys(false);
  keys.anchor(m.corner_row, m.corner_col, m.corner_row, m.corner_col);
  uint16_t k = keys.next();
  if (k == key::Esc) {
    write_attr(unmarked);
    return;
  }
  for (;;) {
    std::optional<uint16_t> handed_on;
    if (key_in_list(kBlockKeys, k)) {
      if (!command_step(m, k)) return;
      if (after_command) after_command(k);
    } else {
      cursor_hidden();
      move_cursor(Display.video.cursor_row, Display.video.cursor_col);
      const Rect before = m.block();
      handed_on = move_key(k);
      m.corner_row = Display.video.cursor_row;
      m.corner_col = Display.video.cursor_col;
      remark(before, m.block());
    }
    cursor_normal();
    m.corner_row = Display.video.cursor_row;
    m.corner_col = Display.video.cursor_col;
    k = handed_on ? *handed_on : keys.next();
  }
}
