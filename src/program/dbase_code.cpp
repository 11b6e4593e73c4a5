// The dBASE program of a design: colour, clear, text, border and field
// statements, Layer by Layer from the background up, so that the program
// paints the Layers in their stacking order.
#include <cstdio>
#include <cstring>

#include "fields/names.h"
#include "program/code_walk.h"
#include "files/info.h"

namespace {
using codegen::has_text;
using codegen::one_line;

// A text run is built in a buffer of this many characters (its zero byte
// included); a longer run goes on in the next SAY statement.
constexpr size_t kRunBuffer = 242;

const char* border_keyword(int style) {
  return style == kStyleDouble || style == kStyleCombo2 ? "DOUBLE" : "";
}

bool name_char(uint8_t ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_'; }

// A field's name as typed when it is an xBase name; otherwise (a dBASE 7
// name's blanks, a name from a file no session wrote) its name as an
// identifier, so that nothing in it can end the statement.
std::string name_of(const InfoField& f, size_t index) {
  const std::string name = codegen::field_name(f);
  if (is_xbase_name(name)) return name;
  return codegen::program_name(name, "FIELD_" + std::to_string(index + 1));
}

// A picture as a literal no character of it can end: between [ and ] as
// typed, with a ] (or an & that would start a macro) joined on as CHR().
std::string picture_literal(const std::string& p) {
  std::string out, run;
  auto flush = [&]() {
    if (run.empty()) return;
    out += (out.empty() ? "[" : "+[") + run + "]";
    run.clear();
  };
  for (size_t i = 0; i < p.size(); i++) {
    const uint8_t ch = uint8_t(p[i]), next = i + 1 < p.size() ? uint8_t(p[i + 1]) : 0;
    if (ch != ']' && !(ch == '&' && name_char(next))) {
      run += char(ch);
      continue;
    }
    flush();
    out += (out.empty() ? "CHR(" : "+CHR(") + std::to_string(int(ch)) + ")";
  }
  flush();
  return out;
}

// The picture clause's text: the function (an @ put before it when typed
// without) and the template after a blank.
std::string picture_text(const InfoField& f) {
  std::string function = f.picture_function ? one_line(*f.picture_function) : "";
  while (!function.empty() && function.back() == ' ') function.pop_back();
  while (!function.empty() && function.front() == ' ') function.erase(0, 1);
  if (!function.empty() && function[0] != '@') function.insert(0, 1, '@');
  const std::string tmpl = has_text(f.picture) ? one_line(*f.picture) : "";
  if (function.empty()) return tmpl;
  return tmpl.empty() ? function : function + " " + tmpl;
}

class DbaseCode : public codegen::Walk {
 public:
  using Walk::Walk;

  std::string run() {
    for (size_t i = 0; i < d_.fields.size(); i++) {
      const InfoField& f = d_.fields[i];
      if (f.owner != kOwnerDeleted && f.default_value)
        put("%s=%s\r\n", name_of(f, i).c_str(), one_line(*f.default_value).c_str());
    }
    walk();
    if (!d_.layers.empty()) say_colour(d_.layers[0].inside_colour, true);
    if (any_field_) out_ += "READ\n";
    return std::move(out_);
  }

 private:
  void colour_statement(uint8_t attr) override { put("SET COLOR TO %s\r\n", colour_string(attr).c_str()); }
  void say_statement(int row, int col, const std::string& quoted) override {
    say_line("@", row, ",", col, " SAY ", quoted, "\r\n");
  }
  // Characters that cannot stand inside a string literal of the generated
  // program, and an ampersand that would start a macro there.
  bool escaped(uint8_t ch, uint8_t next) const override {
    return ch == 0x00 || ch == '\n' || ch == '\r' || ch == 0x1A || ch == '"' || (ch == '&' && name_char(next));
  }
  std::string escape(uint8_t ch) const override {
    char piece[16];
    std::snprintf(piece, sizeof piece, "\"+CHR(%d)+\"", int(ch));
    return piece;
  }
  size_t run_limit() const override { return kRunBuffer; }

  // The border statement draws single or double lines; the combination
  // styles then write their top and bottom lines again.
  std::vector<int> drawn_border(const Layer& l) const override {
    const int height = l.rect.bottom - l.rect.top + 1, width = l.rect.right - l.rect.left + 1;
    const bool dbl = l.style == kStyleDouble || l.style == kStyleCombo2;
    std::vector<int> v = codegen::drawn_box(height, width, kBorderStyles[dbl ? kStyleDouble : kStyleSingle]);
    if (l.style != kStyleCombo1 && l.style != kStyleCombo2) return v;
    const uint8_t* t = kBorderStyles[l.style];
    for (int row : {0, height - 1}) {
      const uint8_t first = row == 0 ? t[2] : t[4], last = row == 0 ? t[3] : t[5];
      const int middle = width - 2 > 0 ? width - 2 : 0;
      for (int c = 0; c < width && c <= middle + 1; c++)
        v[size_t(row * width + c)] = c == 0 ? first : c == middle + 1 ? last : t[0];
    }
    return v;
  }

  void field(const InfoField& f) override {
    const std::string name = name_of(f, size_t(&f - d_.fields.data()));
    const bool get = f.say_get != 'S';
    if (!get) {
      say_colour(f.colour);
      put("@%d,%d SAY %s", int(f.row), int(f.column), name.c_str());
    } else {
      if (!get_ || f.colour != *get_) {
        put("SET COLOR TO ,%s\r\n", colour_string(f.colour).c_str());
        get_ = f.colour;
      }
      put("@%d,%d GET %s", int(f.row), int(f.column), name.c_str());
    }
    const std::string picture = picture_text(f);
    if (!picture.empty()) put(" PICTURE %s", picture_literal(picture).c_str());
    // A field marked "G", or left blank (a GET all the same), has its range
    // and valid clauses written; any other letter has none.
    if (f.say_get == 'G' || f.say_get == ' ' || f.say_get == 0) {
      // dBASE, FoxBASE and their successors write a range as RANGE low, high.
      if (has_text(f.range_low))
        put(" RANGE %s,%s", one_line(*f.range_low).c_str(), one_line(f.range_high.value_or("")).c_str());
      if (has_text(f.valid)) put(" VALID %s", one_line(*f.valid).c_str());
    }
    out_ += "\r\n";
  }

  void box(const Layer& l, bool background) override {
    say_colour(l.inside_colour);
    if (background) out_ += "CLEAR\n";
    else put("@%d,%d CLEAR TO %d,%d\r\n", int(l.rect.top), int(l.rect.left), int(l.rect.bottom), int(l.rect.right));
    inside_runs(l);
    if (background) return;
    say_colour(l.frame_colour);
    if (l.style == kStyleBlank) return;
    put("@%d,%d TO %d,%d %s\r\n", int(l.rect.top), int(l.rect.left), int(l.rect.bottom), int(l.rect.right), border_keyword(l.style));
    const int width = l.rect.right - l.rect.left + 1;
    if (l.style == kStyleCombo1) {
      combo_line(l.rect.top, l.rect.left, 213, 205, width - 2, 184);
      combo_line(l.rect.bottom, l.rect.left, 212, 205, width - 2, 190);
    } else if (l.style == kStyleCombo2) {
      combo_line(l.rect.top, l.rect.left, 214, 196, width - 2, 183);
      combo_line(l.rect.bottom, l.rect.left, 211, 196, width - 2, 189);
    }
    // Joins and other Cells the statements do not draw as the design has them.
    border_fixes(l);
  }
  void combo_line(int row, int col, int first, int middle, int count, int last) {
    put("@%d,%d SAY CHR(%d)+REPLICATE(CHR(%d),%d)+CHR(%d)\n", row, col, first, middle, count, last);
  }
};

}  // namespace

std::string colour_string(uint8_t attr) {
  return codegen::colour_letters(attr, false);
}

std::string dbase_code(const InfoDesign& design, const Cell* flat_screen, int screen_rows) {
  return DbaseCode(design, flat_screen, screen_rows).run();
}
