// The Info file layout: writing an InfoDesign as bytes and reading it back,
// with every check done before anything is handed to the design.
#include <algorithm>
#include <cstring>

#include "fields/names.h"
#include "files/info.h"

namespace {

constexpr size_t kHeaderBytes = 6;

class Writer {
 public:
  void byte(uint8_t b) { out_.push_back(b); }
  void word(uint16_t w) {
    out_.push_back(uint8_t(w & 0xFF));
    out_.push_back(uint8_t(w >> 8));
  }
  void sword(int v) { word(uint16_t(v)); }
  void bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  // A word C, then C bytes: the text and its zero byte; C = 0 for no text.
  void counted(const std::optional<std::string>& s) {
    if (!s) return word(0);
    text_with_zero(*s);
  }
  void text_with_zero(const std::string& s) {
    word(uint16_t(s.size() + 1));
    bytes(s.data(), s.size());
    byte(0);
  }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

// Reads the file front to back; any read past the end marks it short.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  uint8_t byte() {
    if (!take(1)) return 0;
    return data_[pos_ - 1];
  }
  uint16_t word() {
    if (!take(2)) return 0;
    return uint16_t(data_[pos_ - 2] | (data_[pos_ - 1] << 8));
  }
  int16_t sword() { return int16_t(word()); }
  const uint8_t* bytes(size_t n) {
    if (!take(n)) return nullptr;
    return data_ + pos_ - n;
  }
  // A counted string: nullopt for C = 0, otherwise its text up to the first
  // zero byte. `too_long` is set when C would not fit `limit` characters.
  std::optional<std::string> counted(int limit, bool& too_long) {
    uint16_t c = word();
    if (!ok_ || c == 0) return std::nullopt;
    if (c > limit + 1) {
      too_long = true;
      return std::nullopt;
    }
    const uint8_t* p = bytes(c);
    if (!p) return std::nullopt;
    size_t n = strnlen(reinterpret_cast<const char*>(p), size_t(c - 1));
    return std::string(reinterpret_cast<const char*>(p), n);
  }

