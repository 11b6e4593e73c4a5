// The walk both program styles share: Layers from the background up, text
// runs with their colour changes, and the border Cells put right.
#include "program/code_walk.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace codegen {

// strnlen stops at the array's size, so a name that fills the array with no zero byte is still
// read whole.
std::string field_name(const InfoField& f) { return std::string(f.name, strnlen(f.name, sizeof f.name)); }

// Strips blanks only, not tabs; a string of nothing but blanks comes back empty.
std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string program_name(const std::string& name, const std::string& fallback) {
  std::string id;
  for (char ch : trimmed(name)) {
    const uint8_t c = uint8_t(ch);
    // Bytes from 0x80 up are never passed to isalnum, so the result for them does not depend on
    // the locale: "Order Date" gives ORDER_DATE.
    id += c < 0x80 && std::isalnum(c) ? char(std::toupper(c)) : '_';
  }
  if (id.empty()) return fallback;
  if (!std::isdigit(uint8_t(id[0]))) return id;
  return "_" + id;
}

bool has_text(const std::optional<std::string>& s) { return s && !s->empty(); }

std::string one_line(const std::string& s) {
  std::string out = s;
  // The cast matters where char is signed: a byte from 0x80 up would be negative there and be
  // blanked as if it were a control character.
  for (char& c : out)
    if (uint8_t(c) < 0x20) c = ' ';
  return out;
}

// Low three bits are the foreground, 0x08 adds "+", bits 4 to 6 are the background and 0x80 adds
// "*". 0x1E has foreground 6 (GR), the bright bit and background 1 (B): "GR+/B".
std::string colour_letters(uint8_t attr, bool black_named) {
  std::string s;
  auto part = [&s, black_named](int bits) {
    if (bits == 0) {
      if (black_named) s += 'N';
    } else if (bits == 7) {
      s += 'W';
    } else {
      if (bits & 1) s += 'B';
      if (bits & 2) s += 'G';
      if (bits & 4) s += 'R';
    }
  };
  part(attr & 7);
  if (attr & 0x08) s += '+';
  s += '/';
  if ((attr & 0xF0) == 0x80) s += 'N';
  else part((attr >> 4) & 7);
  if (attr & 0x80) s += '*';
  return s;
}

std::vector<int> drawn_box(int height, int width, const uint8_t* chars) {
  // Cells start as -1, and the inside of a box keeps it, so border_fixes passes over them. A
  // height or width of zero or less gives an empty vector.
  std::vector<int> v(size_t(height > 0 && width > 0 ? height * width : 0), -1);
  if (v.empty()) return v;
  enum { kHorizontal = 0, kVertical = 1, kTopLeft = 2, kTopRight = 3, kBottomLeft = 4, kBottomRight = 5 };
  // One row or column has to be settled before the corners, which would overwrite its line. A
  // single Cell counts as a row and gets the horizontal character.
  if (height == 1) {
    for (int c = 0; c < width; c++) v[size_t(c)] = chars[kHorizontal];
    return v;
  }
  if (width == 1) {
    for (int r = 0; r < height; r++) v[size_t(r)] = chars[kVertical];
    return v;
  }
  const size_t last_row = size_t((height - 1) * width);
  for (int c = 1; c < width - 1; c++) v[size_t(c)] = v[last_row + size_t(c)] = chars[kHorizontal];
  for (int r = 1; r < height - 1; r++) v[size_t(r * width)] = v[size_t(r * width + width - 1)] = chars[kVertical];
  v[0] = chars[kTopLeft];
  v[size_t(width - 1)] = chars[kTopRight];
  v[last_row] = chars[kBottomLeft];
  v[last_row + size_t(width - 1)] = chars[kBottomRight];
  return v;
}

void Walk::say_line(const char* at, int row, const char* comma, int col, const char* say, const std::string& quoted,
                    const char* end) {
  out_ += at;
  out_ += std::to_string(row);
  out_ += comma;
  out_ += std::to_string(col);
  out_ += say;
  out_ += quoted;
  out_ += end;
}

void Walk::walk() {
  for (size_t i = 0; i < d_.layers.size(); i++) {
    const Layer& l = d_.layers[i];
    // A Layer whose field index is negative or past the field table is painted as a box.
    if (l.field >= 0 && size_t(l.field) < d_.fields.size()) {
      const InfoField& f = d_.fields[size_t(l.field)];
      field(f);
      any_field_ = true;
      if (f.say_get != 'S') any_get_ = true;
    } else {
      box(l, i == 0);
    }
    // Flat: the background holds the whole screen as shown.
    if (screen_) break;
  }
}

void Walk::say_colour(uint8_t attr, bool always) {
  // say_ is unset at the start, so the first colour is written whatever it is.
  if (!always && say_ && attr == *say_) return;
  colour_statement(attr);
  say_ = attr;
}

Cell Walk::cell(const Layer& l, int r, int c) const {
  const int row = l.rect.top + r, col = l.rect.left + c;
  if (screen_ && row < screen_rows_) return screen_[row * kDesignCols + col];
  // Cells are stored row by row from l.cells: in a Layer from column 10 to 19, row 2 and column 3
  // is Cell 2 * 10 + 3 = 23. An index past the table reads as 0.
  const size_t i = size_t(l.cells) + size_t(r * (l.rect.right - l.rect.left + 1) + c);
  return i < d_.cells.size() ? d_.cells[i] : Cell(0);
}

void Walk::inside_runs(const Layer& l) {
  const int in = l.border_width();
  // Flat: the program paints the screen as shown, and no row below it.
  const int last = screen_ ? std::min(l.rect.bottom - l.rect.top - in, screen_rows_ - 1 - l.rect.top)
                           : l.rect.bottom - l.rect.top - in;
  for (int r = in; r <= last; r++) text_row(l, r, in, l.rect.right - l.rect.left - in);
}

