// The Harbour / Clipper program of a design: a procedure named after its
// file that declares what it uses, opens the tables its database fields come
// from, paints every Cell of the design and ends with READ when it has GETs.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "program/code_walk.h"
#include "files/info.h"

namespace {
using codegen::has_text;
using codegen::one_line;

constexpr int kDesignRowsPlain = 25;
constexpr int kDateWidth = 8;  // CToD("") shows as "  /  /  "

// An identifier of the language: letters, digits and underscores, upper case,
// not starting with a digit; `fallback` when nothing is left.
std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string identifier(const std::string& s, const std::string& fallback) {
  std::string id;
  for (char ch : trimmed(s)) {
    const uint8_t c = uint8_t(ch);
    id += c < 0x80 && std::isalnum(c) ? char(std::toupper(c)) : '_';
  }
  if (id.empty()) return fallback;
  if (!std::isdigit(uint8_t(id[0]))) return id;
  std::string named(1, '_');
  return named.append(id);
}

bool numeric(char type) { return type == 'N' || type == 'F'; }

// A string literal of the program: control characters, quotes and
// ampersands (which would start a macro) written as Chr().
bool escaped_char(uint8_t ch) { return ch < 0x20 || ch == 0x7F || ch == '"' || ch == '&'; }

// A quoted text without the empty strings that escapes leave between them.
std::string tidy(const std::string& q) {
  std::string out;
  for (size_t i = 0; i < q.size(); i++) {
    if (q.compare(i, 4, "+\"\"+") == 0) i += 3;
    out += q[i];
  }
  size_t from = 0, to = out.size();
  if (to > 3 && out.compare(0, 3, "\"\"+") == 0) from = 3;
  if (to - from > 3 && out.compare(to - 3, 3, "+\"\"") == 0) to -= 3;
  return out.substr(from, to - from);
}

std::string literal(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    if (!escaped_char(uint8_t(ch))) {
      out += ch;
      continue;
    }
    char piece[16];
    std::snprintf(piece, sizeof piece, "\"+Chr(%d)+\"", int(uint8_t(ch)));
    out += piece;
  }
  return tidy(out + "\"");
}

std::string colour_name(uint8_t attr) {
  std::string s;
  auto part = [&s](int bits) {
    if (bits == 0) s += 'N';
    else if (bits == 7) s += 'W';
    else {
      if (bits & 1) s += 'B';
      if (bits & 2) s += 'G';
      if (bits & 4) s += 'R';
    }
  };
  part(attr & 7);
  if (attr & 0x08) s += '+';
  s += '/';
  part((attr >> 4) & 7);
  if (attr & 0x80) s += '*';
  return s;
}

const char* box_constant(int style) {
  switch (style) {
    case kStyleDouble: return "B_DOUBLE";
    case kStyleCombo1: return "B_DOUBLE_SINGLE";  // double horizontal, single vertical
    case kStyleCombo2: return "B_SINGLE_DOUBLE";
    default: return "B_SINGLE";
  }
}

// What the program calls a field and how it reaches it.
struct Var {
  std::string name;   // identifier
  std::string ref;    // in statements: NAME, ALIAS->NAME or M->NAME
  const InfoField* f = nullptr;
  bool database = false;
};

class HarbourCode : public codegen::Walk {
 public:
  HarbourCode(const InfoDesign& d, const std::string& procedure, const Cell* screen, int rows)
      : Walk(d, screen, rows), procedure_(procedure) {}

  std::string run() {
    if (!screen_) gather_fields();
    header();
    if (!d_.layers.empty()) {
      say_colour(d_.layers[0].inside_colour);
      out_ += "   CLEAR SCREEN\r\n";
    }
    walk();
    if (!d_.layers.empty()) say_colour(d_.layers[0].inside_colour, true);
    if (any_get_) out_ += "   READ\r\n";
    out_ += "\r\n   RETURN\r\n";
    return std::move(out_);
  }

 private:
  void colour_statement(uint8_t attr) override { put("   SET COLOR TO %s\r\n", colour_name(attr).c_str()); }
  void say_statement(int row, int col, const std::string& quoted) override {
    say_line("   @ ", row, ", ", col, " SAY ", tidy(quoted), "\r\n");
  }
  bool escaped(uint8_t ch, uint8_t) const override { return escaped_char(ch); }
  std::string escape(uint8_t ch) const override {
    char piece[16];
    std::snprintf(piece, sizeof piece, "\"+Chr(%d)+\"", int(ch));
    return piece;
  }
  std::vector<int> drawn_border(const Layer& l) const override {
    return codegen::drawn_box(l.rect.bottom - l.rect.top + 1, l.rect.right - l.rect.left + 1, kBorderStyles[l.style]);
  }

