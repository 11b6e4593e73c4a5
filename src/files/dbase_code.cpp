// The dBASE program of a design: colour, clear, text, border and field
// statements, Layer by Layer from the background up, so that the program
// paints the Layers in their stacking order.
#include <cstdio>
#include <cstring>

#include "files/info.h"

namespace {

// A text run is built in a buffer of this many characters (its zero byte
// included); a longer run goes on in the next SAY statement.
constexpr size_t kRunBuffer = 242;

const char* border_keyword(int style) {
  return style == kStyleDouble || style == kStyleCombo2 ? "DOUBLE" : "";
}

// Characters that cannot stand inside a string literal of the generated program.
bool escaped(uint8_t ch) { return ch == 0x00 || ch == '\n' || ch == '\r' || ch == 0x1A || ch == '"'; }

class Generator {
 public:
  Generator(const InfoDesign& d, const Cell* screen, int screen_rows)
      : d_(d), screen_(screen), screen_rows_(screen_rows) {}

  std::string run() {
    for (const InfoField& f : d_.fields)
      if (f.owner != kOwnerDeleted && f.default_value) put("%s=%s\r\n", name_of(f).c_str(), clause(*f.default_value).c_str());
    bool any_field = false;
    for (size_t i = 0; i < d_.layers.size(); i++) {
      const Layer& l = d_.layers[i];
      if (l.field >= 0 && size_t(l.field) < d_.fields.size()) {
        field(d_.fields[size_t(l.field)]);
        any_field = true;
      } else {
        box(l, i == 0);
      }
      if (screen_) break;
    }
    if (!d_.layers.empty()) say_colour(d_.layers[0].inside_colour, true);
    if (any_field) out_ += "READ\n";
    return std::move(out_);
  }

 private:
  template <typename... Args>
  void put(const char* format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return;
    std::string s(size_t(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), format, args...);
    s.pop_back();
    out_ += s;
  }
  void say_colour(uint8_t attr, bool always = false) {
    if (!always && attr == say_) return;
    put("SET COLOR TO %s\r\n", colour_string(attr).c_str());
    say_ = attr;
  }
  // A field's text inside a statement: a line break or another control
  // character there would start a statement of its own, so none is written.
  static std::string clause(const std::string& s) {
    std::string out;
    for (char c : s)
      if (uint8_t(c) >= 0x20 && uint8_t(c) != 0x7F) out += c;
    return out;
  }
  static std::string name_of(const InfoField& f) { return clause(std::string(f.name, strnlen(f.name, sizeof f.name))); }
  static bool has_text(const std::optional<std::string>& s) { return s && !s->empty(); }

  void field(const InfoField& f) {
    const std::string name = name_of(f);
    const bool get = f.say_get != 'S';
    if (!get) {
      say_colour(f.colour);
      put("@%d,%d SAY %s", int(f.row), int(f.column), name.c_str());
    } else {
      if (f.colour != get_) {
        put("SET COLOR TO ,%s\r\n", colour_string(f.colour).c_str());
        get_ = f.colour;
      }
      put("@%d,%d GET %s", int(f.row), int(f.column), name.c_str());
    }
    if (has_text(f.picture)) put(" PICTURE %c%s%c", '[', clause(*f.picture).c_str(), ']');
    // Only a field marked "G" has its range and valid clauses written.
    if (f.say_get == 'G') {
      // dBASE, FoxBASE and their successors write a range as RANGE low, high.
      if (has_text(f.range_low)) put(" RANGE %s,%s", clause(*f.range_low).c_str(), clause(f.range_high.value_or("")).c_str());
      if (has_text(f.valid)) put(" VALID %s", clause(*f.valid).c_str());
    }
    out_ += "\r\n";
  }

