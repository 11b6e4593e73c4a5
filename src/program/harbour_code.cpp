// The Harbour / Clipper program of a design: a function named after its
// file, FUNCTION NAME( lNew ), that an application calls (or that runs on its
// own, `./NAME` or `./NAME --new`). It keeps the caller's screen and
// settings, finds or opens the tables its database fields name, edits copies
// of those fields and the memory variables (the caller's own where it has
// them), paints every Cell of the design, reads the GETs in screen order and,
// when the user accepts, locks and writes the records. It returns .T. when
// the user accepted and everything was written, .F. otherwise.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "files/info.h"
#include "program/clauses.h"
#include "program/code_walk.h"
#include "program/form_helpers.h"

namespace {
using codegen::has_text;
using codegen::one_line;
using codegen::trimmed;

constexpr int kDesignRowsPlain = 25;
constexpr int kDateWidth = 8;  // CToD("") shows as "  /  /  "
// A GET edits a string of the length it has: a memo's copy is given room to
// type in (it scrolls inside the field), and is written back without it.
constexpr int kMemoRoom = 255;

bool numeric(char type) { return type == 'N' || type == 'F'; }
bool character(char type) { return !numeric(type) && type != 'D' && type != 'L'; }

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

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

// Every character of `s` inside the literal it stands for: nothing in it can
// end the literal or start a macro.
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

std::string colour_name(uint8_t attr) { return codegen::colour_letters(attr, true); }

const char* box_constant(int style) {
  switch (style) {
    case kStyleDouble: return "B_DOUBLE";
    case kStyleCombo1: return "B_DOUBLE_SINGLE";  // double horizontal, single vertical
    case kStyleCombo2: return "B_SINGLE_DOUBLE";
    default: return "B_SINGLE";
  }
}

// The file a table name stands for in the current directory: its directory
// dropped, ".dbf" added when it has no extension.
std::string table_file(const std::string& dbf_name) {
  const size_t slash = dbf_name.find_last_of("\\/:");
  std::string base = trimmed(dbf_name.substr(slash == std::string::npos ? 0 : slash + 1));
  if (!base.empty() && base.find('.') == std::string::npos) base += ".dbf";
  return base;
}

// What the program calls a field and how it reaches it.
struct Var {
  std::string name;   // the field's name in the program (its Harbour name)
  std::string field;  // a database field: its name in the table, as the table spells it
  std::string ref;    // in statements: NAME for a memory variable, the copy's LOCAL for a field
  const InfoField* f = nullptr;
  int table = -1;     // index into the tables, for a database field
  bool get = false;   // edited by a GET (written back)
  bool has_default = false;
};

struct Table {
  std::string file;   // as the program looks for it
  std::string alias;
  bool edited = false;  // a GET edits one of its fields
};

class HarbourCode : public codegen::Walk {
 public:
  HarbourCode(const InfoDesign& d, const std::string& function, const Cell* screen, int rows)
      : Walk(d, screen, rows), function_(function) {}