 private:
  bool take(size_t n) {
    if (!ok_ || size_ - pos_ < n) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Whether the Layers between box `owner` and Layer `index` are all fields of
// that box, as the program keeps a box's fields: directly above it.
bool stands_above_owner(const InfoDesign& d, int index, int owner) {
  for (int j = owner + 1; j < index; j++) {
    const Layer& between = d.layers[size_t(j)];
    if (between.field == kNoField || d.fields[size_t(between.field)].owner != owner) return false;
  }
  return true;
}

// The first box (or the background) below Layer `index`, past the fields between.
int box_below(const InfoDesign& d, int index) {
  int j = index - 1;
  while (j > 0 && d.layers[size_t(j)].field != kNoField) j--;
  return j;
}

// A text with a line break or another control character would come out of
// the code generator as a line of its own: such a file is damaged.
bool holds_control_character(const InfoField& f) {
  auto bad = [](const std::string& t) {
    for (unsigned char c : t)
      if (c < 0x20 || c == 0x7F) return true;
    return false;
  };
  auto bad_text = [&](const std::optional<std::string>& t) { return t && bad(*t); };
  if (bad(std::string(f.name, strnlen(f.name, sizeof f.name))) || bad(f.dbf_name) || bad(f.alias)) return true;
  for (const auto* t : {&f.valid, &f.default_value, &f.picture, &f.picture_function, &f.range_low, &f.range_high})
    if (bad_text(*t)) return true;
  for (int i = 1; i < 4; i++)
    if (bad_text(f.reserved[i])) return true;
  return false;
}

// A field's name goes into the program as a name: an xBase name, or for a
// database field the name a dBASE 7 table may give it, with blanks inside
// (the programs write those blanks as underscores). Anything else is a file
// that no session of the program wrote.
bool is_field_name(const InfoField& f) {
  const std::string name(f.name, strnlen(f.name, kInfoNameBytes));
  if (is_xbase_name(name)) return true;
  if (f.field_memvar != 'F' || name.empty() || name.back() == ' ') return false;
  std::string underscored = name;
  for (char& c : underscored)
    if (c == ' ') c = '_';
  return is_xbase_name(underscored);
}

InfoReadResult damaged(std::string why) {
  InfoReadResult r;
  r.status = InfoStatus::kDamaged;
  r.why = std::move(why);
  return r;
}

}  // namespace

std::vector<uint8_t> encode_info(const InfoDesign& d) {
  Writer w;
  w.sword(kInfoVersion);
  w.sword(int(d.layers.size()));
  w.sword(int(d.cells.size()));
  for (Cell c : d.cells) w.word(c);
  for (const Layer& l : d.layers) {
    w.sword(l.rect.top);
    w.sword(l.rect.left);
    w.sword(l.rect.bottom);
    w.sword(l.rect.right);
    w.byte(l.style);
    w.byte(l.inside_colour);
    w.byte(l.frame_colour);
    w.sword(l.saved_row);
    w.sword(l.saved_col);
    w.sword(int(l.cells));
    const bool is_field = l.field >= 0 && size_t(l.field) < d.fields.size();
    w.word(is_field ? 1 : 0);
    if (!is_field) continue;
    const InfoField& f = d.fields[size_t(l.field)];
    w.byte(f.length);
    w.byte(f.decimals);
    w.byte(uint8_t(f.type));
    w.bytes(f.name, kInfoNameBytes);
    w.text_with_zero(f.dbf_name);
    w.text_with_zero(f.alias);
    w.counted(f.valid);
    w.counted(f.default_value);
    w.counted(f.picture);
    // The first reserved string holds the picture function: a reader that
    // knows nothing of it writes it back as it read it.
    w.counted(f.picture_function);
    for (int i = 1; i < 4; i++) w.counted(f.reserved[i]);
    w.counted(f.range_low);
    w.counted(f.range_high);
    w.sword(f.owner);
    w.byte(uint8_t(f.say_get));
    w.byte(uint8_t(f.field_memvar));
  }
  return w.take();
}

std::optional<int16_t> info_version(const uint8_t* data, size_t size) {
  if (size < 2) return std::nullopt;
  return int16_t(data[0] | (data[1] << 8));
}

bool info_version_known(int16_t version) { return version >= kInfoOldestVersion && version <= kInfoVersion; }

namespace {

// Why a file is refused, for the message; nothing when the part read is sound.
using Fault = std::optional<std::string>;

// The header, the version, the Layer count and the Cell block.
Fault read_header(Reader& r, size_t size, InfoDesign& d, int& count) {
  d.version = r.sword();
  const int16_t layers = r.sword();
  const uint16_t cells = r.word();
  if (!r.ok()) return "shorter than its header";
  if (layers < 1 || layers > kMaxLayers) return "Layer count " + std::to_string(layers);
  if (size - kHeaderBytes < size_t(cells) * 2) return "ends inside its Cells";
  const uint8_t* block = r.bytes(size_t(cells) * 2);
  d.cells.resize(cells);
  for (size_t i = 0; i < cells; i++) d.cells[i] = Cell(block[2 * i] | (block[2 * i + 1] << 8));
  count = layers;
  return std::nullopt;
}

// The record of Layer `i` and its field flag (0 for a box). Its rectangle
// lies on the screen, the background's across its whole width, and its
// buffer in the Cell block right after the buffers before it (`next_cell`,
// moved past it).
Fault read_layer(Reader& r, const InfoDesign& d, int i, int& next_cell, Layer& l, uint16_t& flag) {
  l.rect.top = r.sword();
  l.rect.left = r.sword();
  l.rect.bottom = r.sword();
  l.rect.right = r.sword();
  l.style = r.byte();
  l.inside_colour = r.byte();
  l.frame_colour = r.byte();
  l.saved_row = r.sword();
  l.saved_col = r.sword();
  l.cells = r.word();
  flag = d.version >= kInfoFieldFlagSince ? r.word() : 0;
  if (!r.ok()) return "the file ends in its record";
  if (l.rect.top < 0 || l.rect.left < 0 || l.rect.bottom >= kDesignRows || l.rect.right >= kDesignCols || l.rect.top > l.rect.bottom ||
      l.rect.left > l.rect.right)
    return "rectangle outside the screen";
  if (l.style > kStyleBlank) return "border style " + std::to_string(l.style);
  if (i == 0 && (l.rect.top != 0 || l.rect.left != 0 || l.rect.right != kDesignCols - 1 || flag != 0))
    return "the background is not the full width of the screen";
  // The Layer buffers lie one after another from the start of the block.
  if (l.cells != next_cell || next_cell + l.area() > int(d.cells.size())) return "Cells outside the cell block";
  next_cell += l.area();
  l.field = kNoField;
  return std::nullopt;
}

// The field record that follows a field's Layer `l`, and the field's length
// against the Layer's rectangle.
Fault read_field(Reader& r, int version, const Layer& l, InfoField& f) {
  f.length = r.byte();
  f.decimals = r.byte();
  f.type = char(r.byte());
  if (const uint8_t* name = r.bytes(kInfoNameBytes)) std::memcpy(f.name, name, kInfoNameBytes);
  bool too_long = false;
  f.dbf_name = r.counted(kDbfNameChars, too_long).value_or("");
  f.alias = r.counted(kAliasChars, too_long).value_or("");
  // An empty text is no text, as the string storage keeps it.
  auto text = [&]() {
    std::optional<std::string> t = r.counted(kTextChars, too_long);
    if (t && t->empty()) t.reset();
    return t;
  };
  f.valid = text();
  f.default_value = text();
  f.picture = text();
  f.picture_function = text();
  for (int i = 1; i < 4; i++) f.reserved[i] = text();
  f.range_low = text();
  f.range_high = text();
  if (too_long) return "a text longer than its place";
  if (holds_control_character(f)) return "a control character in a text";
  if (version >= kInfoOwnerSince) f.owner = r.sword();
  if (version >= kInfoLettersSince) {
    f.say_get = char(r.byte());
    f.field_memvar = char(r.byte());
  }
  if (!r.ok()) return "the file ends in its field";
  if (!is_field_name(f)) return "a field whose name is not a name";
  if (l.rect.top != l.rect.bottom || f.length < 1 || l.rect.right - l.rect.left + 1 != f.length)
    return "the field's rectangle differs from its length";
  return std::nullopt;
}

// The owner of the field on Layer `i` (`l`): read from the file, or found for
// old files that lack it; it must be a box below the field that the field
// stands directly above.
Fault check_owner(const InfoDesign& d, int i, const Layer& l, InfoField& f) {
  if (d.version < kInfoOwnerSince) {
    // Old files lack the owner word: the box that holds the field owns it.
    f.owner = int16_t(holding_box(d.layers.data(), i, l.rect.top, l.rect.left, f.length));
    // The design needs a box's fields directly above it: where the file's
    // order does not allow the box that holds the field, the field belongs
    // to the box it stands on, as a box made smaller keeps its fields.
    if (!stands_above_owner(d, i, f.owner)) f.owner = int16_t(box_below(d, i));
  }
  if (f.owner < 0 || f.owner >= i || d.layers[size_t(f.owner)].field != kNoField)
    return "the field's owner is not a box below it";
  // A box made smaller keeps the fields that now reach past its border,
  // so the owner need not hold the field any more.
  if (!stands_above_owner(d, i, f.owner)) return "the field does not stand above its owner";
  return std::nullopt;
}
}  // namespace

InfoReadResult decode_info(const uint8_t* data, size_t size) {
  Reader r(data, size);
  InfoReadResult out;
  InfoDesign& d = out.design;
  int count = 0;
  if (Fault why = read_header(r, size, d, count)) return damaged(*why);
  int next_cell = 0;
  for (int i = 0; i < count; i++) {
    const std::string at = "Layer " + std::to_string(i) + ": ";
    Layer l;
    uint16_t flag = 0;
    if (Fault why = read_layer(r, d, i, next_cell, l, flag)) return damaged(at + *why);
    if (flag != 0) {
      if (d.fields.size() >= size_t(kInfoMaxFields)) return damaged(at + "more fields than the table holds");
      InfoField f;
      if (Fault why = read_field(r, d.version, l, f)) return damaged(at + *why);
      if (Fault why = check_owner(d, i, l, f)) return damaged(at + *why);
      f.row = l.rect.top;
      f.column = l.rect.left;
      f.colour = l.inside_colour;
      l.field = int16_t(d.fields.size());
      d.fields.push_back(f);
    }
    d.layers.push_back(l);
  }
  if (next_cell != int(d.cells.size())) return damaged("Cells that belong to no Layer");
  out.status = InfoStatus::kOk;
  return out;
}

std::vector<Cell> composed_screen(const InfoDesign& design, int rows) {
  std::vector<Cell> screen(size_t(rows * kDesignCols), Cell(0));
  for (const Layer& l : design.layers) {
    const int width = l.rect.right - l.rect.left + 1;
    for (int r = std::max<int>(l.rect.top, 0); r <= l.rect.bottom && r < rows; r++)
      for (int c = std::max<int>(l.rect.left, 0); c <= l.rect.right && c < kDesignCols; c++) {
        const size_t i = size_t(l.cells) + size_t((r - l.rect.top) * width + (c - l.rect.left));
        if (i < design.cells.size()) screen[size_t(r * kDesignCols + c)] = design.cells[i];
      }
  }
  return screen;
}