  void gather_fields();
  void header();
  void declarations();
  std::string initial_value(const Var& v) const;
  std::string picture(const InfoField& f) const;
  std::string valid(const InfoField& f, const std::string& ref) const;
  bool shows_its_length(const InfoField& f) const;
  void field(const InfoField& f) override;
  void box(const Layer& l, bool background) override;

  std::string procedure_;
  std::vector<Var> vars_;                     // in the order they are first met
  std::map<const InfoField*, size_t> var_of_;
  std::vector<std::pair<std::string, std::string>> tables_;  // file name, alias
};

void HarbourCode::gather_fields() {
  std::map<std::string, std::string> alias_of;  // table file (upper case) -> alias
  std::set<std::string> aliases = {"M"}, field_names, names;
  std::map<std::string, size_t> memvar_at;
  for (const Layer& l : d_.layers) {
    if (l.field < 0 || size_t(l.field) >= d_.fields.size()) continue;
    const InfoField& f = d_.fields[size_t(l.field)];
    if (f.say_get != 'S') any_get_ = true;
    Var v;
    v.f = &f;
    v.name = identifier(codegen::field_name(f), "FIELD_" + std::to_string(l.field + 1));
    const std::string table = trimmed(one_line(f.dbf_name));
    v.database = f.field_memvar == 'F' && !table.empty();
    if (v.database) {
      std::string key = table;
      for (char& c : key) c = char(std::toupper(uint8_t(c)));
      if (!alias_of.count(key)) {
        std::string base = table.substr(table.find_last_of("\\/:") == std::string::npos ? 0 : table.find_last_of("\\/:") + 1);
        base = base.substr(0, base.find('.'));
        std::string alias = identifier(trimmed(one_line(f.alias)), identifier(base, "TABLE"));
        for (int n = 2; aliases.count(alias); n++) alias = identifier(base, "TABLE") + "_" + std::to_string(n);
        aliases.insert(alias);
        alias_of[key] = alias;
        tables_.push_back({table, alias});
      }
      v.ref = alias_of[key] + "->" + v.name;
      field_names.insert(v.name);
    } else if (memvar_at.count(v.name)) {
      var_of_[&f] = memvar_at[v.name];
      continue;
    } else {
      memvar_at[v.name] = vars_.size();
    }
    var_of_[&f] = vars_.size();
    vars_.push_back(v);
  }
  // A memory variable named like a field of a table is reached as M->NAME.
  for (Var& v : vars_)
    if (!v.database) v.ref = field_names.count(v.name) ? "M->" + v.name : v.name;
}

void HarbourCode::header() {
  bool any_border = false;
  for (size_t i = 1; i < d_.layers.size() && !screen_; i++)
    if (d_.layers[i].field == kNoField && d_.layers[i].style != kStyleBlank) any_border = true;
  if (any_border) out_ += "#include \"box.ch\"\r\n\r\n";
  put("PROCEDURE %s()\r\n\r\n", procedure_.c_str());
  declarations();
  const int rows = screen_ ? screen_rows_ : d_.layers.empty() ? kDesignRowsPlain : d_.layers[0].rect.bottom + 1;
  if (rows > kDesignRowsPlain) put("   SetMode(%d, %d)\r\n", rows, kDesignCols);
  for (const auto& [table, alias] : tables_)
    put("   USE (%s) ALIAS %s NEW SHARED READONLY\r\n", literal(table).c_str(), alias.c_str());
}

// A name that is both a memory variable and a field is declared as neither:
// its statements say which they mean (M->NAME, ALIAS->NAME).
void HarbourCode::declarations() {
  std::vector<std::string> memvars, fields;
  std::set<std::string> declared_fields, twins;
  for (const Var& v : vars_)
    if (!v.database && v.ref != v.name) twins.insert(v.name);
  for (const Var& v : vars_) {
    if (!v.database && v.ref == v.name) memvars.push_back(v.name);
    if (v.database && !twins.count(v.name) && declared_fields.insert(v.name).second)
      fields.push_back(v.name + " IN " + v.ref.substr(0, v.ref.find("->")));
  }
  if (any_get_) out_ += "   MEMVAR GetList\r\n";
  for (const std::string& m : memvars) put("   MEMVAR %s\r\n", m.c_str());
  for (const std::string& f : fields) put("   FIELD %s\r\n", f.c_str());
  if (any_get_) out_ += "   PRIVATE GetList := {}\r\n";
  for (const Var& v : vars_) {
    if (v.database) continue;
    if (v.ref == v.name) put("   PRIVATE %s := %s\r\n", v.name.c_str(), initial_value(v).c_str());
    else put("   PRIVATE %s\r\n   %s := %s\r\n", v.name.c_str(), v.ref.c_str(), initial_value(v).c_str());
  }
  if (!vars_.empty() || any_get_) out_ += "\r\n";
}

