// The screen files: flat and KPX images, text, ANSI and FoxBASE memory files.
#include "files/screens.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "display/display.h"
#include "display/guards.h"
#include "fields/design_value.h"
#include "fields/fields.h"
#include "files/files.h"
#include "platform/cp437.h"
#include "platform/pc.h"

namespace {
constexpr uint8_t kKpxMark = 0xFE;
constexpr uint8_t kKpxHeader[10] = {kKpxMark, 0x01, 0x01, 0x19, 0x50, 0x19, 0x50, 0x01, 0x01, 0x01};
constexpr size_t kKpxHeaderBytes = sizeof kKpxHeader;
constexpr uint8_t kKpxTrailer = 0x00;
constexpr uint8_t kTextEnd = 0x1A;
constexpr uint8_t kCR = 0x0D, kLF = 0x0A, kEsc = 0x1B;
constexpr size_t kMemNameBytes = 11;
constexpr size_t kMemVarChars = 10;  // a FoxBASE variable name
constexpr uint8_t kMemScreenType = 'S';
constexpr size_t kMemHeaderBytes = 32;
constexpr int kMemRows = 25, kMemCols = 80;
constexpr char kNoMemName[] = "No variable name before the dot, file not saved...press any key to continue";
constexpr char kNoClipperScreen[] = "No screen variable in this Clipper MEM file, nothing loaded...press any key";
// Clipper's memory file: per variable a 32-byte record (name, type with its
// high bit set, the length from byte 16), then its value; a string keeps its
// closing zero byte. An end-of-file byte follows the last variable.
constexpr size_t kClipperRecordBytes = 32;
constexpr size_t kClipperTypeAt = 11, kClipperWidthAt = 16, kClipperDecimalsAt = 17;
constexpr uint8_t kClipperTypeBit = 0x80;
constexpr size_t kClipperNumberBytes = 8;  // numbers and dates: an IEEE double
constexpr uint8_t kClipperEnd = 0x1A;
constexpr int kClipperScreenRows[] = {25, 43, 50};

const char kNotKpx[] = "you saved this file with a non-KPX version...any key";

int rows() { return Display.video.rows; }
int cols() { return Display.video.cols; }
const Layer& background() { return Display.lay.layers[0]; }

// The Cell of a page picture at (row, col); 0 past its end.
Cell page_cell(const std::vector<Cell>& page, int row, int col) {
  const size_t i = size_t(row) * size_t(pc::kCols) + size_t(col);
  return i < page.size() ? page[i] : 0;
}

// The first `count` Cells of the page, character then attribute: past the
// rows the screen shows when the background is taller (back from 43 or 50 rows).
void append_page(std::vector<uint8_t>& out, const std::vector<Cell>& page, int count) {
  for (int i = 0; i < count; i++) {
    const Cell cell = size_t(i) < page.size() ? page[size_t(i)] : 0;
    out.push_back(uint8_t(cell & 0xFF));
    out.push_back(uint8_t(cell >> 8));
  }
}

// Bytes of Cells (character, attribute) into video memory from the top left,
// as far as the screen reaches; an odd last byte sets only a character.
void put_screen(const uint8_t* data, size_t size) {
  SavedCursor cursor;
  const size_t cells = size_t(rows()) * size_t(cols());
  for (size_t i = 0; i < cells && 2 * i < size; i++) {
    set_cursor_vars(int(i) / cols(), int(i) % cols());
    Cell c = read_cell();
    c = Cell((c & 0xFF00) | data[2 * i]);
    if (2 * i + 1 < size) c = Cell((c & 0x00FF) | (data[2 * i + 1] << 8));
    write_cell(c);
  }
}

// The screen as it now stands becomes the background's Cells.
void capture_background() {
  take_screen_into(0);
  cursor_normal();
}

// Asks for the file and writes what `build` makes of the screen then.
template <typename Build>
void save_file(const char* prompt, const char* ext, ListPos& pos, Build build) {
  SaveFile file = ask_save_file(Files.prompt.current_name, prompt, ext, pos);
  if (file) file.commit(build());
}

// Asks for the file and reads it whole; false when nothing was read.
bool read_file(const char* prompt, const char* ext, ListPos& pos, std::vector<uint8_t>& data) {
  FileRead file = ask_and_read(Files.prompt.current_name, prompt, ext, pos);
  data = std::move(file.bytes);
  return bool(file);
}

void save_image_kind(bool kpx) {
  const char* prompt = kpx ? "KPX screen image file name to save: " : "Screen image file name to save: ";
  save_file(prompt, kpx ? "KPX" : "IMG", Files.prompt.image_save,
            [kpx] { return image_bytes(background().rect.bottom + 1, background().rect.right + 1, kpx); });
}

void load_image_kind(bool kpx) {
  std::vector<uint8_t> data;
  if (!read_file(kpx ? "KPX image file to read: " : "Image file to read: ", kpx ? "KPX" : "IMG",
                 Files.prompt.image_load, data))
    return;
  // The mark is checked before anything of the design is given up.
  if (kpx && (data.empty() || data[0] != kKpxMark)) {
    show_message(kNotKpx);
    return;
  }
  const size_t skip = kpx ? std::min(data.size(), kKpxHeaderBytes) : 0;
  size_t cell_bytes = data.size() - skip;
  // The KPX trailing byte is no Cell: a smaller image than the screen must
  // not put it on the first Cell past its own.
  if (kpx) cell_bytes -= cell_bytes % 2;
  if (!discard_design()) return;
  put_screen(data.data() + skip, cell_bytes);
  capture_background();
}

// The ANSI colour numbers of the attribute's three colour bits (blue, green, red).
int ansi_colour(int bits) { return 4 * (bits & 1) + 2 * ((bits >> 1) & 1) + ((bits >> 2) & 1); }

// Where the file's own name starts: after its directory, else after its drive.
size_t base_name_start(const char* name) {
  std::string s = name;
  size_t sep = s.find_last_of("\\/");
  if (sep == std::string::npos) sep = s.find(':');
  return sep == std::string::npos ? 0 : sep + 1;
}

void append(std::vector<uint8_t>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }
}  // namespace

