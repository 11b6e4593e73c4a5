// Dragging and copying boxes and fields, raising and lowering them in the
// stack, and the ownership of fields by the boxes that hold them.
#include <algorithm>

#include "display/keys.h"
#include "boxes/boxes.h"
#include "fields/fields.h"
#include "ui/ui.h"

namespace {
LayerState& L() { return Display.lay; }
BoxState& B() { return Boxes; }
Layer& layer(int i) { return Display.lay.layers[i]; }

int area(const Layer& l) { return l.rect().area(); }

bool inside(const Layer& outer, const Layer& in) {
  return in.top >= outer.top && in.bottom <= outer.bottom && in.left >= outer.left && in.right <= outer.right;
}

// Moves a Layer by (d rows, e columns); a field's FieldDef follows.
void shift_layer(int i, int d, int e) {
  Layer& l = layer(i);
  l.top = int16_t(l.top + d);
  l.bottom = int16_t(l.bottom + d);
  l.saved_row = int16_t(l.saved_row + d);
  l.left = int16_t(l.left + e);
  l.right = int16_t(l.right + e);
  l.saved_col = int16_t(l.saved_col + e);
  if (FieldDef* f = field_of(i)) {
    f->row = l.top;
    f->column = l.left;
  }
}

bool in_group(int index) {
  for (int k = 0; k < B().group_count; k++)
    if (B().group[k].index == index) return true;
  return false;
}

void add_to_group(int index) {
  if (B().group_count < kMaxLayers) B().group[B().group_count++].index = int16_t(index);
}

// One drag in progress.
struct Drag {
  int first = 0;  // first moving entry
  int lead = 0;   // entry of the leading Layer
  int saved = 0;  // slot of the saved record
  int start = 0;  // index of the leading Layer before the first key
  int lead_index() const { return B().group[lead].index; }
};

// Moves the group by (d, e). With `each` every entry stops on its own at the
// screen edges; otherwise the whole group moves.
void move_group(const Drag& g, int d, int e, bool each) {
  const int rows = Display.video.rows, cols = Display.video.cols;
  Layer old[kMaxLayers];
  for (int k = g.first; k < B().group_count; k++) old[k] = layer(B().group[k].index);
  for (int k = g.first; k < B().group_count; k++) {
    int i = B().group[k].index;
    const Layer& l = layer(i);
    if (each && ((e < 0 && l.left < 1) || (e > 0 && l.right >= cols - 1) || (d < 0 && l.top < 1) ||
                 (d > 0 && l.bottom >= rows - 1)))
      continue;
    shift_layer(i, d, e);
  }
  if (B().drag_all) {
    repaint_rect(screen_rect());
    return;
  }
  const Layer& lead_old = old[g.lead];
  repaint_layer_rect(lead_old);
  repaint_layer_rect(layer(g.lead_index()));
  // Members that stick out of the leading Layer are repainted on their own.
  for (int k = g.first; k < B().group_count; k++) {
    if (k == g.lead || inside(lead_old, old[k])) continue;
    repaint_layer_rect(old[k]);
    repaint_layer_rect(layer(B().group[k].index));
  }
}

// An arrow key: refused when the first moving entry (for a group that moves
// as a whole: any entry) stands at that edge.
void step_group(const Drag& g, int d, int e) {
  const int rows = Display.video.rows, cols = Display.video.cols;
  auto at_edge = [&](const Layer& l) {
    return (e < 0 && l.left < 1) || (e > 0 && l.right >= cols - 1) || (d < 0 && l.top < 1) ||
           (d > 0 && l.bottom >= rows - 1);
  };
  bool refused = at_edge(layer(B().group[g.first].index));
  if (!B().drag_all)
    for (int k = g.first; k < B().group_count && !refused; k++) refused = at_edge(layer(B().group[k].index));
  if (refused) {
    beep();
    return;
  }
  move_group(g, d, e, B().drag_all != 0);
}

// Home, End, PgUp, PgDn, Ctrl-C: the group jumps as a whole, but no member
// is pushed off the screen.
void jump_group(const Drag& g, int d, int e) {
  const int rows = Display.video.rows, cols = Display.video.cols;
  for (int k = g.first; k < B().group_count; k++) {
    const Layer& l = layer(B().group[k].index);
    if (e < 0) e = std::min(0, std::max(e, -l.left));
    if (e > 0) e = std::max(0, std::min(e, cols - 1 - l.right));
    if (d < 0) d = std::min(0, std::max(d, -l.top));
    if (d > 0) d = std::max(0, std::min(d, rows - 1 - l.bottom));
  }
  if (d || e) move_group(g, d, e, false);
}

// Background fields standing on Layer 1 (a box lowered to the bottom passes
// them) may now lie inside it.
void rehome_on_layer1(const Drag& g) {
  if (g.lead_index() != 1 || field_of(1) || B().block_flag) return;
  for (int i = 2; i < L().layer_count && field_of(i);) {
    if (field_of(i)->owner == 0) {
      int j = restack_field(i, L().layer_count);
      repaint_layer_rect(layer(j));
      if (j > i) continue;
    }
    i++;
  }
}

void cancel_drag(const Drag& g) {
  const int i = g.lead_index();
  Layer now = layer(i);
  Layer back = layer(g.saved);
  // The buffer and the field stay the Layer's own (a raise may have moved the buffer).
  back.cells = now.cells;
  back.field = now.field;
  const int d = back.top - now.top, e = back.left - now.left;
  layer(i) = back;
  if (FieldDef* f = field_of(i)) {
    f->row = back.top;
    f->column = back.left;
  }
  Layer old[kMaxLayers];
  for (int k = 0; k < B().group_count; k++) {
    old[k] = layer(B().group[k].index);
    if (k != g.lead) shift_layer(B().group[k].index, d, e);
  }
  // A lone field raised or lowered goes back to its place in the stack: left
  // where it was moved to, it would stand apart from its box's fields, or
  // below its own box.
  if (B().group_count == 1 && field_of(i) && i != g.start) {
    move_record(i, g.start);
    B().group[0].index = int16_t(g.start);
  }
  repaint_layer_rect(now);
  repaint_layer_rect(back);
  for (int k = 0; k < B().group_count; k++) {
    if (k == g.lead) continue;
    repaint_layer_rect(old[k]);
    repaint_layer_rect(layer(B().group[k].index));
  }
  // A lowering kept by the cancel leaves the background's fields above the box.
  rehome_on_layer1(g);
}

void finish_drag(const Drag& g) {
  SavedCursor corner;
  const int count = L().layer_count;
  if (B().group_count == 1 && field_of(B().group[0].index)) {
    int j = restack_field(B().group[0].index, count);
    B().group[0].index = int16_t(j);
    repaint_layer_rect(layer(j));
  }
  const Layer lead = layer(g.lead_index());
  if (B().block_flag && B().group_count > 1) {
    highlight_rect(lead.rect());
    rehome_marked(count - 1);  // the block Layer on top is left out
    highlight_rect(lead.rect());
  }
  rehome_on_layer1(g);
  const int cur = L().current_layer;
  const int r = Display.video.cursor_row, c = Display.video.cursor_col;
  const Layer& l = layer(cur);
  if (r < l.top || r > l.bottom || c < l.left || c > l.right) make_current(0);
  corner.restore();
  // A box being edited that moved takes its editing window along. The cursor
  // stays on the corner; the first edit key steps it inside.
  if (cur != 0 && L().current_layer == cur && in_group(cur)) {
    SavedCursor stays;
    enter_layer(cur);
  }
}
}  // namespace

