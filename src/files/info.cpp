// The Info file commands (save, load, overlay) and the dBASE code command:
// the design is copied to or from an InfoDesign, the bytes go through the
// file-name prompt.
#include <algorithm>
#include <cstring>

#include "display/guards.h"
#include "display/keys.h"
#include "fields/fields.h"
#include "files/files.h"
#include "files/info.h"
#include "files/prompt.h"
#include "platform/dos.h"
#include "ui/ui.h"

namespace {

constexpr char kVersionQuestion[] = "Can't recognize version number...spacebar to continue, any other key to abort";
constexpr char kNoStackSpace[] = "not enough stack space...press any key";
constexpr char kDamaged[] = "Info file is damaged, nothing loaded...press any key";
constexpr char kTooManyLayers[] = "not enough room for the boxes and fields of this file...press any key";
// Alt-O leaves the current file name at most this long.
constexpr int kOverlayNameChars = 47;

std::optional<std::string> text_of(StringRef ref) {
  if (ref == kNoString) return std::nullopt;
  return std::string(string_text(ref));
}

InfoField field_items(const FieldDef& d) {
  InfoField f;
  f.length = d.length;
  f.decimals = d.decimals;
  f.type = d.type;
  std::memcpy(f.name, d.name, sizeof f.name);
  f.dbf_name.assign(d.dbf_name, strnlen(d.dbf_name, sizeof d.dbf_name));
  f.alias.assign(d.alias, strnlen(d.alias, sizeof d.alias));
  f.valid = text_of(d.valid);
  f.default_value = text_of(d.default_value);
  f.picture = text_of(d.picture);
  f.picture_function = text_of(d.picture_function);
  for (int i = 0; i < 4; i++) f.reserved[i] = text_of(d.reserved[i]);
  f.range_low = text_of(d.range_low);
  f.range_high = text_of(d.range_high);
  f.owner = d.owner;
  f.say_get = d.say_get;
  f.field_memvar = d.field_memvar;
  f.row = d.row;
  f.column = d.column;
  f.colour = d.colour;
  return f;
}

void copy_text(char* to, size_t size, const std::string& from) {
  std::memset(to, 0, size);
  std::memcpy(to, from.data(), std::min(from.size(), size - 1));
}

void store_text(StringRef& ref, const std::optional<std::string>& text) {
  ref = kNoString;
  if (text && !text->empty()) store_string(&ref, text->c_str());
}

// The texts go in only once every Layer and FieldDef is in place: a full
// string storage shows a message, and the screen under it is put back from
// the layer table.
void store_field_texts(FieldDef& d, const InfoField& f) {
  store_text(d.valid, f.valid);
  store_text(d.default_value, f.default_value);
  store_text(d.picture, f.picture);
  for (int i = 0; i < 4; i++) store_text(d.reserved[i], f.reserved[i]);
  store_text(d.range_low, f.range_low);
  store_text(d.range_high, f.range_high);
}

int file_field_count(const InfoDesign& d) { return int(d.fields.size()); }

// Puts a checked design into the tables: in place of the design, or (overlay)
// above its Layers, with the file's Cells after those in use and its owners
// shifted to the combined numbering.
void install_design(const InfoDesign& d, int overlay) {
  LayerState& lay = Display.lay;
  HeapState& heap = Display.heap;
  if (!overlay) {
    // The Layer being edited is gone with the design.
    lay.current_layer = 0;
    clear_layers();
    clear_fields();
    heap.top = 0;
    // A box parked by the menu that called the load was one of the old design's.
    forget_parked_layers();
  }
  const int base = heap.top;
  // In place of the design, the file's first Layer is the new background.
  const int first = overlay ? lay.layer_count : 0;
  const int first_field = Fields.field_count;
  std::copy(d.cells.begin(), d.cells.end(), heap.cells + base);
  heap.top = base + int(d.cells.size());
  for (const Layer& from : d.layers) {
    Layer l = from;
    l.cells = base + from.cells;
    if (from.field != kNoField) {
      const InfoField& f = d.fields[size_t(from.field)];
      const int k = Fields.field_count;
      FieldDef& def = Fields.defs[k];
      def = FieldDef{};
      def.length = f.length;
      def.decimals = f.decimals;
      def.type = f.type;
      std::memcpy(def.name, f.name, sizeof def.name);
      copy_text(def.dbf_name, sizeof def.dbf_name, f.dbf_name);
      copy_text(def.alias, sizeof def.alias, f.alias);
      def.owner = int16_t(f.owner + first);
      def.say_get = f.say_get;
      def.field_memvar = f.field_memvar;
      def.row = from.top;
      def.column = from.left;
      def.colour = from.inside_colour;
      l.field = int16_t(k);
      Fields.field_count++;
    }
    if (!overlay && &from == &d.layers.front()) lay.layers[0] = l;
    else append_layer(l);
  }
  for (size_t i = 0; i < d.fields.size(); i++)
    store_field_texts(Fields.defs[first_field + int(i)], d.fields[i]);
}


}  // namespace