bool discard_design() {
  if (!may_discard_design()) return false;
  empty_design();
  return true;
}

std::vector<Cell> shown_page(int cells) {
  std::vector<Cell> page(size_t(std::max(cells, 0)));
  for (size_t i = 0; i < page.size(); i++) page[i] = video_cell(int(i));
  return page;
}

std::vector<uint8_t> image_bytes(const std::vector<Cell>& page, int nrows, int ncols, bool kpx) {
  std::vector<uint8_t> out;
  if (kpx) out.assign(kKpxHeader, kKpxHeader + kKpxHeaderBytes);
  append_page(out, page, nrows * ncols);
  if (kpx) out.push_back(kKpxTrailer);
  return out;
}

std::vector<uint8_t> image_bytes(int nrows, int ncols, bool kpx) {
  return image_bytes(shown_page(nrows * ncols), nrows, ncols, kpx);
}

namespace {
// One cell's character as the file holds it. A zero byte stays one (the PC
// shows it blank, but so does every converter of code page 437).
void put_character(std::vector<uint8_t>& out, uint8_t ch, TextBytes as) {
  if (as == TextBytes::kCp437 || ch == 0) {
    out.push_back(ch);
    return;
  }
  append(out, cp437::glyph(ch));
}

// The screen as shown, for the text and ANSI files: the rows it shows.
std::vector<Cell> shown_rows(int nrows) { return shown_page(std::min(nrows, rows()) * pc::kCols); }
}  // namespace

std::vector<uint8_t> text_bytes(int nrows, int ncols, TextBytes as) { return text_bytes(shown_rows(nrows), nrows, ncols, as); }
std::vector<uint8_t> ansi_bytes(int nrows, int ncols, TextBytes as) { return ansi_bytes(shown_rows(nrows), nrows, ncols, as); }

std::vector<uint8_t> text_bytes(const std::vector<Cell>& page, int nrows, int ncols, TextBytes as) {
  std::vector<uint8_t> out;
  for (int r = 0; r < nrows; r++) {
    for (int c = 0; c < ncols; c++) put_character(out, uint8_t(page_cell(page, r, c) & 0xFF), as);
    out.push_back(kCR);
    out.push_back(kLF);
  }
  return out;
}