void gather_box_fields(int box, int end) {
  B().group_count = 0;
  add_to_group(box);
  for (int i = 1; i < end && i < kMaxLayers; i++) {
    const FieldDef* f = field_of(i);
    if (f && owner_box(*f, end) == box && owner_box(*f, end - 1) == f->owner) add_to_group(i);
  }
}

void rehome_marked(int end) {
  for (int k = 0; k < B().group_count; k++)
    if (FieldDef* f = field_of(B().group[k].index)) f->owner = kOwnerMarked;
  for (int i = 1; i < end && i < kMaxLayers;) {
    FieldDef* f = field_of(i);
    if (f && f->owner == kOwnerMarked) {
      const Layer kept = layer(i);
      int j = restack_field(i, end, end);
      repaint_layer_rect(kept, layers_below(end));
      repaint_layer_rect(layer(j), layers_below(end));
      if (j != i) continue;
    }
    i++;
  }
}

void highlight_rect(const Rect& rect) {
  Kept<int16_t> screen_only(L().screen_only, 1);
  if (Display.video.mono_at_start) {
    SavedCursor cursor;
    for (int r = rect.top; r <= rect.bottom; r++) {
      for (int c = rect.left; c <= rect.right; c++) {
        set_cursor_vars(r, c);
        uint8_t a = read_attr();
        write_attr(a == 0x78 || a == 0x70 ? 0x10 : 0x78);
      }
    }
  } else {
    modify_attrs(rect, 0x77, 0);
  }
}

