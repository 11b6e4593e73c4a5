// The FieldDef table, the string storage of the fields' variable texts, and
// drawing and placing a field.
#include <algorithm>
#include <cstring>

#include "display/guards.h"
#include "fields/fields.h"
#include "ui/ui.h"

FieldState Fields;

namespace {

// Texts are stored while at most this many handles are in use.
constexpr int kHandleLimit = 198;

// Length of the place of handle k: up to the next handle or the end of the used bytes.
int place_length(int k) {
  int end = k + 1 < Fields.handle_count ? Fields.handles[k + 1] : Fields.used_bytes;
  return end - Fields.handles[k];
}

bool fits(int len) { return Fields.used_bytes + len + 1 <= kPoolBytes && Fields.handle_count <= kHandleLimit; }

// The handle a reference stands for, or -1 when it has none (or a stale one).
int handle_of(StringRef ref) {
  if (ref < 0 || ref >= Fields.handle_count || ref >= kMaxHandles) return -1;
  return ref;
}

// Every string reference of a FieldDef: the six edited texts and the four reserved ones.
template <typename Def, typename Fn>
void each_ref(Def& d, Fn fn) {
  fn(d.valid);
  fn(d.default_value);
  fn(d.picture);
  fn(d.picture_function);
  for (auto& r : d.reserved) fn(r);
  fn(d.range_low);
  fn(d.range_high);
}
}  // namespace

const char* string_text(StringRef ref) {
  int k = handle_of(ref);
  if (k < 0) return "";
  int off = Fields.handles[k];
  if (off < 0 || off >= kPoolBytes) return "";
  return &Fields.pool[off];
}

int store_string(StringRef* ref, const char* text) {
  if (!ref) return 0;
  if (!text || !*text) return 1;
  // The text may lie in the pool itself, which a compaction moves.
  char copy[kPoolBytes];
  size_t len = strnlen(text, kPoolBytes - 1);
  std::memcpy(copy, text, len);
  copy[len] = 0;

  int k = handle_of(*ref);
  if (k >= 0 && Fields.owners[k] == ref && std::strlen(string_text(*ref)) >= len) {
    std::memcpy(&Fields.pool[Fields.handles[k]], copy, len + 1);
    return 1;
  }
  if (*ref != kNoString) free_string(ref);
  if (!fits(int(len))) compact_strings(int(len) + 1);
  if (!fits(int(len))) {
    show_message("out of room for string storage...any key to continue");
    return 0;
  }
  int h = Fields.handle_count;
  std::memcpy(&Fields.pool[Fields.used_bytes], copy, len + 1);
  Fields.handles[h] = Fields.used_bytes;
  Fields.owners[h] = ref;
  *ref = StringRef(h);
  Fields.handle_count++;
  Fields.used_bytes = int16_t(Fields.used_bytes + len + 1);
  return 1;
}

int free_string(StringRef* ref) {
  if (!ref || *ref == kNoString) return -1;
  int k = handle_of(*ref);
  *ref = kNoString;
  // A handle owned by another reference is not released through this one.
  if (k < 0 || Fields.owners[k] != ref) return -1;
  Fields.owners[k] = nullptr;
  return k;
}

void compact_strings(int) {
  int to = 0;  // next handle position
  int dest = 0;  // next free byte
  for (int k = 0; k < Fields.handle_count; k++) {
    int len = place_length(k);
    StringRef* owner = Fields.owners[k];
    if (!owner) continue;
    int from = Fields.handles[k];
    if (from != dest) std::memmove(&Fields.pool[dest], &Fields.pool[from], size_t(len));
    Fields.handles[to] = int16_t(dest);
    Fields.owners[to] = owner;
    *owner = StringRef(to);
    to++;
    dest += len;
  }
  for (int k = to; k < Fields.handle_count; k++) Fields.owners[k] = nullptr;
  Fields.handle_count = int16_t(to);
  Fields.used_bytes = int16_t(dest);
}