std::vector<uint8_t> ansi_bytes(const std::vector<Cell>& page, int nrows, int ncols, TextBytes as) {
  std::vector<uint8_t> out = {kEsc, '[', 'f'};
  int last_blink = -1, last_intensity = -1;  // unset at the start
  int last_attr = 0;
  for (int r = 0; r < nrows; r++) {
    for (int c = 0; c < ncols; c++) {
      const Cell cell = page_cell(page, r, c);
      const int attr = cell >> 8;
      if (attr != last_attr) {
        const int blink = (attr & 0x80) ? 5 : 0, intensity = (attr & 0x08) ? 1 : 0;
        std::string seq = "\x1b[";
        if (blink != last_blink) {
          if (blink == 0) {
            append(out, "\x1b[0m");
            last_intensity = -1;  // the reset ended the intensity too
          } else if (intensity == last_intensity || intensity == 1) {
            seq += "5;";
          }
          last_blink = blink;
        }
        if (intensity != last_intensity) {
          seq += std::to_string(intensity) + ";";
          last_intensity = intensity;
          // A 0 ends blinking as well, so the blink comes after it.
          if (intensity == 0 && blink) seq += "5;";
        }
        // Appended one by one: GCC 12 gives a false restrict warning for the chain of +.
        seq += '4';
        seq += std::to_string(ansi_colour(attr >> 4));
        seq += ";3";
        seq += std::to_string(ansi_colour(attr));
        seq += 'm';
        append(out, seq);
        last_attr = attr;
      }
      put_character(out, uint8_t(cell & 0xFF), as);
    }
  }
  // A terminal that shows the file goes on in its own colours afterwards.
  if (as == TextBytes::kUtf8) append(out, "\x1b[0m");
  return out;
}

namespace {
// The variable is named after the file's base name, without drive or
// directory, as FoxBASE and Clipper name variables: at most 10 characters.
std::string mem_var_name(const char* name) {
  std::string s = name;
  const size_t start = base_name_start(name);
  std::string base = s.substr(start, s.find('.', start) - start);
  if (base.size() > kMemVarChars) base.resize(kMemVarChars);
  for (char& c : base) c = char(std::toupper(uint8_t(c)));
  return base;
}

// Where a Clipper variable's value ends, or 0 when the record is damaged.
size_t clipper_value_end(const uint8_t* data, size_t size, size_t at) {
  if (size - at < kClipperRecordBytes) return 0;
  const uint8_t* rec = data + at;
  if (rec[0] == 0 || std::memchr(rec, 0, kMemNameBytes) == nullptr) return 0;
  size_t value = 0;
  switch (rec[kClipperTypeAt] & ~kClipperTypeBit) {
    case 'C': value = rec[kClipperWidthAt] + 256u * rec[kClipperDecimalsAt]; break;
    case 'N': case 'D': case 'T': value = kClipperNumberBytes; break;
    case 'L': value = 1; break;
    default: return 0;
  }
  if (value == 0 || size - at - kClipperRecordBytes < value) return 0;
  return at + kClipperRecordBytes + value;
}
}  // namespace

std::vector<uint8_t> mem_bytes(const std::vector<Cell>& page, const char* name) {
  const std::string base = mem_var_name(name);
  std::vector<uint8_t> out(kMemHeaderBytes, 0);
  std::copy(base.begin(), base.end(), out.begin());
  out[kMemNameBytes] = kMemScreenType;
  append_page(out, page, kMemRows * kMemCols);
  return out;
}

std::vector<uint8_t> mem_bytes(const char* name) { return mem_bytes(shown_page(kMemRows * kMemCols), name); }

std::vector<uint8_t> clipper_mem_bytes(const char* name, int nrows, int ncols) {
  return clipper_mem_bytes(shown_page(nrows * ncols), name, nrows, ncols);
}

std::vector<uint8_t> clipper_mem_bytes(const std::vector<Cell>& page, const char* name, int nrows, int ncols) {
  const std::string base = mem_var_name(name);
  std::vector<uint8_t> out(kClipperRecordBytes, 0);
  std::copy(base.begin(), base.end(), out.begin());
  out[kClipperTypeAt] = 'C' | kClipperTypeBit;
  const size_t length = size_t(2 * nrows * ncols) + 1;  // with the closing zero byte
  out[kClipperWidthAt] = uint8_t(length & 0xFF);
  out[kClipperDecimalsAt] = uint8_t(length >> 8);
  append_page(out, page, nrows * ncols);
  out.push_back(0);
  out.push_back(kClipperEnd);
  return out;
}

std::optional<std::vector<uint8_t>> clipper_mem_screen(const uint8_t* data, size_t size) {
  std::optional<std::vector<uint8_t>> screen;
  size_t at = 0;
  while (at < size && data[at] != kClipperEnd) {
    const size_t end = clipper_value_end(data, size, at);
    if (end == 0) return std::nullopt;
    const size_t value = end - at - kClipperRecordBytes;
    const bool text = (data[at + kClipperTypeAt] & ~kClipperTypeBit) == 'C';
    for (int r : kClipperScreenRows)
      if (!screen && text && value == size_t(2 * r * kMemCols) + 1)
        screen.emplace(data + at + kClipperRecordBytes, data + end - 1);
    at = end;
  }
  return screen;
}