void raise_group() {
  const int count = L().layer_count;
  int h = 0;
  for (int k = 0; k < B().group_count; k++) h = std::max<int>(h, B().group[k].index);
  if (h + 1 >= count) return;
  int n = 1;
  for (int j = h + 2; j < count && field_of(j); j++) n++;
  // Highest entry first, so that no entry passes another.
  int order[kMaxLayers];
  for (int k = 0; k < B().group_count; k++) order[k] = k;
  std::sort(order, order + B().group_count,
            [](int a, int b) { return B().group[a].index > B().group[b].index; });
  for (int o = 0; o < B().group_count; o++) {
    DragEntry& en = B().group[order[o]];
    bool moved = false;
    for (int t = 0; t < n && en.index + 1 < count && !in_group(en.index + 1); t++) {
      move_record(en.index, en.index + 1);
      en.index++;
      moved = true;
    }
    if (moved) repaint_layer_rect(layer(en.index));
  }
}

void lower_group() {
  if (B().group_count < 1) return;
  const int g = B().group[0].index;
  int j = g - 1;
  while (j > 0 && field_of(j)) j--;
  const int n = g - (j == 0 ? 1 : j);
  int order[kMaxLayers];
  for (int k = 0; k < B().group_count; k++) order[k] = k;
  std::sort(order, order + B().group_count,
            [](int a, int b) { return B().group[a].index < B().group[b].index; });
  for (int o = 0; o < B().group_count; o++) {
    DragEntry& en = B().group[order[o]];
    bool moved = false;
    for (int t = 0; t < n && en.index - 1 >= 1 && !in_group(en.index - 1); t++) {
      move_record(en.index, en.index - 1);
      en.index--;
      moved = true;
    }
    if (moved) repaint_layer_rect(layer(en.index));
  }
}