InfoDesign capture_design() {
  InfoDesign d;
  const int count = std::clamp<int>(Display.lay.layer_count, 0, kMaxLayers);
  // The Layer buffers: up to the heap top, which no pop-up raises while a
  // file command runs; the end of the last buffer bounds them all the same.
  int top = std::clamp<int>(Display.heap.top, 0, kHeapCells);
  if (count > 0) {
    const Layer& last = Display.lay.layers[count - 1];
    top = std::clamp(int(last.cells) + (last.bottom - last.top + 1) * (last.right - last.left + 1), 0, top);
  }
  d.cells.assign(Display.heap.cells, Display.heap.cells + top);
  d.layers.assign(Display.lay.layers, Display.lay.layers + count);
  const int fields = std::clamp<int>(Fields.field_count, 0, kMaxFields);
  for (int k = 0; k < fields; k++) d.fields.push_back(field_items(Fields.defs[k]));
  return d;
}

// Every way out of a load gives back the cursor, then flat mode as it was.
int load_info_bytes(const uint8_t* data, size_t size, int overlay) {
  StackedValue flat(Display.modes.flat, 0);
  SavedCursor cursor;
  const std::optional<int16_t> version = info_version(data, size);
  if (version && !info_version_known(*version)) {
    if (show_message(kVersionQuestion) != key::Space) {
      cursor.restore();
      leave_layer();
      return 0;
    }
  }
  const InfoReadResult read = decode_info(data, size);
  if (read.status != InfoStatus::kOk) {
    show_message(kDamaged);
    return 0;
  }
  const InfoDesign& d = read.design;
  const int base = overlay ? Display.heap.top : 0;
  if (base + int(d.cells.size()) > kHeapLimit) {
    show_message(kNoStackSpace);
    return 0;
  }
  if (overlay && (Display.lay.layer_count + int(d.layers.size()) > kMaxLayers ||
                  Fields.field_count + file_field_count(d) > kMaxFields)) {
    show_message(kTooManyLayers);
    return 0;
  }
  install_design(d, overlay);
  // The new design is shown with the background current.
  cursor.restore();
  leave_layer();
  fit_background_rows();
  repaint_rect(screen_rect());
  return 1;
}

std::vector<uint8_t> info_file_bytes() {
  StackedValue flat(Display.modes.flat, 0);
  // The file holds exactly what is shown.
  absorb_rect(screen_rect());
  return encode_info(capture_design());
}

std::string dbase_code_of_design() {
  const InfoDesign d = capture_design();
  if (!Display.modes.flat) return dbase_code(d);
  // Flat mode: the program paints the screen as shown (the caller has
  // recomposed the top rows, so the status line is not part of it).
  const int rows = std::min<int>(Display.video.rows, kDesignRows);
  std::vector<Cell> screen(size_t(rows * kDesignCols));
  {
    SavedCursor cursor;
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < kDesignCols; c++) {
        set_cursor_vars(r, c);
        screen[size_t(r * kDesignCols + c)] = read_cell();
      }
  }
  return dbase_code(d, screen.data(), rows);
}

namespace {
FilePromptState& P() { return Files.prompt; }
}  // namespace

void save_info_file() {
  if (!ask_file_name(P().current_name, "Info file name to save: ", "INF", 1, P().info_save)) return;
  const std::vector<uint8_t> bytes = info_file_bytes();
  finish_save(bytes.data(), bytes.size());
}

void load_info_file(int overlay) {
  if (!ask_file_name(P().current_name, "Info file name to load: ", "INF", 0, P().info_load)) return;
  std::vector<uint8_t> bytes;
  if (!read_whole_file(bytes)) return;
  load_info_bytes(bytes.data(), bytes.size(), overlay);
}

namespace {
// A failed open told as the load prompt tells it: on row 1, until a key.
void say_on_row1(const char* text) {
  SavedCursor cursor;
  const Rect top{0, 0, 1, Display.video.cols - 1};
  const int saved = save_rect(top, kStyleBlank);
  write_string_at(1, 0, text, Display.modes.dialog_colour);
  read_key();
  if (saved) pop_restore();
  else repaint_rect(top);
}
}  // namespace

int load_info_named(const std::string& name) {
  std::string file = name;
  const size_t part = file.find_last_of("\\/:");
  if (file.find('.', part == std::string::npos ? 0 : part + 1) == std::string::npos) file += ".INF";
  // The next file command offers this name, as after a load through the prompt.
  if (file.size() <= size_t(kNameChars)) std::strcpy(P().current_name, file.c_str());
  P().handle = dos::open(file, dos::kRead);
  if (P().handle < 0) {
    say_on_row1("Can't open file...press any key to continue ");
    return 0;
  }
  std::vector<uint8_t> bytes;
  if (!read_whole_file(bytes)) return 0;
  return load_info_bytes(bytes.data(), bytes.size(), 0);
}

void overlay_info_cmd() {
  load_info_file(1);
  char* name = P().current_name;
  name[strnlen(name, kNameChars)] = ' ';
  name[kOverlayNameChars] = 0;
  repaint_rect(Rect{0, 0, 1, Display.video.cols - 1});
}

void generate_dbase_code() {
  if (!ask_file_name(P().current_name, "PRG file to write: ", "PRG", 1, P().prg_save)) {
    beep();
    return;
  }
  // The top rows held the prompt.
  repaint_rect(Rect{0, 0, 1, Display.video.cols - 1});
  const std::string code = dbase_code_of_design();
  finish_save(reinterpret_cast<const uint8_t*>(code.data()), code.size());
}
