// The Info file commands (save, load, overlay): the design is copied to or
// from an InfoDesign, the bytes go through the file-name prompt.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "display/guards.h"
#include "display/keys.h"
#include "fields/design_value.h"
#include "fields/fields.h"
#include "files/emergency.h"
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

template <typename Text>
InfoField field_items(const FieldDef& d, Text text_of) {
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

void store_field_texts(FieldDef& d, const InfoField& f) {
  store_text(d.valid, f.valid);
  store_text(d.default_value, f.default_value);
  store_text(d.picture, f.picture);
  store_text(d.picture_function, f.picture_function);
  for (int i = 1; i < 4; i++) store_text(d.reserved[i], f.reserved[i]);
  store_text(d.range_low, f.range_low);
  store_text(d.range_high, f.range_high);
}

int file_field_count(const InfoDesign& d) { return int(d.fields.size()); }

FieldDef field_record(const InfoField& f, const Layer& l, int first) {
  FieldDef def;
  def.length = f.length;
  def.decimals = f.decimals;
  def.type = f.type;
  std::memcpy(def.name, f.name, sizeof def.name);
  copy_text(def.dbf_name, sizeof def.dbf_name, f.dbf_name);
  copy_text(def.alias, sizeof def.alias, f.alias);
  def.owner = int16_t(f.owner + first);
  def.say_get = f.say_get;
  def.field_memvar = f.field_memvar;
  def.row = l.rect.top;
  def.column = l.rect.left;
  def.colour = l.inside_colour;
  return def;
}

// The design a checked file makes: in place of `now`, or (overlay) above its
// Layers, with the file's Cells after those in use and its owners shifted
// to the combined numbering. The texts are not in it yet.
Design loaded_design(const InfoDesign& d, int overlay, const Design& now) {
  Design v;
  if (overlay) v = now;
  // The Layer being edited is gone with a replaced design.
  else v.display.current_layer = 0;
  const int base = int(v.display.cells.size());
  const int first = int(v.display.layers.size());
  v.display.cells.insert(v.display.cells.end(), d.cells.begin(), d.cells.end());
  for (const Layer& from : d.layers) {
    Layer l = from;
    l.cells = base + from.cells;
    if (from.field != kNoField) {
      l.field = int16_t(v.fields.defs.size());
      v.fields.defs.push_back(field_record(d.fields[size_t(from.field)], from, first));
    }
    v.display.layers.push_back(l);
  }
  return v;
}

// The texts go in only once every Layer and FieldDef is in place: a full
// string storage shows a message, and the screen under it is put back from
// the layer table.
void install_loaded(const InfoDesign& d, int overlay) {
  const int first_field = overlay ? Fields.field_count : 0;
  // The load repaints the screen once the background fits it.
  install_design_tables(loaded_design(d, overlay, overlay ? capture_design() : Design{}));
  for (size_t i = 0; i < d.fields.size(); i++)
    store_field_texts(Fields.defs[first_field + int(i)], d.fields[i]);
}

InfoDesign info_design_of(const Design& v) {
  InfoDesign d;
  d.layers = v.display.layers;
  // The Layer buffers: the end of the last one bounds them.
  int top = int(v.display.cells.size());
  if (!d.layers.empty()) {
    const Layer& last = d.layers.back();
    top = std::clamp(int(last.cells) + last.rect.area(), 0, top);
  }
  d.cells.assign(v.display.cells.begin(), v.display.cells.begin() + top);
  // The texts as the references name them in the captured storage.
  auto text = [&](StringRef ref) -> std::optional<std::string> {
    if (ref == kNoString) return std::nullopt;
    if (ref < 0 || ref >= int(v.fields.handles.size())) return std::string();
    const int off = v.fields.handles[size_t(ref)];
    if (off < 0 || off >= int(v.fields.pool.size())) return std::string();
    const char* p = v.fields.pool.data() + off;
    return std::string(p, strnlen(p, v.fields.pool.size() - size_t(off)));
  };
  for (const FieldDef& def : v.fields.defs) d.fields.push_back(field_items(def, text));
  return d;
}
}  // namespace

InfoDesign capture_info_design() { return info_design_of(capture_design()); }
InfoDesign info_design(const Design& design) { return info_design_of(design); }