int drag_group() {
  const int count = L().layer_count;
  // The saved record needs the slot above the working slot.
  if (spare_index(Spare::Saved) >= kMaxLayers) {
    beep();
    return 0;
  }
  Drag g;
  g.saved = spare_index(Spare::Saved);
  B().group_count = 0;
  if (B().drag_all) {
    if (count < 2) {
      beep();
      return 0;
    }
    leave_layer();
    for (int i = 0; i < count; i++) add_to_group(i);
    g.first = g.lead = 1;
  } else {
    const int t = top_layer_at_cursor();
    // The background never moves on its own.
    if (t == 0) {
      beep();
      return 0;
    }
    add_to_group(t);
    if (B().block_flag) {
      gather_box_fields(t, L().layer_count);
    } else if (!B().copy_mode && !field_of(t)) {
      for (int i = 1; i < count; i++) {
        const FieldDef* f = field_of(i);
        if (f && f->owner == t) add_to_group(i);
      }
    }
  }
  g.start = g.lead_index();
  // Where the drag began: Esc goes back there, Enter leaves the cursor on the
  // group's corner.
  SavedCursor start;
  if (!B().copy_mode) absorb_layer_rect(layer(g.lead_index()));
  move_cursor(layer(g.lead_index()).top, layer(g.lead_index()).left);
  cursor_normal();
  read_key();
  layer(g.saved) = layer(g.lead_index());

  const int rows = Display.video.rows, cols = Display.video.cols;
  while (Display.keys.key != key::Enter) {
    cursor_hidden();
    const Layer& lead = layer(g.lead_index());
    const bool no_jump = B().drag_all != 0;
    const bool no_restack = B().copy_mode || B().drag_all || B().block_flag;
    switch (Display.keys.key) {
      case key::Left: step_group(g, 0, -1); break;
      case key::Right: step_group(g, 0, 1); break;
      case key::Up: step_group(g, -1, 0); break;
      case key::Down: step_group(g, 1, 0); break;
      case key::Home:
        if (no_jump) beep();
        else jump_group(g, 0, -lead.left);
        break;
      case key::End:
        if (no_jump) beep();
        else jump_group(g, 0, cols - 1 - lead.right);
        break;
      case key::PgUp:
        if (no_jump) beep();
        else jump_group(g, -lead.top, 0);
        break;
      case key::PgDn:
        if (no_jump) beep();
        else jump_group(g, rows - 1 - lead.bottom, 0);
        break;
      case key::CtrlC:
        if (no_jump) beep();
        else jump_group(g, 0, (cols - 1) / 2 - (lead.right - lead.left + 1) / 2 - lead.left);
        break;
      case key::CtrlPgUp: {
        int h = 0;
        for (int k = 0; k < B().group_count; k++) h = std::max<int>(h, B().group[k].index);
        if (no_restack || h >= L().layer_count - 1) beep();
        else raise_group();
        break;
      }
      case key::CtrlPgDn:
        if (no_restack || g.lead_index() <= 1) beep();
        else lower_group();
        break;
      case key::Esc:
        if (B().drag_all) {
          beep();
          break;
        }
        cancel_drag(g);
        start.restore();
        return 0;
      default: beep(); break;
    }
    const Layer& first = layer(B().group[0].index);
    move_cursor(first.top, first.left);
    if (Display.modes.status_flag) draw_status();
    cursor_normal();
    read_key();
  }
  finish_drag(g);
  start.drop();
  return 1;
}

void drag_cmd() { drag_group(); }

void drag_all_cmd() {
  Kept<int16_t> all(B().drag_all, 1);
  drag_group();
}

void copy_layer() {
  const int src = top_layer_at_cursor();
  if (src == 0) {
    beep();
    return;
  }
  const int count = L().layer_count;
  const FieldDef* sdef = field_of(src);
  // The copy takes the working slot, the drag's saved record the slot above
  // the copy; a field's copy needs a FieldDef of its own.
  if (count + 2 >= kMaxLayers || (sdef && Fields.field_count >= kMaxFields)) {
    beep();
    return;
  }
  const Layer& s = layer(src);
  const int size = area(s);
  if (s.cells < 0 || s.cells + size > Display.heap.top) {
    beep();
    return;
  }
  if (size > kHeapCells - Display.heap.top) {
    show_message("screen heap corrupted...press any key");
    return;
  }
  Kept<int16_t> copy_mode(B().copy_mode, 1);
  const int32_t old_top = Display.heap.top;
  leave_layer();
  Layer& c = spare_slot(Spare::Working);
  c = s;
  c.cells = push_cells(Display.heap.cells + s.cells, size);
  append_layer(c);
  {
    SavedCursor cursor;
    show_layer(c);
  }
  c.field = kNoField;
  if (!drag_group()) {
    drop_top_layer();
    lower_heap_top(old_top);
    repaint_layer_rect(layer(count));
    leave_layer();
  } else if (sdef) {
    int k = new_fielddef();
    if (k >= 0) {
      FieldDef& nf = Fields.defs[k];
      nf = *sdef;
      nf.row = layer(count).top;
      nf.column = layer(count).left;
      copy_field_texts(nf, *sdef);
      layer(count).field = int16_t(k);
      int j = restack_field(L().layer_count - 1, L().layer_count - 1);
      repaint_layer_rect(layer(j));
    }
  }
}