std::string HarbourCode::initial_value(const Var& v) const {
  const InfoField& f = *v.f;
  const int length = f.length > 0 ? f.length : 1;
  const bool character = !numeric(f.type) && f.type != 'D' && f.type != 'L';
  if (f.default_value && !trimmed(*f.default_value).empty()) {
    const std::string value = trimmed(one_line(*f.default_value));
    // A character value as wide as its field, as a GET edits it.
    return character ? "PadR(" + value + ", " + std::to_string(length) + ")" : value;
  }
  if (numeric(f.type)) return "0";
  if (f.type == 'D') return "CToD(\"\")";
  if (f.type == 'L') return ".F.";
  return "Space(" + std::to_string(length) + ")";
}

std::string HarbourCode::picture(const InfoField& f) const {
  std::string function = f.picture_function ? trimmed(one_line(*f.picture_function)) : "";
  std::string tmpl = f.picture ? one_line(*f.picture) : "";
  if (!function.empty() && function[0] != '@') function = std::string(1, '@').append(function);
  if (tmpl.empty() && numeric(f.type) && f.length > 0) {
    // A number as wide as its field, with its decimals.
    const int whole = f.decimals > 0 && f.length > f.decimals + 1 ? f.length - f.decimals - 1 : f.length;
    tmpl = std::string(size_t(whole), '9');
    if (whole != f.length) tmpl.append(1, '.').append(f.decimals, '9');
  }
  if (function.empty()) return tmpl;
  return tmpl.empty() ? function : function.append(1, ' ').append(tmpl);
}

std::string HarbourCode::valid(const InfoField& f, const std::string& ref) const {
  const std::string low = f.range_low ? trimmed(one_line(*f.range_low)) : "";
  const std::string high = f.range_high ? trimmed(one_line(*f.range_high)) : "";
  std::string range;
  if (!low.empty()) range = ref + " >= " + low;
  if (!high.empty()) range += (range.empty() ? "" : " .AND. ") + ref + " <= " + high;
  const std::string clause = f.valid ? trimmed(one_line(*f.valid)) : "";
  if (range.empty()) return clause;
  if (clause.empty()) return "(" + range + ")";
  return "(" + range + ") .AND. (" + clause + ")";
}

// Whether the field's statement shows exactly `length` Cells.
bool HarbourCode::shows_its_length(const InfoField& f) const {
  if (f.picture_function && !trimmed(*f.picture_function).empty()) return false;
  if (has_text(f.picture)) return f.picture->size() == f.length && f.type != 'D' && f.type != 'L';
  if (f.type == 'D') return f.length == kDateWidth;
  if (f.type == 'L') return f.length == 1;
  return true;
}

void HarbourCode::field(const InfoField& f) {
  const auto at = var_of_.find(&f);
  if (at == var_of_.end()) return;
  const Var& v = vars_[at->second];
  const std::string colour = literal(colour_name(f.colour));
  // The field's Cells in its colour, where the value would not cover them.
  if (!shows_its_length(f) && f.length > 0)
    put("   @ %d, %d SAY Space(%d) COLOR %s\r\n", int(f.row), int(f.column), int(f.length), colour.c_str());
  const bool get = f.say_get != 'S';
  put("   @ %d, %d %s %s", int(f.row), int(f.column), get ? "GET" : "SAY", v.ref.c_str());
  const std::string pic = picture(f);
  if (!pic.empty()) put(" PICTURE %s", literal(pic).c_str());
  if (get) {
    const std::string clause = valid(f, v.ref);
    if (!clause.empty()) put(" VALID %s", clause.c_str());
    put(" COLOR %s\r\n", literal(colour_name(f.colour) + "," + colour_name(f.colour)).c_str());
  } else {
    put(" COLOR %s\r\n", colour.c_str());
  }
}

void HarbourCode::box(const Layer& l, bool background) {
  if (background) {
    inside_runs(l);
    return;
  }
  say_colour(l.inside_colour);
  put("   @ %d, %d CLEAR TO %d, %d\r\n", int(l.rect.top), int(l.rect.left), int(l.rect.bottom), int(l.rect.right));
  inside_runs(l);
  if (l.style == kStyleBlank) return;
  say_colour(l.frame_colour);
  put("   @ %d, %d, %d, %d BOX %s\r\n", int(l.rect.top), int(l.rect.left), int(l.rect.bottom), int(l.rect.right), box_constant(l.style));
  border_fixes(l);
}

}  // namespace

std::string harbour_procedure_name(const std::string& file_name) {
  std::string base = file_name.substr(file_name.find_last_of("\\/:") == std::string::npos ? 0 : file_name.find_last_of("\\/:") + 1);
  base = base.substr(0, base.find('.'));
  return identifier(base, "SCREEN");
}

std::string harbour_code(const InfoDesign& design, const std::string& file_name, const Cell* flat_screen, int screen_rows) {
  return HarbourCode(design, harbour_procedure_name(file_name), flat_screen, screen_rows).run();
}