  void box(const Layer& l, bool background) {
    say_colour(l.inside_colour);
    if (background) out_ += "CLEAR\n";
    else put("@%d,%d CLEAR TO %d,%d\r\n", int(l.top), int(l.left), int(l.bottom), int(l.right));
    const int in = l.border_width();
    for (int r = in; r <= l.bottom - l.top - in; r++) text_row(l, r, in, l.right - l.left - in);
    if (background) return;
    say_colour(l.frame_colour);
    if (l.style == kStyleBlank) return;
    put("@%d,%d TO %d,%d %s\r\n", int(l.top), int(l.left), int(l.bottom), int(l.right), border_keyword(l.style));
    const int width = l.right - l.left + 1;
    if (l.style == kStyleCombo1) {
      combo_line(l.top, l.left, 213, 205, width - 2, 184);
      combo_line(l.bottom, l.left, 212, 205, width - 2, 190);
    } else if (l.style == kStyleCombo2) {
      combo_line(l.top, l.left, 214, 196, width - 2, 183);
      combo_line(l.bottom, l.left, 211, 196, width - 2, 189);
    }
  }
  void combo_line(int row, int col, int first, int middle, int count, int last) {
    put("@%d,%d SAY CHR(%d)+REPLICATE(CHR(%d),%d)+CHR(%d)\n", row, col, first, middle, count, last);
  }

  Cell cell(const Layer& l, int r, int c) const {
    const int row = l.top + r, col = l.left + c;
    if (screen_ && row < screen_rows_) return screen_[row * kDesignCols + col];
    const size_t i = size_t(l.cells) + size_t(r * (l.right - l.left + 1) + c);
    return i < d_.cells.size() ? d_.cells[i] : Cell(0);
  }

  // One row of a Layer's inside, columns `first` to `last` (Layer-relative).
  void text_row(const Layer& l, int r, int first, int last) {
    row_ = l.top + r;
    left_ = l.left;
    run_.assign(1, '"');
    start_ = first - 1;
    coloured_ = false;
    for (int c = first; c <= last; c++) {
      const Cell cl = cell(l, r, c);
      const uint8_t ch = uint8_t(cl & 0xFF), attr = uint8_t(cl >> 8);
      if (attr != say_) {
        end_run();
        start_ = c - 1;
        run_.assign(1, '"');
        say_colour(attr);
      }
      coloured_ = attr != l.inside_colour;
      if (ch == ' ' && run_.size() == 1 && !coloured_) {
        start_++;
        continue;
      }
      char piece[16];
      if (escaped(ch)) std::snprintf(piece, sizeof piece, "\"+CHR(%d)+\"", int(ch));
      else piece[0] = char(ch), piece[1] = 0;
      // The run and its closing quote must fit the buffer: a full run ends
      // here and the rest of the row goes on in a run of its own.
      if (run_.size() + std::strlen(piece) + 1 >= kRunBuffer) {
        end_run();
        start_ = c - 1;
        run_.assign(1, '"');
        if (ch == ' ' && !coloured_) {
          start_++;
          continue;
        }
      }
      run_ += piece;
    }
    end_run();
  }
  void end_run() {
    if (!coloured_) {
      size_t end = run_.find_last_not_of(' ');
      run_.erase(end + 1);
    }
    if (run_.size() > 1) {
      run_ += '"';
      put("@%d,%d SAY %s\r\n", row_, left_ + start_ + 1, run_.c_str());
    }
    run_.assign(1, '"');
  }

  const InfoDesign& d_;
  const Cell* screen_;
  int screen_rows_;
  std::string out_;
  uint8_t say_ = 0, get_ = 0;  // the last say and get colours written
  std::string run_;
  int row_ = 0, left_ = 0, start_ = 0;
  bool coloured_ = false;
};

}  // namespace

std::string colour_string(uint8_t attr) {
  std::string s;
  auto part = [&s](int bits) {
    if (bits == 7) {
      s += 'W';
      return;
    }
    if (bits & 1) s += 'B';
    if (bits & 2) s += 'G';
    if (bits & 4) s += 'R';
  };
  part(attr & 7);
  if (attr & 0x08) s += '+';
  s += '/';
  part((attr >> 4) & 7);
  if (attr & 0x80) s += '*';
  return s;
}

std::string dbase_code(const InfoDesign& design, const Cell* flat_screen, int screen_rows) {
  return Generator(design, flat_screen, screen_rows).run();
}