void save_image() { save_image_kind(false); }
void save_kpx_image() { save_image_kind(true); }
void load_image() { load_image_kind(false); }
void load_kpx_image() { load_image_kind(true); }

void save_text() {
  save_file("Text file name to save: ", "TXT", Files.prompt.text_save, [] { return text_bytes(rows(), cols()); });
}

void save_ansi() {
  save_file("ANSI file name to save: ", "ANS", Files.prompt.ansi_save, [] { return ansi_bytes(rows(), cols()); });
}

void load_text() {
  std::vector<uint8_t> data;
  if (!read_file("Text file name to load: ", "TXT", Files.prompt.text_load, data)) return;
  if (!discard_design()) return;
  cursor_hidden();
  SavedCursor cursor;
  const int nrows = rows(), ncols = cols();
  const long break_limit = 2L * nrows;  // CR and LF bytes beyond it are plain characters
  long breaks_seen = 0;
  int row = 0, col = 0;
  bool in_break = false;
  for (size_t i = 0; i < data.size() && row < nrows; i++) {
    const uint8_t b = data[i];
    if (b == kTextEnd) break;
    if (b == kCR || b == kLF) {
      if (++breaks_seen <= break_limit) {
        in_break = true;
        continue;
      }
    }
    if (in_break) {
      // A row with characters ends; one that holds none (right after a row
      // filled to its end) takes the next line itself.
      in_break = false;
      if (col > 0) {
        row++;
        col = 0;
        if (row >= nrows) break;
      }
    }
    set_cursor_vars(row, col);
    put_cell(b, 0, design_pen());
    if (++col == ncols) {
      row++;
      col = 0;
    }
  }
  cursor.restore();
  capture_background();
}

namespace {
// The chosen name with its base name upper-cased, as the variable is named;
// nothing when it names no variable (the save given up, the message shown).
std::optional<std::string> mem_name(SaveFile& file) {
  std::string name = file.name();
  for (size_t i = base_name_start(name.c_str()); i < name.size() && name[i] != '.'; i++)
    name[i] = char(std::toupper(uint8_t(name[i])));
  // The next file command offers the name as the variable has it.
  if (name.size() <= size_t(kNameChars)) std::strcpy(Files.prompt.current_name, name.c_str());
  // A file named only by its extension would hold a variable without a name,
  // which no RESTORE can read back.
  const size_t start = base_name_start(name.c_str());
  if (start == name.size() || name[start] == '.') {
    file.refuse(kNoMemName);
    return std::nullopt;
  }
  return name;
}
}  // namespace

void save_mem_file() {
  FilePromptState& f = Files.prompt;
  SaveFile file = ask_save_file(f.current_name, "Memvar file to save: ", "MEM", f.mem_save);
  if (!file) return;
  if (const std::optional<std::string> name = mem_name(file)) file.commit(mem_bytes(name->c_str()));
}

void load_mem_file() {
  std::vector<uint8_t> data;
  if (!read_file("Memvar file to read: ", "MEM", Files.prompt.mem_load, data)) return;
  const size_t skip = std::min(data.size(), kMemHeaderBytes);
  if (!discard_design()) return;
  put_screen(data.data() + skip, data.size() - skip);
  capture_background();
}

void save_clipper_mem_file() {
  FilePromptState& f = Files.prompt;
  SaveFile file = ask_save_file(f.current_name, "Memvar file to save: ", "MEM", f.mem_save);
  if (!file) return;
  if (const std::optional<std::string> name = mem_name(file)) file.commit(clipper_mem_bytes(name->c_str(), rows(), cols()));
}

void load_clipper_mem_file() {
  std::vector<uint8_t> data;
  if (!read_file("Memvar file to read: ", "MEM", Files.prompt.mem_load, data)) return;
  // The whole file is checked before anything of the design is given up.
  const std::optional<std::vector<uint8_t>> screen = clipper_mem_screen(data.data(), data.size());
  if (!screen) {
    show_message(kNoClipperScreen);
    return;
  }
  if (!discard_design()) return;
  put_screen(screen->data(), screen->size());
  capture_background();
}
