// Dragging and copying boxes and fields, raising and lowering them in the
// stack, and the ownership of fields by the boxes that hold them.
#include <algorithm>

#include "display/keys.h"
#include "display/mouse_keys.h"
#include "boxes/boxes.h"
#include "fields/fields.h"
#include "ui/ui.h"

namespace {

// Moves a Layer by (d rows, e columns); a field's FieldDef follows.
void shift_layer(int i, int d, int e) {
  move_layer(i, d, e);
  const Layer& l = layer(i);
  if (FieldDef* f = field_of(i)) {
    f->row = l.rect.top;
    f->column = l.rect.left;
  }
}

bool in_group(int index) {
  for (int k = 0; k < Boxes.group_count; k++)
    if (Boxes.group[k].index == index) return true;
  return false;
}

void add_to_group(int index) {
  if (Boxes.group_count < kMaxLayers) Boxes.group[Boxes.group_count++].index = int16_t(index);
}

// One drag in progress: its loop hands each key but Enter to on_key.
struct Drag {
  DragOptions opts;
  int first = 0;  // first moving entry
  int lead = 0;   // entry of the leading Layer
  int saved = 0;  // slot of the saved record
  int start = 0;  // index of the leading Layer before the first key
  int lead_index() const { return Boxes.group[lead].index; }
  // Carries out one key; false when it ended the drag (Esc).
  bool on_key(uint16_t k);
  void jump_key(uint16_t k) const;
  void restack_key(uint16_t k) const;
};

// Moves the group by (d, e). With `each` every entry stops on its own at the
// screen edges; otherwise the whole group moves.
void move_group(const Drag& g, int d, int e, bool each) {
  const int rows = Display.video.rows, cols = Display.video.cols;
  Layer old[kMaxLayers];
  for (int k = g.first; k < Boxes.group_count; k++) old[k] = layer(Boxes.group[k].index);
  for (int k = g.first; k < Boxes.group_count; k++) {
    int i = Boxes.group[k].index;
    const Layer& l = layer(i);
    if (each && ((e < 0 && l.rect.left < 1) || (e > 0 && l.rect.right >= cols - 1) || (d < 0 && l.rect.top < 1) ||
                 (d > 0 && l.rect.bottom >= rows - 1)))
      continue;
    shift_layer(i, d, e);
  }
  const bool flat = g.opts.flat;
  if (g.opts.all) {
    repaint_rect(screen_rect(), whole_table(flat));
    return;
  }
  const Layer& lead_old = old[g.lead];
  repaint_layer_rect(lead_old, whole_table(flat));
  repaint_layer_rect(layer(g.lead_index()), whole_table(flat));
  // Members that stick out of the leading Layer are repainted on their own.
  for (int k = g.first; k < Boxes.group_count; k++) {
    if (k == g.lead || lead_old.rect.holds(old[k].rect)) continue;
    repaint_layer_rect(old[k], whole_table(flat));
    repaint_layer_rect(layer(Boxes.group[k].index), whole_table(flat));
  }
}

// An arrow key: refused when the first moving entry (for a group that moves
// as a whole: any entry) stands at that edge.
void step_group(const Drag& g, int d, int e) {
  const int rows = Display.video.rows, cols = Display.video.cols;
  auto at_edge = [&](const Layer& l) {
    return (e < 0 && l.rect.left < 1) || (e > 0 && l.rect.right >= cols - 1) || (d < 0 && l.rect.top < 1) ||
           (d > 0 && l.rect.bottom >= rows - 1);
  };
  bool refused = at_edge(layer(Boxes.group[g.first].index));
  if (!g.opts.all)
    for (int k = g.first; k < Boxes.group_count && !refused; k++) refused = at_edge(layer(Boxes.group[k].index));
  if (refused) {
    beep();
    return;
  }
  move_group(g, d, e, g.opts.all);
}

// Home, End, PgUp, PgDn, Ctrl-C: the group jumps as a whole, but no member
// is pushed off the screen.
void jump_group(const Drag& g, int d, int e) {
  const int rows = Display.video.rows, cols = Display.video.cols;
  for (int k = g.first; k < Boxes.group_count; k++) {
    const Layer& l = layer(Boxes.group[k].index);
    if (e < 0) e = std::min(0, std::max(e, -l.rect.left));
    if (e > 0) e = std::max(0, std::min(e, cols - 1 - l.rect.right));
    if (d < 0) d = std::min(0, std::max(d, -l.rect.top));
    if (d > 0) d = std::max(0, std::min(d, rows - 1 - l.rect.bottom));
  }
  if (d || e) move_group(g, d, e, false);
}

// Background fields standing on Layer 1 (a box lowered to the bottom passes
// them) may now lie inside it.
void rehome_on_layer1(const Drag& g) {
  if (g.lead_index() != 1 || field_of(1) || g.opts.block) return;
  for (int i = 2; i < Display.lay.layer_count && field_of(i);) {
    if (field_of(i)->owner == 0) {
      int j = restack_field(i, Display.lay.layer_count);
      repaint_layer_rect(layer(j), whole_table(g.opts.flat));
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
  const int d = back.rect.top - now.rect.top, e = back.rect.left - now.rect.left;
  set_layer(i, back);
  if (FieldDef* f = field_of(i)) {
    f->row = back.rect.top;
    f->column = back.rect.left;
  }
  Layer old[kMaxLayers];
  for (int k = 0; k < Boxes.group_count; k++) {
    old[k] = layer(Boxes.group[k].index);
    if (k != g.lead) shift_layer(Boxes.group[k].index, d, e);
  }
  // A lone field raised or lowered goes back to its place in the stack: left
  // where it was moved to, it would stand apart from its box's fields, or
  // below its own box.
  if (Boxes.group_count == 1 && field_of(i) && i != g.start) {
    move_record(i, g.start);
    Boxes.group[0].index = int16_t(g.start);
  }
  const LayerLimits seen = whole_table(g.opts.flat);
  repaint_layer_rect(now, seen);
  repaint_layer_rect(back, seen);
  for (int k = 0; k < Boxes.group_count; k++) {
    if (k == g.lead) continue;
    repaint_layer_rect(old[k], seen);
    repaint_layer_rect(layer(Boxes.group[k].index), seen);
  }
  // A lowering kept by the cancel leaves the background's fields above the box.
  rehome_on_layer1(g);
}

void finish_drag(const Drag& g) {
  SavedCursor corner;
  const int count = Display.lay.layer_count;
  if (Boxes.group_count == 1 && field_of(Boxes.group[0].index)) {
    int j = restack_field(Boxes.group[0].index, count);
    Boxes.group[0].index = int16_t(j);
    repaint_layer_rect(layer(j), whole_table(g.opts.flat));
  }
  const Layer lead = layer(g.lead_index());
  if (g.opts.block && Boxes.group_count > 1) {
    highlight_rect(lead.rect);
    rehome_marked(count - 1, g.opts.flat);  // the block Layer on top is left out
    highlight_rect(lead.rect);
  }
  rehome_on_layer1(g);
  const int cur = Display.lay.current_layer;
  const int r = Display.video.cursor_row, c = Display.video.cursor_col;
  if (!layer(cur).rect.holds(r, c)) make_current(0);
  corner.restore();
  // A box being edited that moved takes its editing window along. The cursor
  // stays on the corner; the first edit key steps it inside.
  if (cur != 0 && Display.lay.current_layer == cur && in_group(cur)) {
    SavedCursor stays;
    enter_layer(cur);
  }
}

// Gathers the group at the cursor: every Layer when the whole screen drags,
// else the Layer seen there with its fields (a block: with the fields its box
// holds). False, after a beep, when there is nothing to drag.
bool gather(Drag& g) {
  const int count = Display.lay.layer_count;
  Boxes.group_count = 0;
  if (g.opts.all) {
    if (count < 2) {
      beep();
      return false;
    }
    leave_layer();
    for (int i = 0; i < count; i++) add_to_group(i);
    g.first = g.lead = 1;
    return true;
  }
  const int t = top_layer_at_cursor(whole_table(g.opts.flat));
  // The background never moves on its own.
  if (t == 0) {
    beep();
    return false;
  }
  add_to_group(t);
  if (g.opts.block) {
    gather_box_fields(t, Display.lay.layer_count);
  } else if (!g.opts.copy && !field_of(t)) {
    for (int i = 1; i < count; i++) {
      const FieldDef* f = field_of(i);
      if (f && f->owner == t) add_to_group(i);
    }
  }
  return true;
}

// Home, End, PgUp, PgDn: the leading Layer to that edge; Ctrl-C: to the
// middle of its row. Refused when the whole screen drags.
void Drag::jump_key(uint16_t k) const {
  if (opts.all) {
    beep();
    return;
  }
  const int rows = Display.video.rows, cols = Display.video.cols;
  const Layer& l = layer(lead_index());
  switch (k) {
    case key::Home: jump_group(*this, 0, -l.rect.left); break;
    case key::End: jump_group(*this, 0, cols - 1 - l.rect.right); break;
    case key::PgUp: jump_group(*this, -l.rect.top, 0); break;
    case key::PgDn: jump_group(*this, rows - 1 - l.rect.bottom, 0); break;
    default: jump_group(*this, 0, (cols - 1) / 2 - (l.rect.right - l.rect.left + 1) / 2 - l.rect.left); break;
  }
}

// Ctrl-PgUp raises the group, Ctrl-PgDn lowers it; neither while copying,
// dragging the whole screen or a block, nor past the top or the bottom.
void Drag::restack_key(uint16_t k) const {
  const bool no_restack = opts.copy || opts.all || opts.block;
  if (k == key::CtrlPgUp) {
    int h = 0;
    for (int i = 0; i < Boxes.group_count; i++) h = std::max<int>(h, Boxes.group[i].index);
    if (no_restack || h >= Display.lay.layer_count - 1) beep();
    else raise_group(opts.flat);
  } else if (no_restack || lead_index() <= 1) {
    beep();
  } else {
    lower_group(opts.flat);
  }
}

bool Drag::on_key(uint16_t k) {
  switch (k) {
    case key::Left: step_group(*this, 0, -1); break;
    case key::Right: step_group(*this, 0, 1); break;
    case key::Up: step_group(*this, -1, 0); break;
    case key::Down: step_group(*this, 1, 0); break;
    case key::Home:
    case key::End:
    case key::PgUp:
    case key::PgDn:
    case key::CtrlC: jump_key(k); break;
    case key::CtrlPgUp:
    case key::CtrlPgDn: restack_key(k); break;
    case key::Esc:
      if (opts.all) {
        beep();
        break;
      }
      cancel_drag(*this);
      return false;
    default: beep(); break;
  }
  return true;
}
}  // namespace

void gather_box_fields(int box, int end) {
  Boxes.group_count = 0;
  add_to_group(box);
  for (int i = 1; i < end && i < kMaxLayers; i++) {
    const FieldDef* f = field_of(i);
    if (f && owner_box(*f, end) == box && owner_box(*f, end - 1) == f->owner) add_to_group(i);
  }
}

void rehome_marked(int end, bool flat) {
  for (int k = 0; k < Boxes.group_count; k++)
    if (FieldDef* f = field_of(Boxes.group[k].index)) f->owner = kOwnerMarked;
  for (int i = 1; i < end && i < kMaxLayers;) {
    FieldDef* f = field_of(i);
    if (f && f->owner == kOwnerMarked) {
      const Layer kept = layer(i);
      int j = restack_field(i, end, end);
      repaint_layer_rect(kept, layers_below(end, flat));
      repaint_layer_rect(layer(j), layers_below(end, flat));
      if (j != i) continue;
    }
    i++;
  }
}

void highlight_rect(const Rect& rect) {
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
    modify_attrs(rect, 0x77);
  }
}

void raise_group(bool flat) {
  const int count = Display.lay.layer_count;
  int h = 0;
  for (int k = 0; k < Boxes.group_count; k++) h = std::max<int>(h, Boxes.group[k].index);
  if (h + 1 >= count) return;
  int n = 1;
  for (int j = h + 2; j < count && field_of(j); j++) n++;
  // Highest entry first, so that no entry passes another.
  int order[kMaxLayers];
  for (int k = 0; k < Boxes.group_count; k++) order[k] = k;
  std::sort(order, order + Boxes.group_count,
            [](int a, int b) { return Boxes.group[a].index > Boxes.group[b].index; });
  for (int o = 0; o < Boxes.group_count; o++) {
    DragEntry& en = Boxes.group[order[o]];
    bool moved = false;
    for (int t = 0; t < n && en.index + 1 < count && !in_group(en.index + 1); t++) {
      move_record(en.index, en.index + 1);
      en.index++;
      moved = true;
    }
    if (moved) repaint_layer_rect(layer(en.index), whole_table(flat));
  }
}

void lower_group(bool flat) {
  if (Boxes.group_count < 1) return;
  const int g = Boxes.group[0].index;
  int j = g - 1;
  while (j > 0 && field_of(j)) j--;
  const int n = g - (j == 0 ? 1 : j);
  int order[kMaxLayers];
  for (int k = 0; k < Boxes.group_count; k++) order[k] = k;
  std::sort(order, order + Boxes.group_count,
            [](int a, int b) { return Boxes.group[a].index < Boxes.group[b].index; });
  for (int o = 0; o < Boxes.group_count; o++) {
    DragEntry& en = Boxes.group[order[o]];
    bool moved = false;
    for (int t = 0; t < n && en.index - 1 >= 1 && !in_group(en.index - 1); t++) {
      move_record(en.index, en.index - 1);
      en.index--;
      moved = true;
    }
    if (moved) repaint_layer_rect(layer(en.index), whole_table(flat));
  }
}

int drag_group(DragOptions opts) {
  // The saved record needs the slot above the working slot.
  if (spare_index(Spare::Saved) >= kMaxLayers) {
    beep();
    return 0;
  }
  Drag g;
  g.opts = opts;
  g.saved = spare_index(Spare::Saved);
  if (!gather(g)) return 0;
  g.start = g.lead_index();
  // Where the drag began: Esc goes back there, Enter leaves the cursor on the
  // group's corner.
  SavedCursor start;
  if (!opts.copy) absorb_layer_rect(layer(g.lead_index()), whole_table(opts.flat));
  // A drag begun with the mouse holds the group where the button went down.
  MouseKeys keys(true);
  const int held_row = Display.video.cursor_row, held_col = Display.video.cursor_col;
  move_cursor(layer(g.lead_index()).rect.top, layer(g.lead_index()).rect.left);
  keys.anchor(held_row, held_col, Display.video.cursor_row, Display.video.cursor_col);
  cursor_normal();
  uint16_t k = keys.next();
  set_layer(g.saved, layer(g.lead_index()));

  while (k != key::Enter) {
    cursor_hidden();
    if (!g.on_key(k)) {
      start.restore();
      return 0;
    }
    const Layer& first = layer(Boxes.group[0].index);
    move_cursor(first.rect.top, first.rect.left);
    if (Display.modes.status_flag) draw_status();
    cursor_normal();
    k = keys.next();
  }
  finish_drag(g);
  start.drop();
  return 1;
}

void drag_cmd() { drag_group({.flat = flat_mode()}); }

void drag_all_cmd() { drag_group({.all = true, .flat = flat_mode()}); }

void copy_layer() {
  const int src = top_layer_at_cursor();
  if (src == 0) {
    beep();
    return;
  }
  const int count = Display.lay.layer_count;
  const FieldDef* sdef = field_of(src);
  // The copy takes the working slot, the drag's saved record the slot above
  // the copy; a field's copy needs a FieldDef of its own.
  if (count + 2 >= kMaxLayers || (sdef && Fields.field_count >= kMaxFields)) {
    beep();
    return;
  }
  const Layer& s = layer(src);
  const int size = s.area();
  if (s.cells < 0 || s.cells + size > Display.heap.top) {
    beep();
    return;
  }
  if (size > kHeapCells - Display.heap.top) {
    show_message("screen heap corrupted...press any key");
    return;
  }
  leave_layer();
  // Until the copy is placed it is not part of the design: a cancel, or keys
  // that end inside the drag, take it away again.
  CopiedLayer copy(src);
  if (!copy.ok()) return;
  {
    SavedCursor cursor;
    show_layer(layer(count));
  }
  set_layer_field(count, kNoField);
  if (!drag_group({.copy = true, .flat = flat_mode()})) {
    copy.cancel();
    repaint_layer_rect(layer(count));
    leave_layer();
    return;
  }
  copy.commit();
  if (sdef) {
    int k = new_fielddef();
    if (k >= 0) {
      FieldDef& nf = Fields.defs[k];
      nf = *sdef;
      nf.row = layer(count).rect.top;
      nf.column = layer(count).rect.left;
      copy_field_texts(nf, *sdef);
      set_layer_field(count, int16_t(k));
      int j = restack_field(Display.lay.layer_count - 1, Display.lay.layer_count - 1);
      repaint_layer_rect(layer(j));
    }
  }
}