size_t Walk::piece_size(uint8_t ch, uint8_t next) const { return escaped(ch, next) ? escape(ch).size() : 1; }

void Walk::start_run(int start) {
  run_.clear();
  run_size_ = 1;
  // start_ is the column before the run's first character; end_run adds the 1 back.
  start_ = start;
}

// What `ch` adds to the run written out: a character can make the one before
// it an escape.
size_t Walk::growth(uint8_t ch) const {
  // In the dBASE style "&" counts 1 while it is last. An "A" after it turns it into "+CHR(38)+"
  // with its quotes, 11 characters, so the "A" adds 1 + 11 - 1 = 11.
  size_t grow = piece_size(ch, 0);
  if (!run_.empty()) grow += piece_size(uint8_t(run_.back()), ch) - piece_size(uint8_t(run_.back()), 0);
  return grow;
}

// With a limit of 242 a run of plain characters stops at 239: with both quotes that takes 241.
bool Walk::fits(uint8_t ch) const { return !run_limit() || run_size_ + growth(ch) + 1 < run_limit(); }

void Walk::append(uint8_t ch) {
  // The size is updated first, because growth compares the new character with the last one still
  // in run_.
  run_size_ += growth(ch);
  run_ += char(ch);
}

std::string Walk::quoted() const {
  std::string s = "\"";
  for (size_t i = 0; i < run_.size(); i++) {
    const uint8_t ch = uint8_t(run_[i]), next = i + 1 < run_.size() ? uint8_t(run_[i + 1]) : 0;
    if (escaped(ch, next)) s += escape(ch);
    else s += char(ch);
  }
  return s + "\"";
}

// One row of a Layer's inside, columns `first` to `last` (Layer-relative).
void Walk::text_row(const Layer& l, int r, int first, int last) {
  row_ = l.rect.top + r;
  left_ = l.rect.left;
  start_run(first - 1);
  coloured_ = false;
  for (int c = first; c <= last; c++) {
    const Cell cl = cell(l, r, c);
    const uint8_t ch = uint8_t(cl & 0xFF), attr = uint8_t(cl >> 8);
    if (!say_ || attr != *say_) {
      // The old run is written before the new colour statement, and while coloured_ still
      // describes the old run.
      end_run();
      start_run(c - 1);
      say_colour(attr);
    }
    coloured_ = attr != l.inside_colour;
    // Blanks in the inside colour need no statement, so leading ones only move the start: two
    // blanks from column 1 take start_ from 0 to 2, and the text is written at column 3.
    if (ch == ' ' && run_.empty() && !coloured_) {
      start_++;
      continue;
    }
    // A full run ends here and the rest of the row goes on in a run of its own.
    if (!fits(ch)) {
      end_run();
      start_run(c - 1);
      if (ch == ' ' && !coloured_) {
        start_++;
        continue;
      }
    }
    append(ch);
  }
  end_run();
}

// Trailing blanks are dropped unless the run is coloured, where they show the background. A run
// left empty writes nothing.
void Walk::end_run() {
  if (!coloured_)
    while (!run_.empty() && run_.back() == ' ') run_.pop_back();
  if (!run_.empty()) say_statement(row_, left_ + start_ + 1, quoted());
  run_.clear();
  run_size_ = 1;
}

// Cells written as they are, blanks included, with the colour changes they need.
void Walk::say_cells(int row, int col, const std::vector<Cell>& cells) {
  row_ = row;
  left_ = 0;
  // Keeps end_run from dropping trailing blanks, which here must cover border characters already
  // drawn.
  coloured_ = true;
  start_run(col - 1);
  for (size_t i = 0; i < cells.size(); i++) {
    const uint8_t ch = uint8_t(cells[i] & 0xFF), attr = uint8_t(cells[i] >> 8);
    const int c = col + int(i);
    if (!say_ || attr != *say_) {
      end_run();
      start_run(c - 1);
      say_colour(attr);
    }
    if (!fits(ch)) {
      end_run();
      start_run(c - 1);
    }
    append(ch);
  }
  end_run();
}

void Walk::border_fixes(const Layer& l) {
  if (l.style == kStyleBlank) return;
  const int height = l.rect.bottom - l.rect.top + 1, width = l.rect.right - l.rect.left + 1;
  const std::vector<int> drawn = drawn_border(l);
  if (drawn.size() != size_t(height) * size_t(width)) return;
  for (int r = 0; r < height; r++) {
    std::vector<Cell> run;
    int run_col = 0;
    // Goes one column past the right edge, where nothing differs, so that a run reaching the edge
    // is still written.
    for (int c = 0; c <= width; c++) {
      bool differs = false;
      Cell cl = 0;
      if (c < width && drawn[size_t(r * width + c)] >= 0) {
        cl = cell(l, r, c);
        // A Cell is put right when either its character or its colour is not what the border
        // statement left there.
        differs = (cl & 0xFF) != drawn[size_t(r * width + c)] || (cl >> 8) != l.frame_colour;
      }
      if (differs) {
        if (run.empty()) run_col = c;
        run.push_back(cl);
      } else if (!run.empty()) {
        say_cells(l.rect.top + r, l.rect.left + run_col, run);
        run.clear();
      }
    }
  }
}

}  // namespace codegen

std::string program_code(CodeStyle style, const InfoDesign& design, const std::string& file_name,
                         const Cell* flat_screen, int screen_rows) {
  if (style == CodeStyle::kHarbour) return harbour_code(design, file_name, flat_screen, screen_rows);
  return dbase_code(design, flat_screen, screen_rows);
}