void show_field(const FieldDef& f) {
  const Pen pen = screen_pen(f.colour);
  char name[sizeof f.name + 1] = {};
  std::memcpy(name, f.name, sizeof f.name);
  int n = int(std::strlen(name));
  write_string_at(f.row, f.column, name, f.colour);
  // The padding stays on the field's own row, whatever the editing window.
  for (int c = f.column + n; c < f.column + f.length; c++) {
    set_cursor_vars(f.row, c);
    put_cell(' ', f.colour, pen);
    set_cursor_vars(f.row, c + 1);
  }
}

int new_fielddef() {
  if (Fields.field_count < 0 || Fields.field_count >= kMaxFields) {
    beep();
    return -1;
  }
  int k = Fields.field_count++;
  Fields.defs[k] = FieldDef{};
  return k;
}

void clear_fields() {
  Fields.field_count = 0;
  Fields.used_bytes = 0;
  Fields.handle_count = 0;
  for (StringRef*& o : Fields.owners) o = nullptr;
}

void copy_field_texts(FieldDef& to, const FieldDef& from) {
  const StringRef* src[10];
  int n = 0;
  each_ref(from, [&](const StringRef& r) { src[n++] = &r; });
  n = 0;
  each_ref(to, [&](StringRef& r) {
    r = kNoString;
    // Read the source only now: storing an earlier text may have compacted the pool.
    store_string(&r, string_text(*src[n++]));
  });
}

void free_field_texts(FieldDef& d) {
  each_ref(d, [](StringRef& r) { free_string(&r); });
}

int place_field(const FieldDef& def) {
  const int rows = Display.video.rows, cols = Display.video.cols;
  if (def.length < 1 || def.row < 0 || def.row >= rows || def.column < 0 || def.column + def.length > cols ||
      Display.lay.layer_count >= kMaxLayers) {
    beep();
    return -1;
  }
  // The record about to be handed out keeps its texts; any other record lends copies.
  bool adopt = Fields.field_count >= 0 && Fields.field_count < kMaxFields && &def == &Fields.defs[Fields.field_count];
  FieldDef items = def;
  int k = new_fielddef();
  if (k < 0) return -1;
  FieldDef& f = Fields.defs[k];
  f = items;
  if (!adopt) copy_field_texts(f, def);
  f.owner = 0;

  SavedCursor cursor;
  Layer l;
  l.rect.top = l.rect.bottom = f.row;
  l.rect.left = f.column;
  l.rect.right = int16_t(f.column + f.length - 1);
  l.style = kStyleBlank;
  l.inside_colour = l.frame_colour = f.colour;
  l.saved_row = f.row;
  l.saved_col = f.column;
  l.cells = Display.heap.top;
  l.field = int16_t(k);
  show_field(f);
  const int n = append_layer(l);
  int name_end = f.column + int(strnlen(f.name, sizeof f.name));
  if (!save_rect(l.rect, kStyleBlockPlain)) {
    drop_top_layer();
    if (adopt) f = items;
    else free_field_texts(f);
    Fields.field_count--;
    repaint_rect(Rect{f.row, f.column, f.row, std::min(cols - 1, std::max(name_end, f.column + f.length) - 1)});
    return -1;
  }
  int i = restack_field(n, Display.lay.layer_count);
  int owner = f.owner >= 0 && f.owner < Display.lay.layer_count ? f.owner : 0;
  repaint_layer_rect(Display.lay.layers[owner]);
  repaint_name_overflow(f);
  return i;
}

void repaint_name_overflow(const FieldDef& f) {
  const int cols = Display.video.cols, rows = Display.video.rows;
  const int name_end = f.column + int(strnlen(f.name, sizeof f.name));
  if (name_end <= f.column + f.length) return;
  repaint_rect(Rect{f.row, f.column, f.row, cols - 1});
  const int end = f.row * cols + name_end - 1;
  if (end / cols > f.row) repaint_rect(Rect{f.row + 1, 0, std::min(rows - 1, end / cols), cols - 1});
}