// Every way out of a load gives back the cursor. The load sees every Layer
// whatever the flat mode: its messages, its question and its repaint too.
int load_info_bytes(const uint8_t* data, size_t size, int overlay, bool ask_over_changes) {
  const bool flat = false;
  SavedCursor cursor;
  const std::optional<int16_t> version = info_version(data, size);
  if (version && !info_version_known(*version)) {
    if (show_message(kVersionQuestion, flat) != key::Space) {
      cursor.restore();
      leave_layer();
      return 0;
    }
  }
  const InfoReadResult read = decode_info(data, size);
  if (read.status != InfoStatus::kOk) {
    show_message(kDamaged, flat);
    return 0;
  }
  const InfoDesign& d = read.design;
  const int base = overlay ? Display.heap.top : 0;
  if (base + int(d.cells.size()) > kHeapLimit) {
    show_message(kNoStackSpace, flat);
    return 0;
  }
  if (overlay && (Display.lay.layer_count + int(d.layers.size()) > kMaxLayers ||
                  Fields.field_count + file_field_count(d) > kMaxFields)) {
    show_message(kTooManyLayers, flat);
    return 0;
  }
  if (!overlay && ask_over_changes && !may_discard_design(flat)) {
    cursor.restore();
    return 0;
  }
  install_loaded(d, overlay);
  // The new design is shown with the background current.
  cursor.restore();
  leave_layer();
  fit_background_rows(flat);
  repaint_rect(screen_rect(), whole_table(flat));
  return 1;
}

// The file holds exactly what is shown.
std::vector<uint8_t> info_file_bytes() { return encode_info(absorbed_design()); }

InfoDesign absorbed_design() {
  // A note on the top row ("Saved ...") is no part of the design.
  clear_note();
  absorb_rect(screen_rect(), every_layer());
  return capture_info_design();
}

InfoDesign absorbed_design_copy() { return info_design_of(capture_absorbed_design()); }

void save_info_file() {
  SaveFile file = ask_save_file(Files.prompt.current_name, "Info file name to save: ", "INF", Files.prompt.info_save);
  if (!file) return;
  std::vector<uint8_t> bytes = info_file_bytes();
  if (file.commit(bytes)) note_info_saved(std::move(bytes));
}

void load_info_file(int overlay) {
  const FileRead file = ask_and_read(Files.prompt.current_name, "Info file name to load: ", "INF", Files.prompt.info_load);
  if (file && load_info_bytes(file.bytes.data(), file.bytes.size(), overlay, true) && !overlay) note_info_loaded();
}

namespace {
// A failed open told as the load prompt tells it: on row 1, until a key.
void say_on_row1(const char* text) {
  SavedCursor cursor;
  const Rect top{0, 0, 1, Display.video.cols - 1};
  PopUp rows(top, kStyleBlank);
  write_string_at(1, 0, text, Display.modes.dialog_colour);
  next_key();
  if (!rows.open()) repaint_rect(top);
}
}  // namespace

int load_info_named(const std::string& name) {
  std::string file = name;
  const size_t part = file.find_last_of("\\/:");
  const size_t base = part == std::string::npos ? 0 : part + 1;
  // Capitals, as the prompt stores a typed name and the directory list shows
  // one: the backup and the next command's file are then named alike. The
  // directories stay as given.
  for (size_t i = base; i < file.size(); i++) file[i] = char(std::toupper(static_cast<unsigned char>(file[i])));
  if (file.find('.', base) == std::string::npos) file += ".INF";
  // The next file command offers this name, as after a load through the prompt.
  if (file.size() <= size_t(kNameChars)) std::strcpy(Files.prompt.current_name, file.c_str());
  const FileRead read = read_file_named(file);
  if (read.outcome == FileRead::Outcome::kNotOpened) {
    say_on_row1(failure_text("Can't open ", file, "", "...press any key to continue ").c_str());
    return 0;
  }
  if (!read || !load_info_bytes(read.bytes.data(), read.bytes.size(), 0, true)) return 0;
  note_info_loaded();
  return 1;
}

void overlay_info_cmd() {
  load_info_file(1);
  char* name = Files.prompt.current_name;
  name[strnlen(name, kNameChars)] = ' ';
  name[kOverlayNameChars] = 0;
  repaint_rect(Rect{0, 0, 1, Display.video.cols - 1});
}