  std::string run() {
    if (!screen_) gather_fields();
    header();
    out_ += "\r\n";
    if (!d_.layers.empty()) {
      say_colour(d_.layers[0].inside_colour);
      out_ += "   CLEAR SCREEN\r\n";
    }
    walk();
    if (!d_.layers.empty()) say_colour(d_.layers[0].inside_colour, true);
    ending();
    helpers();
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
  int table_of(const InfoField& f, std::set<std::string>& aliases);
  std::string copy_name(const std::string& name);
  void header();
  void declarations();
  void memvar_values();
  void field_copies();
  void ending();
  void writes();
  void helpers();
  std::string initial_value(const Var& v) const;
  std::string picture(const InfoField& f) const;
  std::string clause(const std::string& text, const Var& own) const;
  std::string valid(const InfoField& f, const Var& v) const;
  bool shows_its_length(const InfoField& f) const;
  bool gets_out_of_screen_order() const;
  void field(const InfoField& f) override;
  void box(const Layer& l, bool background) override;

  std::string function_;
  std::vector<Var> vars_;  // in the order they are first met
  std::map<const InfoField*, size_t> var_of_;
  std::vector<Table> tables_;
  std::set<std::string> locals_;
  int rows_ = kDesignRowsPlain;
};

int HarbourCode::table_of(const InfoField& f, std::set<std::string>& aliases) {
  const std::string file = table_file(one_line(f.dbf_name));
  for (size_t t = 0; t < tables_.size(); t++)
    if (upper(tables_[t].file) == upper(file)) return int(t);
  // The alias typed, else the table's name; never one that names memory
  // variables (M->) or another table.
  const std::string base = codegen::program_name(file.substr(0, file.find('.')), "TABLE");
  std::string alias = codegen::program_name(trimmed(one_line(f.alias)), base);
  if (aliases.count(alias)) alias = base;
  for (int n = 2; aliases.count(alias); n++) alias = base + "_" + std::to_string(n);
  aliases.insert(alias);
  tables_.push_back({file, alias, false});
  return int(tables_.size()) - 1;
}

// The LOCAL that holds a field's copy: '_' and its name (no name of a
// design starts with '_'), numbered when two tables have the name.
std::string HarbourCode::copy_name(const std::string& name) {
  std::string local = "_" + name;
  // The compiler's own set.ch names start with _SET_.
  if (local.rfind("_SET_", 0) == 0) local = "_F" + name;
  for (int n = 2; locals_.count(local); n++) local = "_" + name + "_" + std::to_string(n);
  locals_.insert(local);
  return local;
}

void HarbourCode::gather_fields() {
  // M, MEMVAR and FIELD before an arrow name memory variables and fields.
  std::set<std::string> aliases = {"M", "MEMVAR", "FIELD", "_FIELD"};
  std::map<std::string, size_t> var_at;  // memory variables by name, fields by ALIAS->NAME
  for (const Layer& l : d_.layers) {
    if (l.field < 0 || size_t(l.field) >= d_.fields.size()) continue;
    const InfoField& f = d_.fields[size_t(l.field)];
    if (f.say_get != 'S') any_get_ = true;
    Var v;
    v.f = &f;
    v.name = codegen::program_name(codegen::field_name(f), "FIELD_" + std::to_string(l.field + 1));
    v.get = f.say_get != 'S';
    v.has_default = f.default_value && !trimmed(*f.default_value).empty();
    const bool database = f.field_memvar == 'F' && !table_file(one_line(f.dbf_name)).empty();
    std::string key = v.name;
    if (database) {
      v.table = table_of(f, aliases);
      v.field = upper(trimmed(codegen::field_name(f)));
      if (v.field.empty()) v.field = v.name;
      key = tables_[size_t(v.table)].alias + "->" + v.name;
    }
    if (var_at.count(key)) {
      Var& first = vars_[var_at[key]];
      first.get = first.get || v.get;
      if (v.table >= 0 && v.get) tables_[size_t(v.table)].edited = true;
      var_of_[&f] = var_at[key];
      continue;
    }
    v.ref = database ? copy_name(v.name) : v.name;
    if (database && v.get) tables_[size_t(v.table)].edited = true;
    var_at[key] = vars_.size();
    var_of_[&f] = vars_.size();
    vars_.push_back(v);
  }
}

void HarbourCode::header() {
  bool any_border = false;
  for (size_t i = 1; i < d_.layers.size() && !screen_; i++)
    if (d_.layers[i].field == kNoField && d_.layers[i].style != kStyleBlank) any_border = true;
  if (any_border) out_ += "#include \"box.ch\"\r\n";
  if (!tables_.empty()) out_ += "#include \"dbinfo.ch\"\r\n";
  if (any_border || !tables_.empty()) out_ += "\r\n";
  put("FUNCTION %s( lNew )\r\n\r\n", function_.c_str());
  declarations();
  rows_ = screen_ ? screen_rows_ : d_.layers.empty() ? kDesignRowsPlain : d_.layers[0].rect.bottom + 1;
  rows_ = std::max(rows_, kDesignRowsPlain);
  if (tables_.empty()) out_ += "   HB_SYMBOL_UNUSED( lNew )\r\n";
  else
    put("   IF ValType( lNew ) != \"L\"  // run on its own: ./%s or ./%s --new\r\n"
        "      lNew := ValType( lNew ) == \"C\" .AND. Lower( lNew ) == \"--new\"\r\n"
        "   ENDIF\r\n", function_.c_str(), function_.c_str());
  put("   aKept := FormEnter( %d )\r\n", rows_);
  put("   IF MaxRow() + 1 < %d .OR. MaxCol() + 1 < %d\r\n", rows_, kDesignCols);
  put("      FormSay( \"This form needs a screen of %d rows and %d columns\" )\r\n", rows_, kDesignCols);
  out_ += "      RETURN FormLeave( aKept, aTable, .F. )\r\n   ENDIF\r\n";
  memvar_values();
  field_copies();
}

void HarbourCode::declarations() {
  out_ += "   LOCAL aKept, lDone := .F.\r\n";
  if (tables_.empty()) {
    out_ += "   LOCAL aTable := {}\r\n";
  } else {
    // Each table: file, alias, opened here, a new record, locked here, edited.
    out_ += "   LOCAL aTable := { ;\r\n";
    for (size_t t = 0; t < tables_.size(); t++)
      put("      { %s, %s, .F., .F., .F., %s }%s\r\n", literal(tables_[t].file).c_str(), literal(tables_[t].alias).c_str(),
          tables_[t].edited ? ".T." : ".F.", t + 1 < tables_.size() ? ", ;" : " }");
  }
  std::string copies;
  for (const Var& v : vars_)
    if (v.table >= 0) copies += (copies.empty() ? "" : ", ") + v.ref;
  if (!copies.empty()) put("   LOCAL %s\r\n", copies.c_str());
  if (any_get_) out_ += "   MEMVAR GetList\r\n";
  for (const Var& v : vars_)
    if (v.table < 0) put("   MEMVAR %s\r\n", v.name.c_str());
  if (any_get_) out_ += "   PRIVATE GetList := {}\r\n";
  out_ += "\r\n";
}

// A memory variable the caller has is edited in place; the form makes the others.
void HarbourCode::memvar_values() {
  for (const Var& v : vars_) {
    if (v.table >= 0) continue;
    put("   IF Type( \"M->%s\" ) == \"U\"\r\n", v.name.c_str());
    put("      PRIVATE %s := %s\r\n", v.name.c_str(), initial_value(v).c_str());
    out_ += "   ENDIF\r\n";
  }
}

void HarbourCode::field_copies() {
  if (tables_.empty()) return;
  out_ += "   IF ! FormUse( aTable, lNew )\r\n      RETURN FormLeave( aKept, aTable, .F. )\r\n   ENDIF\r\n";
  for (size_t t = 0; t < tables_.size(); t++) {
    put("   IF aTable[ %d ][ 4 ]\r\n", int(t + 1));
    for (const Var& v : vars_)
      if (v.table == int(t)) put("      %s := %s\r\n", v.ref.c_str(), initial_value(v).c_str());
    out_ += "   ELSE\r\n";
    for (const Var& v : vars_) {
      if (v.table != int(t)) continue;
      const std::string& alias = tables_[t].alias;
      const std::string value = v.field == v.name ? alias + "->" + v.field
                                                  : alias + "->( FieldGet( FieldPos( " + literal(v.field) + " ) ) )";
      if (v.f->type == 'M' && v.get)
        put("      %s := PadR( %s, Max( Len( %s ), %d ) )\r\n", v.ref.c_str(), value.c_str(), value.c_str(), kMemoRoom);
      else put("      %s := %s\r\n", v.ref.c_str(), value.c_str());
    }
    out_ += "   ENDIF\r\n";
  }
}

bool HarbourCode::gets_out_of_screen_order() const {
  std::pair<int, int> last{-1, -1};
  for (const Layer& l : d_.layers) {
    if (l.field < 0 || size_t(l.field) >= d_.fields.size() || d_.fields[size_t(l.field)].say_get == 'S') continue;
    const std::pair<int, int> at{l.rect.top, l.rect.left};
    if (at < last) return true;
    last = at;
  }
  return false;
}

void HarbourCode::ending() {
  if (any_get_) {
    // Painted in the Layers' order, read in the screen's.
    if (gets_out_of_screen_order())
      out_ += "   ASort( GetList,,, {| a, b | a:row < b:row .OR. ( a:row == b:row .AND. a:col < b:col ) } )\r\n";
    out_ += "   READ\r\n";
  } else {
    out_ += "   Inkey( 0 )\r\n";
  }
  out_ += tables_.empty() ? "   IF LastKey() != 27\r\n" : "   IF LastKey() != 27 .AND. FormLock( aTable )\r\n";
  writes();
  out_ += "      lDone := .T.\r\n   ENDIF\r\n\r\n   RETURN FormLeave( aKept, aTable, lDone )\r\n";
}

// The copies go back into their records: what a GET edits, and on a new
// record every field, so that it holds its default values.
void HarbourCode::writes() {
  for (size_t t = 0; t < tables_.size(); t++) {
    put("      SELECT %s\r\n", tables_[t].alias.c_str());
    auto replace = [&](const Var& v, const char* indent) {
      const std::string value = v.f->type == 'M' && v.get ? "RTrim( " + v.ref + " )" : v.ref;
      if (v.field == v.name) put("%sREPLACE %s WITH %s\r\n", indent, v.field.c_str(), value.c_str());
      else put("%sFieldPut( FieldPos( %s ), %s )\r\n", indent, literal(v.field).c_str(), value.c_str());
    };
    bool any_say = false;
    for (const Var& v : vars_)
      if (v.table == int(t) && v.get) replace(v, "      ");
      else if (v.table == int(t)) any_say = true;
    if (!any_say) continue;
    put("      IF aTable[ %d ][ 4 ]\r\n", int(t + 1));
    for (const Var& v : vars_)
      if (v.table == int(t) && !v.get) replace(v, "         ");
    out_ += "      ENDIF\r\n";
  }
}

void HarbourCode::helpers() {
  std::string text = kFormHelpers;
  if (!tables_.empty()) text += kFormTableHelpers;
  for (char c : text) {
    if (c == '\n') out_ += '\r';
    out_ += c;
  }
}

std::string HarbourCode::initial_value(const Var& v) const {
  const InfoField& f = *v.f;
  const int length = f.length > 0 ? f.length : 1;
  if (v.has_default) {
    const std::string value = trimmed(one_line(*f.default_value));
    // A character value as wide as its field, as a GET edits it.
    return character(f.type) && f.type != 'M' ? "PadR( " + value + ", " + std::to_string(length) + " )" : value;
  }
  if (numeric(f.type)) return "0";
  if (f.type == 'D') return "CToD( \"\" )";
  if (f.type == 'L') return ".F.";
  if (f.type == 'M' && v.get) return "Space( " + std::to_string(v.table >= 0 ? kMemoRoom : length) + " )";
  if (f.type == 'M') return "\"\"";
  return "Space( " + std::to_string(length) + " )";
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
  // A character GET longer than its Cells scrolls inside them.
  if (tmpl.empty() && f.say_get != 'S' && character(f.type) && f.length > 0 &&
      upper(function).find('S') == std::string::npos)
    function = (function.empty() ? "@" : function) + "S" + std::to_string(f.length);
  if (function.empty()) return tmpl;
  return tmpl.empty() ? function : function.append(1, ' ').append(tmpl);
}

// A name in a clause: the GET's own name is its own value; a memory variable
// of the form is itself; a database field of the form is its copy.
std::string HarbourCode::clause(const std::string& text, const Var& own) const {
  auto names = [&](const std::string& alias, const std::string& name) -> std::optional<std::string> {
    if (alias.empty() && name == own.name) return own.ref;
    if (alias.empty())
      for (const Var& v : vars_)
        if (v.table < 0 && v.name == name) return std::nullopt;
    for (const Var& v : vars_) {
      if (v.table < 0 || v.name != name) continue;
      if (alias.empty() || alias == "FIELD" || alias == tables_[size_t(v.table)].alias) return v.ref;
    }
    return std::nullopt;
  };
  return codegen::rewrite_clause(trimmed(one_line(text)), names);
}

std::string HarbourCode::valid(const InfoField& f, const Var& v) const {
  const std::string low = f.range_low ? clause(*f.range_low, v) : "";
  const std::string high = f.range_high ? clause(*f.range_high, v) : "";
  std::string range;
  if (!low.empty()) range = v.ref + " >= " + low;
  if (!high.empty()) range += (range.empty() ? "" : " .AND. ") + v.ref + " <= " + high;
  const std::string typed = f.valid ? clause(*f.valid, v) : "";
  if (range.empty()) return typed;
  if (typed.empty()) return "(" + range + ")";
  return "(" + range + ") .AND. (" + typed + ")";
}

// Whether the field's statement shows exactly `length` Cells.
bool HarbourCode::shows_its_length(const InfoField& f) const {
  const std::string function = f.picture_function ? trimmed(*f.picture_function) : "";
  const bool scrolls = f.say_get != 'S' && character(f.type) && !has_text(f.picture);
  if (!function.empty() && !(scrolls && upper(function).find('S') == std::string::npos)) return false;
  if (has_text(f.picture)) return f.picture->size() == f.length && f.type != 'D' && f.type != 'L';
  if (f.type == 'D') return f.length == kDateWidth;
  if (f.type == 'L') return f.length == 1;
  if (f.type == 'M') return scrolls;
  return true;
}

void HarbourCode::field(const InfoField& f) {
  const auto at = var_of_.find(&f);
  if (at == var_of_.end()) return;
  const Var& v = vars_[at->second];
  const std::string colour = literal(colour_name(f.colour));
  // The field's Cells in its colour, where the value would not cover them.
  if (!shows_its_length(f) && f.length > 0)
    put("   @ %d, %d SAY Space( %d ) COLOR %s\r\n", int(f.row), int(f.column), int(f.length), colour.c_str());
  const bool get = f.say_get != 'S';
  // A memo shown by a SAY: its first line, as wide as the field.
  const std::string shown =
      !get && f.type == 'M' ? "Left( " + v.ref + ", " + std::to_string(f.length > 0 ? f.length : 1) + " )" : v.ref;
  put("   @ %d, %d %s %s", int(f.row), int(f.column), get ? "GET" : "SAY", shown.c_str());
  const std::string pic = picture(f);
  if (!pic.empty()) put(" PICTURE %s", literal(pic).c_str());
  if (get) {
    const std::string test = valid(f, v);
    if (!test.empty()) put(" VALID %s", test.c_str());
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
  return codegen::program_name(base, "SCREEN");
}

std::string harbour_code(const InfoDesign& design, const std::string& file_name, const Cell* flat_screen, int screen_rows) {
  return HarbourCode(design, harbour_procedure_name(file_name), flat_screen, screen_rows).run();
}
