// The screen statements of an xBase program painted onto a design: a
// screen of Layers that the statements write into as the runtime paints
// its screen, the boxes as box Layers, the SAYs and GETs of variables as
// fields, everything else reported.
#include "program/prg_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "fields/fields.h"
#include "fields/names.h"
#include "program/clauses.h"
#include "program/code_walk.h"
#include "program/prg_eval.h"
#include "program/prg_lex.h"

namespace {
using prg::Expr;
using prg::Statement;
using prg::Tok;
using prg::Token;
using prg::Value;

// Reads a program's statements in order, paints them onto a stack of Sheets, and turns that stack
// into an InfoDesign. read_prg() makes a Reader and calls run(), which passes statements to
// statement(); its handlers evaluate expressions with lookup() behind them and paint through
// write_text(), clear_rect(), draw_box() and place_field(). They share the cursor, the colours in
// force, the variables, #defines and tables, so what a statement does depends on those read before
// it. design() runs once the stack is final and may add notes of its own, so run() sorts the notes
// after it.
constexpr int kMaxCells = kHeapLimit;
constexpr int kNumberWidth = 10;  // a number without a picture
constexpr int kDateWidth = 8;

// The box strings of box.ch, in the runtime's order: the corners and sides
// clockwise from the top-left corner.
const char* const kBoxSingle = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
const char* const kBoxDouble = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
const char* const kBoxSingleDouble = "\xD6\xC4\xB7\xBA\xBD\xC4\xD3\xBA";
const char* const kBoxDoubleSingle = "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3";

// The number the digits at the start of `s` write, at most 9999.
int small_number(const std::string& s) {
  // The limit is applied at each digit, so a long run of digits cannot overflow: "12345" goes 1,
  // 12, 123, 1234, 9999. Without a leading digit the result is 0.
  int n = 0;
  for (size_t i = 0; i < s.size() && std::isdigit(uint8_t(s[i])); i++) n = std::min(n * 10 + (s[i] - '0'), 9999);
  return n;
}

// An xBase name made of a text: its letters, digits and underscores in
// capitals (others become underscores), from its first letter, at most 10.
std::string name_of(const std::string& text) {
  // Runs of other characters shrink to one underscore, and underscores at the end go, once before
  // the cut to length and once after it, as the cut may expose a new one. "Str(nAge, 3)" becomes
  // STR_NAGE_3. A text without a letter gives SAY, so the result is not empty.
  std::string name;
  for (char ch : text) {
    const uint8_t c = uint8_t(ch);
    if (name.empty() && !std::isalpha(c)) continue;
    const char n = c < 0x80 && std::isalnum(c) ? char(std::toupper(c)) : '_';
    if (n == '_' && !name.empty() && name.back() == '_') continue;
    name += n;
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  if (name.size() > size_t(kXbaseNameChars)) name.resize(size_t(kXbaseNameChars));
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? std::string("SAY") : name;
}

// A rectangle of the design (rows up to the tallest screen), or nullopt.
std::optional<Rect> design_rect(int top, int left, int bottom, int right) {
  // All four edges are inclusive, so a single Cell has top equal to bottom and left equal to
  // right. Corners in the wrong order are refused here; at_to() sorts its corners before it calls.
  if (top < 0 || left < 0 || bottom < top || right < left || bottom >= kDesignRows || right >= kDesignCols) return std::nullopt;
  return Rect(top, left, bottom, right);
}

// The box strings box.ch names.
const char* box_string(const std::string& name) {
  if (name == "B_SINGLE") return kBoxSingle;
  if (name == "B_DOUBLE") return kBoxDouble;
  if (name == "B_SINGLE_DOUBLE") return kBoxSingleDouble;
  if (name == "B_DOUBLE_SINGLE") return kBoxDoubleSingle;
  return nullptr;
}

// For PICTURE, both PICT and PICTU match, but PIC is too short and PICTURES too long. A word of
// four letters or fewer, such as SAY or READ, has to be written in full. The token's text is in
// capitals already, so `word` must be too.
bool keyword(const Token& t, const char* word) {
  if (t.kind != Tok::kName) return false;
  if (t.text == word) return true;
  // dBASE takes the first four letters of a keyword (or more).
  const size_t n = std::strlen(word);
  return t.text.size() >= 4 && t.text.size() < n && std::strncmp(word, t.text.c_str(), t.text.size()) == 0;
}

// One colour part ("W+/B", "GR*/N", "15/1"): nullopt when it is empty or not a colour.
std::optional<uint8_t> colour_part(const std::string& part, bool& bad) {
  // Letters are combined with OR, so "BG" gives 1 | 2 = 3 on its side of the slash, and "+" and
  // "*" count for the whole part wherever they stand. An empty part returns nullopt with `bad`
  // untouched, which lets set_colour() tell "leave this colour alone" from "not a colour". `bad`
  // is set but not cleared here, so one flag can serve several parts.
  std::string s;
  for (char c : part)
    if (c != ' ' && c != '\t') s += char(std::toupper(uint8_t(c)));
  if (s.empty()) return std::nullopt;
  int sides[2] = {0, 0};
  bool bright = false, blink = false;
  int side = 0;
  for (size_t i = 0; i < s.size(); i++) {
    const char c = s[i];
    if (c == '/') {
      if (++side > 1) {
        bad = true;
        return std::nullopt;
      }
    } else if (c == '+') bright = true;
    else if (c == '*') blink = true;
    else if (c == 'N') sides[side] |= 0;
    else if (c == 'B') sides[side] |= 1;
    else if (c == 'G') sides[side] |= 2;
    else if (c == 'R') sides[side] |= 4;
    else if (c == 'W') sides[side] |= 7;
    else if (c == 'U') sides[side] |= 1;
    else if (c == 'X') sides[side] = 0;
    else if (c == 'I') {
      sides[0] = 0;
      sides[1] = 7;
    } else if (std::isdigit(uint8_t(c))) {
      int n = 0;
      while (i < s.size() && std::isdigit(uint8_t(s[i]))) n = std::min(n * 10 + (s[i++] - '0'), 255);
      // The inner loop stopped on the first character after the digits; stepping back one makes up
      // for the outer loop's own i++.
      i--;
      sides[side] |= n;
    } else {
      bad = true;
      return std::nullopt;
    }
  }
  int attr = (sides[0] & 0x0F) | ((sides[1] & 0x07) << 4) | (sides[1] & 0x08 ? 0x80 : 0);
  if (bright) attr |= 0x08;
  if (blink) attr |= 0x80;
  return uint8_t(attr);
}

// An empty text gives one empty part, so the result has at least one entry and callers may take
// [0] without a test. Empty parts between commas are kept, because a part's position says which
// colour it sets.
std::vector<std::string> colour_parts(const std::string& spec) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t comma = spec.find(',', from);
    parts.push_back(spec.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return parts;
    from = comma + 1;
  }
}

std::string upper_of(std::string s) {
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The number picture the Harbour / Clipper style writes for a field without one.
std::string number_picture(int length, int decimals) {
  // Length 8 with 2 decimals leaves 8 - 2 - 1 = 5 whole digits: "99999.99". When the length has no
  // room for a digit, the dot and the decimals, as with 3 and 2, the picture is plain "999".
  const int whole = decimals > 0 && length > decimals + 1 ? length - decimals - 1 : length;
  std::string t(size_t(std::max(whole, 0)), '9');
  if (whole != length) t.append(1, '.').append(size_t(decimals), '9');
  return t;
}

// A Layer while the program paints it.
struct Sheet {
  Rect rect;
  uint8_t style = kStyleBlank;
  uint8_t inside = 0x07, frame = 0x07;
  // Row by row, one Cell for each place in `rect`, with the colour in the high byte and the
  // character in the low one.
  std::vector<Cell> cells;
  // Stays -1 for boxes and for the background. The painting code tells fields from boxes by this
  // sign.
  int field = -1;        // index into the fields
  bool cleared = false;  // made by a CLEAR TO: a border statement of its rectangle gives it its frame
  bool bordered = false;
  uint8_t drawn_style = kStyleSingle;  // what the border statement asked for
  int line = 0;                        // the statement that made it

  // There is no range check: a caller makes sure that `rect` holds the place, as writable_at() and
  // shown_at() do before they use a Sheet.
  Cell& at(int r, int c) { return cells[size_t((r - rect.top) * rect.width() + (c - rect.left))]; }
  Cell at(int r, int c) const { return cells[size_t((r - rect.top) * rect.width() + (c - rect.left))]; }
};

// What the file tells of a variable.
struct Var {
  Value value;
  bool known = false;           // a constant value
  // May be known when the value is not: a variable set from an expression that cannot be computed
  // can still tell its type to lookup() and kind_of().
  Value::Kind kind = Value::kUnknown;
  int length = 0;               // from its initial value (0: not told)
  std::optional<std::string> default_value;  // as written, unless it is the type's blank value
  std::string copy_alias, copy_of;           // assigned ALIAS->FIELD: a copy of that field, edited in its place
};

struct TableField {
  char type = 'C';
  int length = 0, decimals = 0;
};
struct Table {
  std::string file;
  std::map<std::string, TableField> fields;
};

// Reads one program and is then spent, since run() moves the notes out. The Sheets stand in
// painting order, bottom first, and the first one is the background of the whole screen, which
// reset() puts there and loops over boxes skip by starting at 1. Pointers to statements refer to
// the vector run() holds, so they are good only while run() is working.
class Reader {
 public:
  // A row count other than 43 or 50 is taken as 25. The background exists from the start, so a
  // program may paint without clearing the screen first.
  explicit Reader(const PrgOptions& o) : opt_(o), rows_(o.rows == 43 || o.rows == 50 ? o.rows : 25) { reset(0x07); }

  PrgRead run(const std::string& text);

 private:
  // ---- the screen
  void reset(uint8_t colour);
  int cells_in_use() const;
  bool room_for(int cells, int layers) const;
  Sheet* writable_at(int r, int c, bool& under_field);
  Cell shown_at(int r, int c) const;
  void write_text(int row, int col, const std::string& s, uint8_t attr);
  void clear_rect(const Rect& r, uint8_t attr);
  void draw_box(const Rect& r, const std::string& chars, uint8_t attr, uint8_t style);
  // What a SAY or GET statement asks of its field.
  struct Clauses {
    std::optional<std::string> picture, low, high, valid;
    std::optional<Value> colour;
  };
  struct Origin {
    std::string name, copy, table_alias;  // copy: the variable the GET edits in the field's place
    const Table* table = nullptr;
    bool database = false;
  };
  struct Kind {
    // 0 means that nothing has told the type yet. take_picture() then chooses N or C, so a field
    // leaves it with a type.
    char type = 0;
    int length = 0, decimals = 0;
    std::optional<std::string> default_value;
    bool from_table = false;
  };
  Origin origin_of(const Expr& var, const std::string& expr_text);
  Kind kind_of(const Origin& o, const Expr& var);
  // `blanks`: the width the blanks written just before at the same place give.
  void take_picture(InfoField& f, Kind& k, const std::optional<std::string>& picture, bool coloured, std::optional<int> blanks);
  void add_field(int row, int col, const Expr& var, const std::string& expr_text, bool get, uint8_t colour, const Clauses& c);
  void keep_texts(InfoField& f, int line);
  void place_field(const InfoField& f, int line);
  std::string unused_name(const std::string& name) const;
  bool clauses(const Statement& s, size_t& p, bool say, Clauses& c);
  // ---- the statements
  void statement(const Statement& s);
  void directive(const Statement& s);
  void set_colour_statement(const Statement& s);
  bool declaration_statement(const Statement& s);
  void other_statement(const Statement& s);
  bool at_statement(const Statement& s);
  std::optional<std::pair<int, int>> position(const Statement& s, size_t& p, const char* row, const char* col);
  bool at_box(const Statement& s, size_t& p, int row, int col);
  bool at_clear(const Statement& s, size_t& p, int row, int col);
  bool at_to(const Statement& s, size_t& p, int row, int col);
  bool say_get(const Statement& s, size_t& p, int row, int col);
  struct Call;
  bool call_statement(const Statement& s, const std::string& name);
  bool call_setting(Call& call, const std::string& name);
  bool call_box(Call& call);
  bool assignment(const Statement& s);
  void declaration(const Statement& s, size_t p, bool is_public);
  void store(const Statement& s);
  void set_colour(const std::string& spec, int line);
  void use(const Statement& s);
  void open_table(const std::string& file, std::string alias, int line);
  // Rows { "FILE.DBF", "ALIAS", ... } of an array: the tables a form opens.
  void table_rows(const Statement& s);
  void define(const Statement& s);
  // ---- helpers
  Expr expression(const Statement& s, size_t& p);
  std::string source(const Statement& s, const Expr& e) const;
  std::optional<int> coordinate(const Expr& e, const char* what, int line);
  std::optional<Value> lookup(const std::string& name, int depth);
  // `declared`: an initial value in a declaration or STORE, where a blank of
  // the type is no default; a plain assignment keeps whatever it assigns.
  void assign(const std::string& name, const Statement& s, const Expr& e, bool declared);
  void note(int line, const std::string& why) { notes_.push_back({line, why}); }
  uint8_t standard() const { return colours_[0]; }
  uint8_t say_colour_clause(const std::optional<Value>& c, int line);
  InfoDesign design();

  PrgOptions opt_;
  int rows_;
  int row_ = 0, col_ = 0;  // the cursor
  // The first is the standard colour, the second the enhanced one, and the fifth the colour of
  // GETs. The third and fourth are stored by set_colour() but not painted with here.
  std::array<uint8_t, 5> colours_ = {0x07, 0x70, 0x00, 0x00, 0x70};
  std::vector<Sheet> sheets_;
  std::vector<InfoField> fields_;
  std::map<std::string, Var> vars_;
  std::map<std::string, std::vector<Token>> defines_;
  std::map<std::string, Table> tables_;        // by alias
  // Filled by FIELD declarations. The alias is empty when the declaration had no IN.
  std::map<std::string, std::string> field_in_;  // FIELD NAME IN ALIAS
  std::string current_alias_;
  std::vector<PrgNote> notes_;
  const Statement* current_ = nullptr;
  // run() judges the program by these: a painted_ above 0 means there is something to show, and
  // the other two decide whether a program that paints nothing is taken for a program at all.
  int painted_ = 0, understood_ = 0, strange_ = 0;
  // The blanks the statement before wrote (row, column, count): a field
  // written at the same place next is that wide.
  struct Blanks {
    // add_field() uses this only if `by` is the statement directly before the current one, so old
    // blanks at the same place have no effect.
    int row = -1, col = -1, count = 0;
    const Statement* by = nullptr;
  } blanks_;
  const Statement* previous_ = nullptr;
  bool stop_ = false;  // the first READ was read
};

// Starts the screen afresh: boxes and fields painted so far are dropped and a new background of
// rows_ rows is made. Colours, variables, tables and the painted_ count stay. A caller that
// changes rows_ must do so before this call, since the background takes its height from it.
void Reader::reset(uint8_t colour) {
  sheets_.clear();
  fields_.clear();
  Sheet back;
  back.rect = Rect(0, 0, rows_ - 1, kDesignCols - 1);
  back.inside = back.frame = colour;
  back.cells.assign(size_t(back.rect.area()), Cell(colour << 8 | ' '));
  sheets_.push_back(std::move(back));
  row_ = col_ = 0;
}

int Reader::cells_in_use() const {
  int n = 0;
  for (const Sheet& s : sheets_) n += s.rect.area();
  return n;
}

// Both limits count the background, so a screen of more rows leaves fewer Cells for boxes and
// fields. Callers ask before they add a Sheet.
bool Reader::room_for(int cells, int layers) const {
  return cells_in_use() + cells <= kMaxCells && int(sheets_.size()) + layers <= kMaxLayers;
}

// The Layer a character written at (r, c) goes into: the top one that is not a field.
Sheet* Reader::writable_at(int r, int c, bool& under_field) {
  // Goes from the top Sheet down. A field is passed over, so text lands in the box or background
  // below it and the field stays visible; `under_field` tells the caller that this happened. The
  // result is null when no box reaches the place, as below the last row of the background.
  for (size_t i = sheets_.size(); i-- > 0;) {
    Sheet& s = sheets_[i];
    if (!s.rect.holds(r, c)) continue;
    if (s.field >= 0) {
      under_field = true;
      continue;
    }
    return &s;
  }
  return nullptr;
}

// Unlike writable_at(), this takes fields into account, as it answers what the eye would see. A
// place outside the Sheets counts as a blank in colour 0x07.
Cell Reader::shown_at(int r, int c) const {
  for (size_t i = sheets_.size(); i-- > 0;)
    if (sheets_[i].rect.holds(r, c)) return sheets_[i].at(r, c);
  return Cell(0x0720);
}

// Characters past the right edge are dropped without a note. The two flags gather over the whole
// text, so a long text gives at most one note of each sort. The cursor ends after the text but no
// further than kDesignCols, and it moves even for characters that found no place, so a later
// statement relative to it still stands right.
void Reader::write_text(int row, int col, const std::string& s, uint8_t attr) {
  bool under_field = false, off = false;
  for (size_t i = 0; i < s.size() && col + int(i) < kDesignCols; i++) {
    if (Sheet* sheet = writable_at(row, col + int(i), under_field)) sheet->at(row, col + int(i)) = Cell(attr << 8 | uint8_t(s[i]));
    else off = true;
  }
  if (under_field && current_) note(current_->line, "written under a field, which stays on top");
  if (off && current_) note(current_->line, "below the screen's last row: not shown");
  col_ = std::min<int>(col + int(s.size()), kDesignCols);
  row_ = row;
  painted_++;
}

void Reader::clear_rect(const Rect& r, uint8_t attr) {
  painted_++;
  row_ = r.top;
  col_ = r.left;
  // Clearing the whole screen removes what was painted, fields included, instead of covering it
  // with one more Layer that would use up Cells.
  if (r == Rect(0, 0, rows_ - 1, kDesignCols - 1)) {
    reset(attr);
    return;
  }
  if (!room_for(r.area(), 1)) {
    if (current_) note(current_->line, "no room for another box: cleared on the Layers below");
    for (int row = r.top; row <= r.bottom; row++) write_text(row, r.left, std::string(size_t(r.width()), ' '), attr);
    return;
  }
  Sheet s;
  s.rect = r;
  s.inside = s.frame = attr;
  s.cells.assign(size_t(r.area()), Cell(attr << 8 | ' '));
  // Lets draw_box() give the border to this very Sheet when a border statement for the same
  // rectangle follows, instead of stacking a second box on it.
  s.cleared = true;
  s.line = current_ ? current_->line : 0;
  sheets_.push_back(std::move(s));
}

// A border drawn by the runtime: a line of one row or column takes the line's character throughout.
void Reader::draw_box(const Rect& r, const std::string& chars, uint8_t attr, uint8_t style) {
  painted_++;
  Sheet* box = nullptr;
  // Fields are stepped over, and the search ends at the first box from the top, whether it fits or
  // not. A cleared rectangle lower down is not reused, because something painted since then covers
  // or follows it. The background at 0 is left out.
  for (size_t i = sheets_.size(); i-- > 1;) {
    if (sheets_[i].field >= 0) continue;
    if (sheets_[i].rect == r && sheets_[i].cleared && !sheets_[i].bordered) box = &sheets_[i];
    break;
  }
  const bool fill = chars.size() > 8;
  if (!box) {
    if (!room_for(r.area(), 1)) {
      if (current_) note(current_->line, "no room for another box: its border is painted on the Layers below");
      box = nullptr;
    } else {
      Sheet s;
      s.rect = r;
      s.inside = s.frame = standard();
      s.cells.resize(size_t(r.area()));
      int count[256] = {};
      // The new box starts as a copy of what was visible there, so text painted earlier still
      // shows inside it. The copy is taken before the Sheet joins the stack; afterwards shown_at()
      // would find the new box itself. Colours are counted along the way by their high byte.
      for (int row = r.top; row <= r.bottom; row++)
        for (int c = r.left; c <= r.right; c++) count[(s.at(row, c) = shown_at(row, c)) >> 8]++;
      // Its inside is what the screen showed there: its colour the one most Cells have.
      if (r.height() > 2 && r.width() > 2) s.inside = uint8_t(std::max_element(count, count + 256) - count);
      s.line = current_ ? current_->line : 0;
      sheets_.push_back(std::move(s));
      box = &sheets_.back();
    }
  }
  if (box) {
    box->bordered = true;
    box->cleared = false;
    box->frame = attr;
    box->drawn_style = style;
    box->style = style;
  }
  // Without a Sheet of its own the border goes through write_text(), which puts it into whatever
  // lies below and leaves fields alone.
  auto put = [&](int row, int c, uint8_t ch) {
    if (box) box->at(row, c) = Cell(attr << 8 | ch);
    else write_text(row, c, std::string(1, char(ch)), attr);
  };
  // The indexes go up to 7, and up to 8 for a fill, so `chars` must have at least 8 characters;
  // at_box() and call_box() pad theirs. A rectangle one row high is tested before one that is one
  // column wide, so a single Cell takes b[1].
  const uint8_t* b = reinterpret_cast<const uint8_t*>(chars.c_str());
  for (int row = r.top; row <= r.bottom; row++)
    for (int c = r.left; c <= r.right; c++) {
      const bool top = row == r.top, bottom = row == r.bottom, left = c == r.left, right = c == r.right;
      if (r.height() == 1) put(row, c, b[1]);
      else if (r.width() == 1) put(row, c, b[7]);
      else if (top) put(row, c, left ? b[0] : right ? b[2] : b[1]);
      else if (bottom) put(row, c, left ? b[6] : right ? b[4] : b[5]);
      else if (left) put(row, c, b[7]);
      else if (right) put(row, c, b[3]);
      else if (fill) put(row, c, b[8]);
    }
  // A ninth character has painted the inside in the border's colour too, so the colour counted
  // before no longer holds.
  if (fill && box) box->inside = attr;
  row_ = r.top + 1;
  col_ = r.left + 1;
}

// Cuts the expression out of the statement's own text, from its first token to its last, so case
// and spacing stay as the programmer wrote them, where the tokens have names in capitals. An
// expression without tokens gives an empty text, which callers read as "none".
std::string Reader::source(const Statement& s, const Expr& e) const {
  if (e.last <= e.first || e.last > s.tokens.size()) return "";
  const size_t b = s.tokens[e.first].begin, end = s.tokens[e.last - 1].end;
  return trimmed(s.text.substr(b, end - b));
}

// Finds a name's value, and the order matters: a #define hides a variable of the same name, as it
// would be replaced before the program runs, and the names of box.ch come before variables.
// nullopt means the name was not heard of, whereas an unknown Value says why it has no constant
// value and perhaps its type.
std::optional<Value> Reader::lookup(const std::string& name, int depth) {
  const auto d = defines_.find(name);
  if (d != defines_.end()) {
    // Each #define looked up inside another goes one deeper, so one that names itself, directly or
    // in a circle, ends here instead of recursing without end.
    if (depth > 32 || d->second.empty()) return prg::unknown("#define " + name + " nests too deeply");
    size_t p = 0;
    prg::Evaluator ev(d->second, [this](const std::string& n, int dd) { return lookup(n, dd); }, rows_, depth + 1);
    Expr e = ev.parse(p);
    // The whole body has to be one expression: tokens left over mean that the part parsed is not
    // what the name stands for.
    if (!e.ok || p != d->second.size()) return prg::unknown("#define " + name + " is not a constant");
    return e.value;
  }
  if (name == "ROW()" || name == "COL()") {
    Value v;
    v.kind = Value::kNumber;
    v.constant = true;
    // The cursor as it is at this moment, so "@ ROW() + 1, 5" works as long as statements are
    // evaluated in the order they are read.
    v.n = name == "ROW()" ? row_ : col_;
    return v;
  }
  if (const char* b = box_string(name)) {
    Value v;
    v.kind = Value::kString;
    v.constant = true;
    v.s = b;
    return v;
  }
  const auto v = vars_.find(name);
  if (v != vars_.end()) {
    if (v->second.known) return v->second.value;
    return prg::unknown(name + " has no constant value", v->second.kind);
  }
  return std::nullopt;
}

Expr Reader::expression(const Statement& s, size_t& p) {
  prg::Evaluator ev(s.tokens, [this](const std::string& n, int d) { return lookup(n, d); }, rows_);
  return ev.parse(p);
}

// Returns a whole number, or nullopt after noting why, so callers need no note of their own.
// `what` names the argument in that note.
std::optional<int> Reader::coordinate(const Expr& e, const char* what, int line) {
  if (!e.ok) {
    note(line, std::string("not understood: the ") + what);
    return std::nullopt;
  }
  if (!e.value.constant || e.value.kind != Value::kNumber) {
    note(line, std::string("the ") + what + " is not constant (" + (e.value.why.empty() ? "not a number" : e.value.why) + ")");
    return std::nullopt;
  }
  // Fractions are cut toward zero, so 4.9 is row 4. The clamp keeps the conversion to int defined
  // for huge values; a million is still far outside a design and is refused by the range checks
  // that follow.
  return int(std::clamp(std::trunc(e.value.n), -1e6, 1e6));
}

// A COLOR clause's first colour, or the colour in force.
uint8_t Reader::say_colour_clause(const std::optional<Value>& c, int line) {
  // Just the first colour of the clause counts. When the clause is missing, not constant, empty or
  // wrong, the standard colour in force stands in for it.
  if (!c || !c->constant || c->kind != Value::kString) return standard();
  bool bad = false;
  const std::optional<uint8_t> a = colour_part(colour_parts(c->s)[0], bad);
  if (bad) note(line, "not a colour: " + c->s);
  return a ? *a : standard();
}

// An empty text brings back the starting colours. Otherwise the change is built in `next` and
// taken over whole, so a wrong part leaves the colours as they were. "W+/B,N/W" sets the first to
// 0x1F and the second to 0x70, and GETs then take 0x70 as well. A part left empty keeps its
// earlier colour.
void Reader::set_colour(const std::string& spec, int line) {
  const std::string s = trimmed(spec);
  if (s.empty()) {
    colours_ = {0x07, 0x70, 0x00, 0x00, 0x70};
    return;
  }
  const std::vector<std::string> parts = colour_parts(s);
  std::array<uint8_t, 5> next = colours_;
  bool bad = false;
  for (size_t i = 0; i < parts.size() && i < next.size(); i++)
    if (const std::optional<uint8_t> a = colour_part(parts[i], bad)) next[i] = *a;
  if (bad) {
    note(line, "not a colour: " + s);
    return;
  }
  // The runtime shows GETs in the enhanced colour unless a fifth one is given.
  if (parts.size() < 5) next[4] = next[1];
  colours_ = next;
}

// The Cells of a field: its name padded to its width, as the design shows a field.
// Where a field's value comes from: a table's field (a copy of one that the
// GET edits in its place among them), or a memory variable.
Reader::Origin Reader::origin_of(const Expr& var, const std::string& expr_text) {
  // Resolves the name in three steps: a variable known as a copy is replaced by the field it was
  // copied from, the aliases M, MEMVAR and FIELD are turned into rules, and a table is sought.
  // Here `alias` ends up empty for those three, so table_alias holds real aliases. `vars_` and
  // `tables_` are tested with count() before [], which would otherwise add an entry.
  Origin o;
  o.name = var.bare ? var.name : expr_text;
  std::string alias = var.bare ? var.alias : "";
  Expr as = var;
  if (var.bare && var.alias.empty() && vars_.count(o.name) && !vars_[o.name].copy_of.empty()) {
    o.copy = o.name;
    alias = as.alias = vars_[o.name].copy_alias;
    o.name = as.name = vars_[o.name].copy_of;
  }
  if (alias == "M" || alias == "MEMVAR") alias.clear();
  const bool said_field = alias == "FIELD";
  if (said_field) alias.clear();
  o.table_alias = alias;
  if (as.bare && as.alias != "M" && as.alias != "MEMVAR") {
    if (alias.empty() && field_in_.count(o.name)) o.table_alias = field_in_[o.name];
    // For a plain name a variable wins over a field of the current table. FIELD->NAME skips that
    // test, as it can mean a field only.
    if (o.table_alias.empty() && (said_field || !vars_.count(o.name)) && tables_.count(current_alias_) &&
        tables_[current_alias_].fields.count(o.name))
      o.table_alias = current_alias_;
    if (!o.table_alias.empty() && tables_.count(o.table_alias)) o.table = &tables_[o.table_alias];
  }
  // True even when the table could not be read or is not open here, because an alias or FIELD-> is
  // enough to say that the name is a field's.
  o.database = as.bare && (!o.table_alias.empty() || said_field);
  return o;
}

// Its type and width as the table or the variable's initial value tell them.
Reader::Kind Reader::kind_of(const Origin& o, const Expr& var) {
  // Asks the sources in order of trust: the table's structure, then the variable, then the type of
  // the expression. What none of them tells stays 0 for take_picture() to settle. A variable of
  // type N gives no length, since its value says nothing about the width it is shown in.
  Kind k;
  const std::string& own = o.copy.empty() ? o.name : o.copy;
  if (o.table && o.table->fields.count(o.name)) {
    const TableField& t = o.table->fields.at(o.name);
    k.type = t.type;
    k.length = t.length;
    k.decimals = t.decimals;
    // A field of a table may share its name with a variable that has nothing to do with it, so the
    // variable is asked only when the name is not a field's or when it is that field's copy.
    k.from_table = true;
  } else if (var.bare && (!o.database || !o.copy.empty()) && vars_.count(own)) {
    const Var& v = vars_[own];
    k.default_value = v.default_value;
    switch (v.kind) {
      case Value::kString: k.type = 'C', k.length = v.length; break;
      case Value::kNumber: k.type = 'N', k.decimals = v.value.constant ? v.value.decimals : 0; break;
      case Value::kDate: k.type = 'D', k.length = kDateWidth; break;
      case Value::kLogical: k.type = 'L', k.length = 1; break;
      default: break;
    }
  } else if (!var.bare) {
    const Value::Kind v = var.value.kind;
    k.type = v == Value::kDate ? 'D' : v == Value::kNumber ? 'N' : v == Value::kLogical ? 'L' : 'C';
    if (k.type == 'D') k.length = kDateWidth;
    if (k.type == 'L') k.length = 1;
  }
  return k;
}

// The picture's part: the type and width it tells when nothing else did,
// and the picture kept unless the Harbour / Clipper style made it (it
// writes a COLOR clause with every field, the number picture of a field
// without one and "@S" as wide as a character field; the dBASE III style
// writes neither).
void Reader::take_picture(InfoField& f, Kind& k, const std::optional<std::string>& picture, bool coloured,
                          std::optional<int> blanks) {
  // Splits "@! XXXX" at the first blank into the function "@!" and the template "XXXX". A picture
  // that does not begin with "@" is template throughout.
  std::string function, tmpl = picture.value_or("");
  if (!tmpl.empty() && tmpl[0] == '@') {
    const size_t sp = tmpl.find(' ');
    function = tmpl.substr(0, sp);
    tmpl = sp == std::string::npos ? "" : trimmed(tmpl.substr(sp + 1));
  }
  const bool numeric_template = !tmpl.empty() && tmpl.find_first_not_of("9#.,$*-") == std::string::npos;
  if (!k.type) k.type = numeric_template ? 'N' : 'C';
  const bool number = k.type == 'N' || k.type == 'F';
  const size_t scroll = function.find_first_of("Ss");
  // Later rules override earlier ones. "@S20" gives length 20 whatever the template holds; failing
  // that, a template's own size is the length, except for dates and logicals. Both replace a
  // length the table gave. A template "999.99" on a number outside a table gives length 6 and 2
  // decimals.
  if (scroll != std::string::npos && scroll + 1 < function.size() && std::isdigit(uint8_t(function[scroll + 1])))
    k.length = small_number(function.substr(scroll + 1));
  else if (!tmpl.empty() && k.type != 'D' && k.type != 'L') k.length = int(tmpl.size());
  if (number && numeric_template && !k.from_table) {
    const size_t dot = tmpl.find('.');
    k.decimals = dot == std::string::npos ? 0 : int(tmpl.size() - dot - 1);
  }
  // The width of the blanks written just before beats the other sources, as it is what the program
  // really leaves for the field on the screen.
  if (blanks) k.length = *blanks;
  // A length still missing gets a fixed width for its type; kNumberWidth serves character fields
  // here as well as numbers.
  if (k.length <= 0) k.length = k.type == 'D' ? kDateWidth : k.type == 'L' ? 1 : kNumberWidth;
  f.type = k.type;
  f.length = uint8_t(std::clamp(k.length, 1, 255));
  f.decimals = uint8_t(std::clamp(k.decimals, 0, 255));
  // Compared after the length and decimals are final, as the test is whether they alone would give
  // the same picture again. With a COLOR clause, length 8 and 2 decimals, "99999.99" is dropped
  // and "99,999.99" is kept.
  const bool made_picture = number && coloured && function.empty() && tmpl == number_picture(f.length, f.decimals);
  const bool made_scroll = k.type == 'C' && coloured && tmpl.empty() && upper_of(function) == "@S" + std::to_string(f.length);
  if (!picture || picture->empty() || made_picture || made_scroll) return;
  // A function alone ("@!") is kept as the picture, as the field dialog takes it.
  if (!function.empty() && !tmpl.empty()) {
    f.picture = tmpl;
    f.picture_function = function;
  } else {
    f.picture = *picture;
  }
}

// The Cells of a field: its name padded to its width, as the design shows a field.
void Reader::add_field(int row, int col, const Expr& var, const std::string& expr_text, bool get, uint8_t colour,
                       const Clauses& c) {
  // The order of the steps is fixed by what they need: the origin gives the name and table, the
  // type comes from these, the picture may fill in or change type and width, the screen's edge
  // cuts the width, and place_field() comes last because it sizes the Sheet by the final length
  // and copies the field.
  const int line = current_ ? current_->line : 0;
  InfoField f;
  Origin o = origin_of(var, expr_text);
  // F marks a table's field and M a memory variable. This follows `database`, not `table`, so a
  // field of an unread table is still marked F.
  f.field_memvar = o.database ? 'F' : 'M';
  f.alias = o.table_alias.substr(0, kAliasChars);
  if (o.table) f.dbf_name = o.table->file.substr(0, kDbfNameChars);
  f.say_get = get ? 'G' : 'S';
  // A field's name is an xBase name (the runtime tells names apart by their first 10 characters).
  if (!is_xbase_name(o.name)) {
    const std::string name = name_of(o.name);
    note(line, "the name " + o.name + " is taken as " + name);
    o.name = name;
  }
  std::memcpy(f.name, o.name.data(), std::min(o.name.size(), sizeof f.name - 1));
  Kind k = kind_of(o, var);
  f.default_value = k.default_value;
  // The Harbour / Clipper style's blanks before a field that shows fewer Cells than it has.
  std::optional<int> blanks;
  // Needs the same place and the statement directly before this one. The blanks of a SAY in the
  // same statement as its GET do not match, as that statement is not yet the previous one.
  if (blanks_.by && blanks_.by == previous_ && blanks_.row == row && blanks_.col == col) blanks = blanks_.count;
  take_picture(f, k, c.picture, c.colour.has_value(), blanks);
  if (f.length > kDesignCols - col) {
    note(line, "the field is cut at the screen's edge");
    // `col` is less than kDesignCols when this is reached, so at least one Cell remains.
    f.length = uint8_t(kDesignCols - col);
  }
  // A clause that names the copy being edited names the field.
  auto field_named = [&](const std::optional<std::string>& clause) -> std::optional<std::string> {
    // If cName is a copy of CUST->NAME, the design edits NAME itself, so a VALID or RANGE text
    // that speaks of cName has to speak of NAME. Names with an alias are left as they are, since
    // only a plain name can mean the copy.
    if (!clause || o.copy.empty()) return clause;
    return codegen::rewrite_clause(*clause, [&](const std::string& a, const std::string& n) -> std::optional<std::string> {
      return a.empty() && n == o.copy ? std::optional<std::string>(o.name) : std::nullopt;
    });
  };
  f.range_low = field_named(c.low);
  f.range_high = field_named(c.high);
  f.valid = field_named(c.valid);
  f.row = int16_t(row);
  f.column = int16_t(col);
  f.colour = colour;
  keep_texts(f, line);
  place_field(f, line);
}

// The field's texts as a field can keep them: on one line (a control
// character becomes a blank) and at most as long as a field's text.
void Reader::keep_texts(InfoField& f, int line) {
  bool cut = false;
  auto one_line = [](std::string& t) {
    for (char& c : t)
      if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) c = ' ';
  };
  // The six texts are optional, and one that is absent stays absent. They are cut one by one, but
  // a single note covers them all.
  for (std::optional<std::string>* t : {&f.valid, &f.default_value, &f.picture, &f.picture_function, &f.range_low, &f.range_high}) {
    if (!*t) continue;
    one_line(**t);
    if ((*t)->size() > size_t(kTextChars)) {
      (*t)->resize(size_t(kTextChars));
      cut = true;
    }
  }
  for (char& c : f.name)
    if (c && (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F)) c = ' ';
  one_line(f.alias);
  one_line(f.dbf_name);
  if (cut) note(line, "a clause is cut to " + std::to_string(kTextChars) + " characters");
}

// `name`, or with a number after it when a variable or a field has it already.
std::string Reader::unused_name(const std::string& name) const {
  // Tries NAME, then NAME_2, NAME_3 and so on up to _999, shortening the front so that the result
  // still fits the length of a name: STR_NAGE_3, if taken, becomes STR_NAGE_2. Both variables and
  // fields already placed count as used.
  auto used = [&](const std::string& n) {
    if (vars_.count(n)) return true;
    for (const InfoField& f : fields_)
      if (n == f.name) return true;
    return false;
  };
  std::string out = name;
  for (int k = 2; used(out) && k < 1000; k++) {
    const std::string tail = "_" + std::to_string(k);
    out = name.substr(0, std::min(name.size(), size_t(kXbaseNameChars) - tail.size())) + tail;
  }
  return out;
}

void Reader::place_field(const InfoField& f, int line) {
  // Checked before anything changes, so a field left out adds no entry, moves no cursor and does
  // not count as painted. say_get() relies on this when it looks at the last field.
  if (int(fields_.size()) >= kInfoMaxFields || !room_for(f.length, 1)) {
    note(line, "no room for another field: left out");
    return;
  }
  Sheet s;
  s.rect = Rect(f.row, f.column, f.row, f.column + f.length - 1);
  s.inside = s.frame = f.colour;
  s.cells.assign(size_t(f.length), Cell(f.colour << 8 | ' '));
  // A name longer than the field is wide is cut; a shorter one leaves the blanks in the field's
  // colour that were put there above.
  for (int i = 0; i < f.length && f.name[i]; i++) s.cells[size_t(i)] = Cell(f.colour << 8 | uint8_t(f.name[i]));
  // The index is taken before the push, so it is the place the field is about to get. Both vectors
  // grow together, and reset() clears both, so the indexes stay right.
  s.field = int(fields_.size());
  s.line = line;
  fields_.push_back(f);
  sheets_.push_back(std::move(s));
  painted_++;
  row_ = f.row;
  col_ = std::min(f.column + f.length, kDesignCols);
}

// The range the Harbour / Clipper style writes into VALID: "(REF >= low .AND.
// REF <= high)", alone or before ".AND. (valid)".
void split_range(const std::string& ref, std::optional<std::string>& valid, std::optional<std::string>& low,
                 std::optional<std::string>& high) {
  // With ref AGE, "(AGE >= 1 .AND. AGE <= 99) .AND. (Ok())" gives low 1, high 99 and valid Ok().
  // The text has to match letter for letter, blanks included. The three arguments are changed at
  // the very end, so a text of another shape leaves them as they were.
  if (!valid || valid->empty() || (*valid)[0] != '(') return;
  const std::string& v = *valid;
  int depth = 0;
  size_t close = std::string::npos;
  char quote = 0;
  for (size_t i = 0; i < v.size() && close == std::string::npos; i++) {
    const char c = v[i];
    // Parentheses inside a quoted text are not counted, otherwise a string such as ")" would end
    // the group too early.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') quote = c;
    else if (c == '(') depth++;
    else if (c == ')' && --depth == 0) close = i;
  }
  if (close == std::string::npos) return;
  const std::string inner = v.substr(1, close - 1), rest = v.substr(close + 1);
  std::optional<std::string> rest_valid;
  if (!rest.empty()) {
    const std::string joint = " .AND. (";
    if (rest.compare(0, joint.size(), joint) != 0 || rest.back() != ')') return;
    rest_valid = rest.substr(joint.size(), rest.size() - joint.size() - 1);
  }
  const std::string ge = ref + " >= ", le = ref + " <= ", both = " .AND. " + le;
  std::optional<std::string> lo, hi;
  if (inner.compare(0, ge.size(), ge) == 0) {
    // The search starts after the lower bound's own prefix. Without an upper part the low bound is
    // the rest of the text and the high one stays unset.
    const size_t j = inner.find(both, ge.size());
    lo = inner.substr(ge.size(), j == std::string::npos ? std::string::npos : j - ge.size());
    if (j != std::string::npos) hi = inner.substr(j + both.size());
  } else if (inner.compare(0, le.size(), le) == 0) {
    hi = inner.substr(le.size());
  } else {
    return;
  }
  low = lo;
  high = hi;
  // Becomes unset when the range was the whole clause, so the bound is not kept twice.
  valid = rest_valid;
}

// The clauses of a SAY or GET, up to a GET after a SAY: false when one is not understood.
bool Reader::clauses(const Statement& s, size_t& p, bool say, Clauses& c) {
  // Takes one clause after another in whatever order they stand, each moving `p` past its own
  // expression. On a GET after a SAY it returns true with `p` still on the word, and say_get()
  // goes on from there. Clauses meant for a GET, such as RANGE and VALID, are refused after a SAY.
  const std::vector<Token>& t = s.tokens;
  while (p < t.size()) {
    if (keyword(t[p], "GET") && say) return true;
    const Token& clause = t[p++];
    if (keyword(clause, "PICTURE")) {
      Expr e = expression(s, p);
      if (e.ok && e.value.constant && e.value.kind == Value::kString) c.picture = e.value.s;
      else note(s.line, "the picture is not constant: not kept");
    } else if (keyword(clause, "COLOR") || keyword(clause, "COLOUR")) {
      Expr e = expression(s, p);
      // Stored even when it is not constant, because take_picture() needs to know that a COLOR
      // clause was written at all.
      c.colour = e.value;
      if (!e.value.constant) note(s.line, "the colour is not constant: the colour in force is taken");
    } else if (keyword(clause, "RANGE") && !say) {
      Expr a = expression(s, p);
      const std::string low = source(s, a);
      if (!low.empty()) c.low = low;
      if (p < t.size() && (keyword(t[p], "TO") || t[p].text == ",")) {
        p++;
        // RANGE low, with no upper bound before the next clause.
        const bool next = p >= t.size() || keyword(t[p], "VALID") || keyword(t[p], "WHEN") || keyword(t[p], "COLOR") ||
                          keyword(t[p], "PICTURE") || keyword(t[p], "SEND");
        // The test for a following clause comes first, since the expression parser would take a
        // word such as VALID for the name of a variable.
        const std::string high = next ? "" : source(s, expression(s, p));
        if (!high.empty()) c.high = high;
      }
    } else if (keyword(clause, "VALID") && !say) {
      c.valid = source(s, expression(s, p));
    } else if ((keyword(clause, "WHEN") && !say) || keyword(clause, "SEND") || keyword(clause, "CAPTION") ||
               keyword(clause, "MESSAGE")) {
      // Parsed for its effect on `p` alone; otherwise the clause's expression would be read as the
      // next clause.
      expression(s, p);
      note(s.line, "the " + clause.text + " clause is not kept");
    } else {
      note(s.line, "not understood after \"" + clause.text + "\"");
      return false;
    }
  }
  return true;
}

// Handles SAY and GET alike, with `p` on the keyword. A SAY becomes a field, plain text or a field
// made from an expression; a GET needs a lone variable, as there must be something to edit.
// Nothing is painted until the clauses have been read, so a clause that is not understood leaves
// out the whole statement.
bool Reader::say_get(const Statement& s, size_t& p, int row, int col) {
  const std::vector<Token>& t = s.tokens;
  const bool say = keyword(t[p], "SAY");
  p++;
  const Expr what = p < t.size() ? expression(s, p) : Expr{};
  if (!what.ok || (!say && !what.bare)) {
    note(s.line, say ? "not understood" : "not understood: a GET of something that is not a variable");
    return false;
  }
  Clauses c;
  if (!clauses(s, p, say, c)) return false;
  if (say) {
    const uint8_t attr = say_colour_clause(c.colour, s.line);
    // A variable or a field is shown by a SAY field, whatever its value; a
    // constant (a #define among them) is text.
    const bool variable = what.bare && !(what.alias.empty() && (defines_.count(what.name) || box_string(what.name)));
    if (variable) {
      add_field(row, col, what, "", false, attr, c);
    } else if (what.value.constant) {
      const std::string shown = c.picture ? prg::transformed(what.value, *c.picture) : prg::shown(what.value);
      write_text(row, col, shown, attr);
      // Remembers a SAY of nothing but blanks, with its statement, so that a field placed there by
      // the next statement takes this width.
      if (!shown.empty() && shown.find_first_not_of(' ') == std::string::npos) blanks_ = {row, col, int(shown.size()), &s};
    } else {
      const std::string text = source(s, what);
      const std::string name = unused_name(name_of(text));
      note(s.line, "a SAY of an expression that is not constant (" + what.value.why + "): a SAY field " + name +
                       " with the expression as its initial value");
      // `what` is not a lone variable here, so origin_of() takes the given name for the field,
      // while its type comes from the expression's.
      add_field(row, col, what, name, false, attr, c);
      // The field may have been left out for want of room; comparing names keeps the text from
      // going to a field placed earlier.
      if (!fields_.empty() && name == fields_.back().name) fields_.back().default_value = text;
    }
  } else {
    uint8_t attr = colours_[4];
    if (c.colour && c.colour->constant && c.colour->kind == Value::kString) {
      bool bad = false;
      if (const std::optional<uint8_t> a = colour_part(colour_parts(c.colour->s)[0], bad)) attr = *a;
    }
    const std::string ref = (what.alias.empty() ? "" : what.alias + "->") + what.name;
    // Done before add_field(), while the clause still uses the name as the program wrote it;
    // add_field() may then rename a copy to its field.
    split_range(ref, c.valid, c.low, c.high);
    add_field(row, col, what, "", true, attr, c);
  }
  // SAY ... GET: the GET one column after what the SAY showed.
  if (p < t.size() && say && keyword(t[p], "GET")) {
    if (col_ + 1 >= kDesignCols) {
      note(s.line, "the GET after the SAY lies outside the screen");
      return false;
    }
    // After "@ 5,10 SAY "Name"" the cursor is at column 14, so the GET stands at 15. This
    // recursion goes one level deep, as a GET does not look for another GET.
    return say_get(s, p, row_, col_ + 1);
  }
  return true;
}

// "row, column" at `p`: the pair, or nullopt (noted).
std::optional<std::pair<int, int>> Reader::position(const Statement& s, size_t& p, const char* row, const char* col) {
  // Leaves `p` after the second number on success. The first failure ends it, so a statement gets
  // one note for its position, not two.
  const std::optional<int> r = coordinate(expression(s, p), row, s.line);
  if (!r) return std::nullopt;
  if (p >= s.tokens.size() || s.tokens[p].text != ",") {
    note(s.line, "not understood");
    return std::nullopt;
  }
  p++;
  const std::optional<int> c = coordinate(expression(s, p), col, s.line);
  if (!c) return std::nullopt;
  return std::make_pair(*r, *c);
}

// The box string's style: one of box.ch's, or Single for any other.
uint8_t style_of_box_string(const std::string& b) {
  // Eight characters are compared and a ninth is ignored, so a double box with a fill character is
  // still Double.
  return b.compare(0, 8, kBoxDouble) == 0         ? kStyleDouble
         : b.compare(0, 8, kBoxDoubleSingle) == 0 ? kStyleCombo1
         : b.compare(0, 8, kBoxSingleDouble) == 0 ? kStyleCombo2
                                                  : kStyleSingle;
}

// Reads the position shared by the forms of "@" and picks the form by the next token: a further
// comma means the corners of a BOX, nothing means clearing the row, and otherwise a keyword
// decides. The handlers get `p` on SAY or GET, but past the comma, CLEAR and TO.
bool Reader::at_statement(const Statement& s) {
  const std::vector<Token>& t = s.tokens;
  size_t p = 1;
  const std::optional<std::pair<int, int>> at = position(s, p, "row", "column");
  if (!at) return false;
  const auto [row, col] = *at;
  // Boxes of a design may reach below the screen's last row, as far as the tallest screen.
  if (row < 0 || row >= kDesignRows || col < 0 || col >= kDesignCols) {
    note(s.line, "outside the screen");
    return false;
  }
  if (p < t.size() && t[p].text == ",") return at_box(s, ++p, row, col);
  if (p >= t.size()) {
    // "@ r, c" alone clears the rest of the row.
    write_text(row, col, std::string(size_t(kDesignCols - col), ' '), standard());
    return true;
  }
  if (keyword(t[p], "SAY") || keyword(t[p], "GET")) return say_get(s, p, row, col);
  if (keyword(t[p], "CLEAR")) return at_clear(s, ++p, row, col);
  if (keyword(t[p], "TO")) return at_to(s, ++p, row, col);
  note(s.line, "not understood: @ ... " + t[p].text);
  return false;
}

// @ t, l, b, r BOX chars [COLOR c]
bool Reader::at_box(const Statement& s, size_t& p, int row, int col) {
  const std::vector<Token>& t = s.tokens;
  const std::optional<std::pair<int, int>> corner = position(s, p, "bottom row", "right column");
  if (!corner) return false;
  if (p >= t.size() || !keyword(t[p], "BOX")) {
    note(s.line, "not understood");
    return false;
  }
  p++;
  const Expr chars = expression(s, p);
  // The colour is read before the characters are judged, but an unusable box string still stops
  // the statement before anything is drawn.
  uint8_t attr = standard();
  if (p < t.size() && (keyword(t[p], "COLOR") || keyword(t[p], "COLOUR"))) {
    p++;
    attr = say_colour_clause(expression(s, p).value, s.line);
  }
  if (!chars.ok || !chars.value.constant || chars.value.kind != Value::kString) {
    note(s.line, "the box's characters are not constant");
    return false;
  }
  const std::optional<Rect> r = design_rect(row, col, corner->first, corner->second);
  if (!r) {
    note(s.line, "the box does not lie on the screen");
    return false;
  }
  std::string b = chars.value.s;
  // Fills up to eight with the last character given, so BOX "*" draws all sides and corners with
  // "*", and an empty string draws blanks. A ninth character, if there is one, fills the inside.
  if (b.size() < 8) b.resize(8, b.empty() ? ' ' : b.back());
  draw_box(*r, b.substr(0, 9), attr, style_of_box_string(b));
  return true;
}

// @ r, c CLEAR [TO b, r]: without TO to the screen's bottom right.
bool Reader::at_clear(const Statement& s, size_t& p, int row, int col) {
  // Measured against the screen's rows, whereas a corner given with TO may reach as far as a
  // design does. A start below the screen's last row makes this empty, and the statement is then
  // noted.
  std::optional<Rect> r = design_rect(row, col, rows_ - 1, kDesignCols - 1);
  if (p < s.tokens.size() && keyword(s.tokens[p], "TO")) {
    p++;
    const std::optional<std::pair<int, int>> corner = position(s, p, "bottom row", "right column");
    if (!corner) return false;
    r = design_rect(row, col, corner->first, corner->second);
  }
  if (!r) {
    note(s.line, "the rectangle does not lie on the screen");
    return false;
  }
  clear_rect(*r, standard());
  return true;
}

// @ t, l TO b, r [DOUBLE] [COLOR c]
bool Reader::at_to(const Statement& s, size_t& p, int row, int col) {
  const std::vector<Token>& t = s.tokens;
  const std::optional<std::pair<int, int>> corner = position(s, p, "bottom row", "right column");
  if (!corner) return false;
  bool dbl = false;
  uint8_t attr = standard();
  while (p < t.size()) {
    if (keyword(t[p], "DOUBLE")) {
      dbl = true;
      p++;
    } else if (keyword(t[p], "COLOR") || keyword(t[p], "COLOUR")) {
      p++;
      attr = say_colour_clause(expression(s, p).value, s.line);
    } else {
      note(s.line, "not understood after \"" + t[p].text + "\"");
      return false;
    }
  }
  const auto [bottom, right] = *corner;
  // The corners may come in either order here: "@ 10,40 TO 5,20" draws the box from 5,20 to 10,40.
  const std::optional<Rect> r = design_rect(std::min(row, bottom), std::min(col, right), std::max(row, bottom), std::max(col, right));
  if (!r) {
    note(s.line, "the box does not lie on the screen");
    return false;
  }
  draw_box(*r, dbl ? kBoxDouble : kBoxSingle, attr, dbl ? kStyleDouble : kStyleSingle);
  return true;
}

// The arguments of a call statement, and what they are as coordinates, colours and texts.
struct Reader::Call {
  // Holds references to the reader and the statement, so it must not outlive the call_statement()
  // that made it. The arguments are evaluated once, when the call is read, so a COL() among them
  // means the cursor from before the call.
  Reader& r;
  const Statement& s;
  std::vector<Expr> args;
  // A missing argument gives nullopt without a note, while one that is there but not usable is
  // noted by coordinate().
  std::optional<int> number(size_t i, const char* what) { return i < args.size() ? r.coordinate(args[i], what, s.line) : std::nullopt; }
  uint8_t colour(size_t i) const {
    return i < args.size() && args[i].ok && args[i].value.constant ? r.say_colour_clause(args[i].value, s.line) : r.standard();
  }
  std::optional<std::string> text(size_t i) {
    if (i >= args.size() || !args[i].ok || !args[i].value.constant) {
      r.note(s.line, "what it shows is not constant");
      return std::nullopt;
    }
    return prg::shown(args[i].value);
  }
  std::optional<Rect> rect(const char* off) {
    // All four are asked for before the test, so one statement may note several bad coordinates.
    const std::optional<int> t = number(0, "top"), l = number(1, "left"), b = number(2, "bottom"), rt = number(3, "right");
    if (!t || !l || !b || !rt) return std::nullopt;
    const std::optional<Rect> on = design_rect(*t, *l, *b, *rt);
    if (!on) r.note(s.line, off);
    return on;
  }
};

// Function calls that paint: DispBox, DispOut, DevPos, DevOut, hb_DispOutAt, SetPos, SetColor, SetMode, Scroll.
bool Reader::call_statement(const Statement& s, const std::string& name) {
  Call call{*this, s, {}};
  size_t p = 2;
  // Starts behind the name and "(" and reads expressions up to the closing parenthesis, which has
  // to be the last token. Something after it, as in "DispOut(a) + 1", makes the statement not
  // understood.
  while (p < s.tokens.size() && s.tokens[p].text != ")") {
    call.args.push_back(expression(s, p));
    if (p < s.tokens.size() && s.tokens[p].text == ",") p++;
    else break;
  }
  if (p >= s.tokens.size() || s.tokens[p].text != ")" || p + 1 != s.tokens.size()) {
    note(s.line, "not understood");
    return false;
  }
  if (name == "SETCOLOR" || name == "SETMODE" || name == "DEVPOS" || name == "SETPOS") return call_setting(call, name);
  if (name == "DISPBOX") return call_box(call);
  if (name == "SCROLL") {
    if (call.args.empty()) {
      clear_rect(Rect(0, 0, rows_ - 1, kDesignCols - 1), standard());
      return true;
    }
    const std::vector<Expr>& a = call.args;
    // A fifth argument other than a constant 0 would shift what is on the screen, which cannot be
    // shown by clearing. Without it, or with 0, the call clears its rectangle.
    if (a.size() > 4 && !(a[4].ok && a[4].value.constant && a[4].value.kind == Value::kNumber && a[4].value.n == 0)) {
      note(s.line, "a scroll that moves the screen");
      return false;
    }
    const std::optional<Rect> r = call.rect("the rectangle does not lie on the screen");
    if (r) clear_rect(*r, standard());
    return r.has_value();
  }
  // The texts: at the cursor, or at a position.
  const bool at = name == "HB_DISPOUTAT" || name == "DISPOUTAT";
  // QOut starts a new line at column 0 before its text; the other calls write where the cursor is,
  // unless the name is one that brings its own row and column.
  std::optional<int> r = row_ + (name == "QOUT" ? 1 : 0), c = name == "QOUT" ? 0 : col_;
  if (at) r = call.number(0, "row"), c = call.number(1, "column");
  if (!r || !c) return false;
  const std::optional<std::string> text = call.text(at ? 2 : 0);
  if (!text) return false;
  // The cursor can be outside the screen, since SetPos() and DevPos() store their numbers
  // unchecked; the test is made here, where text is to be written.
  if (*r < 0 || *r >= rows_ || *c < 0 || *c >= kDesignCols) {
    note(s.line, "outside the screen");
    return false;
  }
  // hb_DispOutAt() leaves the cursor where it was.
  const int row = row_, col = col_;
  // With a position in front, the text is argument 2 and the colour argument 3; without one they
  // are 0 and 1.
  write_text(*r, *c, *text, call.colour(at ? 3 : 1));
  if (at) row_ = row, col_ = col;
  return true;
}

bool Reader::call_setting(Call& call, const std::string& name) {
  const Statement& s = call.s;
  if (name == "SETCOLOR") {
    // Without an argument the call only asks for the colour, so nothing changes.
    if (call.args.empty()) return true;
    const Expr& a = call.args[0];
    if (!a.ok || !a.value.constant || a.value.kind != Value::kString) {
      note(s.line, "the colour is not constant");
      return false;
    }
    set_colour(a.value.s, s.line);
    return true;
  }
  if (name == "SETMODE") {
    const std::optional<int> r = call.number(0, "number of rows");
    if (!r) return false;
    if (*r != 25 && *r != 43 && *r != 50) {
      note(s.line, "a screen of " + std::to_string(*r) + " rows: a design has 25, 43 or 50");
      return false;
    }
    // The new height has to be set before reset(), which builds the background from it. Sheets and
    // fields painted before are gone, but the background keeps the colour it had.
    rows_ = *r;
    reset(sheets_[0].inside);
    return true;
  }
  const std::optional<int> r = call.number(0, "row"), c = call.number(1, "column");
  if (!r || !c) return false;
  row_ = *r;
  col_ = *c;
  return true;
}

// DispBox(top, left, bottom, right, [1 | 2 | box string], [colour])
bool Reader::call_box(Call& call) {
  const std::optional<Rect> rect = call.rect("the box does not lie on the screen");
  if (!rect) return false;
  std::string chars = kBoxSingle;
  uint8_t style = kStyleSingle;
  const std::vector<Expr>& a = call.args;
  // A constant 2 means Double and another number Single. A string is used as it stands, padded to
  // eight with its last character as at_box() does, and an empty one leaves the Single border.
  if (a.size() > 4 && a[4].ok && a[4].value.constant) {
    const Value& v = a[4].value;
    if (v.kind == Value::kNumber && v.n == 2) chars = kBoxDouble, style = kStyleDouble;
    else if (v.kind == Value::kString && !v.s.empty()) {
      chars = v.s;
      if (chars.size() < 8) chars.resize(8, chars.back());
      style = style_of_box_string(chars);
    }
  } else if (a.size() > 4 && a[4].ok && !a[4].value.constant && a[4].last > a[4].first) {
    note(call.s.line, "the box's characters are not constant");
    return false;
  }
  draw_box(*rect, chars.substr(0, 9), call.colour(5), style);
  return true;
}

void Reader::assign(const std::string& name, const Statement& s, const Expr& e, bool declared) {
  // M-> and MEMVAR-> name variables, so copying from them is a plain assignment. Any other alias
  // links the variable to a field, and the Var is changed in place so that a type and length
  // learnt earlier remain.
  if (e.bare && !e.alias.empty() && e.alias != "M" && e.alias != "MEMVAR") {
    // A copy of a table's field (the scatter of a form): its GET edits that field.
    Var& v = vars_[name];
    // FIELD-> stands for the table that is current at this moment; a later USE or SELECT does not
    // change the link.
    v.copy_alias = e.alias == "FIELD" ? current_alias_ : e.alias;
    v.copy_of = e.name;
    v.known = false;
    v.default_value.reset();
    return;
  }
  Var v;
  v.value = e.value;
  v.known = e.value.constant;
  v.kind = e.value.kind;
  const std::string text = source(s, e);
  // What the initial value tells: a blank of its type is no default.
  bool blank = false;
  // Finds out for each type whether the value is its blank one: spaces, 0, .F. or a date. For a
  // string it also gives the length, so SPACE-like initial values tell the width of a field though
  // they are no default.
  if (e.value.constant) {
    switch (e.value.kind) {
      case Value::kString:
        v.length = int(e.value.s.size());
        blank = e.value.s.find_first_not_of(' ') == std::string::npos;
        break;
      case Value::kNumber: blank = e.value.n == 0; break;
      case Value::kLogical: blank = !e.value.b; v.length = 1; break;
      case Value::kDate: blank = true; v.length = kDateWidth; break;
      default: break;
    }
  }
  // PadR(value, n): the value, as wide as its field.
  const std::vector<Token>& t = s.tokens;
  // The shortest form, PadR( "x", 20 ), is six tokens: the name, "(", the value, ",", the number
  // and ")". Counted from the end, the number is at last - 2 and the comma at last - 3, so the
  // value may itself be a longer expression. This example gives length 20 and the default "x" with
  // its quotes.
  if (e.last - e.first >= 6 && t[e.first].kind == Tok::kName && t[e.first].text == "PADR" && t[e.first + 1].text == "(" &&
      t[e.last - 1].text == ")" && t[e.last - 3].text == "," && t[e.last - 2].kind == Tok::kNumber) {
    Expr inner;
    inner.first = e.first + 2;
    inner.last = e.last - 3;
    v.default_value = source(s, inner);
    v.kind = Value::kString;
    v.length = small_number(t[e.last - 2].text);
    blank = false;
  } else if (!text.empty()) {
    v.default_value = text;
  }
  if (blank && declared) v.default_value.reset();
  // A variable once linked to a field stays linked when something else is assigned to it later,
  // and then has no default of its own, as its value is the field's.
  const auto was = vars_.find(name);
  if (was != vars_.end() && !was->second.copy_of.empty()) {
    v.copy_alias = was->second.copy_alias;
    v.copy_of = was->second.copy_of;
    v.default_value.reset();
  }
  vars_[name] = v;
}

// False means that this is no assignment and statement() should try something else. Once the form
// is recognised the result is true, even if the value was not understood and a note was made.
bool Reader::assignment(const Statement& s) {
  const std::vector<Token>& t = s.tokens;
  size_t p = 0;
  std::string name = t[0].text;
  if (t.size() > 2 && t[1].text == "->" && (t[0].text == "M" || t[0].text == "MEMVAR") && t[2].kind == Tok::kName) {
    name = t[2].text;
    p = 2;
  }
  if (p + 1 >= t.size() || (t[p + 1].text != ":=" && t[p + 1].text != "=")) return false;
  const bool declared = p == 2;  // M->NAME := value follows the PRIVATE NAME of a name a field also has
  p += 2;
  // cOld := SetColor( spec ) sets the colour as the call alone does.
  if (p + 1 < t.size() && t[p].text == "SETCOLOR" && t[p + 1].text == "(") {
    // The copy begins its tokens at SETCOLOR, which is where call_statement() expects the name.
    // Its text is unchanged, so the tokens' positions in it are still right. The variable gets an
    // empty Var, since the old colour is not worked out here.
    Statement call = s;
    call.tokens.assign(t.begin() + long(p), t.end());
    call_statement(call, "SETCOLOR");
    vars_[name] = Var{};
    return true;
  }
  // The Harbour / Clipper form's start: FormEnter( rows ) gives the screen its rows.
  if (p + 3 < t.size() && t[p].text == "FORMENTER" && t[p + 1].text == "(" && t[t.size() - 1].text == ")") {
    size_t q = p + 2;
    const std::optional<int> rows = coordinate(expression(s, q), "number of rows", s.line);
    // A row count a design cannot have leaves the screen as it is. One that fits starts a new
    // screen, so this is expected before the form paints.
    if (rows && (*rows == 25 || *rows == 43 || *rows == 50)) {
      rows_ = *rows;
      reset(sheets_[0].inside);
    }
    return true;
  }
  Expr e = expression(s, p);
  if (!e.ok || p != t.size()) {
    note(s.line, "not understood");
    return true;
  }
  assign(name, s, e, declared);
  return true;
}

void Reader::declaration(const Statement& s, size_t p, bool is_public) {
  const std::vector<Token>& t = s.tokens;
  while (p < t.size()) {
    if (t[p].kind != Tok::kName) {
      note(s.line, "not understood");
      return;
    }
    const std::string name = t[p].text;
    p++;
    if (p < t.size() && t[p].text == "[") {  // an array
      while (p < t.size() && t[p].text != ",") p++;
      // An array has no single value, so an older variable of this name is forgotten and lookup()
      // no longer finds it.
      vars_.erase(name);
    } else if (p < t.size() && (t[p].text == ":=" || t[p].text == "=")) {
      p++;
      Expr e = expression(s, p);
      if (!e.ok) {
        note(s.line, "not understood");
        return;
      }
      assign(name, s, e, true);
    } else if (p < t.size() && keyword(t[p], "AS")) {
      // Steps over AS and the one token after it; nothing is stored about the variable.
      p += 2;
    } else {
      // Even without a value the name is stored, and that matters: origin_of() then prefers the
      // variable to a field of the same name in the current table. A PUBLIC variable starts as .F.
      // in xBase, so its type is known to be logical.
      Var v;
      if (is_public) {
        v.value.kind = Value::kLogical;
        v.value.constant = true;
        v.known = true;
        v.kind = Value::kLogical;
        v.length = 1;
      }
      vars_[name] = v;
    }
    if (p < t.size() && t[p].text == ",") p++;
    else if (p < t.size()) {
      note(s.line, "not understood");
      return;
    }
  }
}

// "STORE 0 TO a, b" evaluates the value once and assigns it to both names. The loop looks for
// names and passes over the commas between them.
void Reader::store(const Statement& s) {
  size_t p = 1;
  Expr e = expression(s, p);
  if (!e.ok || p >= s.tokens.size() || !keyword(s.tokens[p], "TO")) {
    note(s.line, "not understood");
    return;
  }
  p++;
  while (p < s.tokens.size()) {
    if (s.tokens[p].kind == Tok::kName) assign(s.tokens[p].text, s, e, true);
    p++;
  }
}

void Reader::use(const Statement& s) {
  const std::vector<Token>& t = s.tokens;
  size_t p = 1;
  if (p >= t.size()) return;
  std::string file;
  if (t[p].text == "(") {
    Expr e = expression(s, p);
    if (!e.ok || !e.value.constant || e.value.kind != Value::kString) {
      note(s.line, "the table's name is not constant");
      return;
    }
    file = e.value.s;
  } else {
    // A name as written, up to the first blank.
    const size_t b = t[p].begin;
    size_t e = s.text.find_first_of(" \t", b);
    if (e == std::string::npos) e = s.text.size();
    // Taken from the text, since the tokens would break a path such as DATA\CUST.DBF into pieces.
    // The loop that follows moves `p` behind those pieces, so the search for ALIAS does not start
    // inside the file name.
    file = s.text.substr(b, e - b);
    while (p < t.size() && t[p].begin < e) p++;
  }
  std::string alias;
  for (; p < t.size(); p++)
    if (keyword(t[p], "ALIAS") && p + 1 < t.size() && t[p + 1].kind == Tok::kName) alias = t[p + 1].text;
  open_table(file, alias, s.line);
}

// Without an alias the file's own name serves: DATA\cust.dbf becomes CUST. The table is entered
// and made current even when its file cannot be read; it then has no fields, but names with its
// alias still count as fields.
void Reader::open_table(const std::string& file, std::string alias, int line) {
  std::string base = file.substr(file.find_last_of("\\/:") == std::string::npos ? 0 : file.find_last_of("\\/:") + 1);
  base = base.substr(0, base.find('.'));
  if (alias.empty())
    for (char c : base) alias += char(std::toupper(uint8_t(c)));
  Table table;
  table.file = file;
  std::string named = file;
  // A dot counts as the start of an extension only after the last separator. In "..\cust" the last
  // dot is at 1 and the separator at 2, so ".DBF" is added. Without a separator npos + 1 wraps to
  // 0, and a dot at any place counts.
  if (named.find('.') == std::string::npos || named.find_last_of('.') < named.find_last_of("\\/:") + 1) named += ".DBF";
  std::optional<std::vector<uint8_t>> bytes = opt_.open_table ? opt_.open_table(named) : std::nullopt;
  DbfList list;
  if (!bytes || read_dbf_header(bytes->data(), bytes->size(), list) < 0) {
    note(line, "the table " + named + " is not in the program's directory: its fields' types come from the program");
  } else {
    for (int i = 0; i < list.count; i++) {
      const DbfField& f = list.fields[i];
      table.fields[f.name] = TableField{f.type, f.length, f.decimals};
    }
  }
  tables_[alias] = table;
  current_alias_ = alias;
}

void Reader::table_rows(const Statement& s) {
  const std::vector<Token>& t = s.tokens;
  for (size_t i = 0; i + 3 < t.size(); i++) {
    // Looks for the four tokens "{", string, ",", string at each position, so rows nested in a
    // larger array are found as well. A first string that does not end in .DBF is no table.
    if (t[i].text != "{" || t[i + 1].kind != Tok::kString || t[i + 2].text != "," || t[i + 3].kind != Tok::kString) continue;
    const std::string& file = t[i + 1].text;
    if (file.size() < 4 || upper_of(file.substr(file.size() - 4)) != ".DBF" || t[i + 3].text.empty()) continue;
    // An alias already open keeps the table it has, so a repeated row does not read the file again
    // or change the current table.
    if (!tables_.count(upper_of(t[i + 3].text))) open_table(file, upper_of(t[i + 3].text), s.line);
  }
}

void Reader::define(const Statement& s) {
  const std::vector<Token>& t = s.tokens;
  if (t.size() < 3 || t[2].kind != Tok::kName) {
    note(s.line, "not understood");
    return;
  }
  // A macro with arguments is no constant.
  if (t.size() > 3 && t[3].text == "(" && t[3].begin == t[2].end) {
    note(s.line, "a #define with arguments: not used");
    return;
  }
  // The tokens are kept, not a value, so names inside are looked up when the constant is used and
  // may be defined later. An empty body is stored too, and lookup() then reports it as unknown.
  defines_[t[2].text] = std::vector<Token>(t.begin() + 3, t.end());
}

void Reader::directive(const Statement& s) {
  const std::vector<Token>& t = s.tokens;
  // No included file is read, these neither; being in the list just saves them the note. The box
  // strings of box.ch are known through box_string().
  static const char* const kKnown[] = {"box.ch", "inkey.ch", "setcurs.ch", "common.ch", "dbinfo.ch"};
  if (t.size() > 1 && keyword(t[1], "DEFINE")) {
    define(s);
  } else if (t.size() > 1 && keyword(t[1], "INCLUDE")) {
    bool known = false;
    for (const char* k : kKnown)
      if (t.size() > 2 && t[2].kind == Tok::kString && upper_of(t[2].text) == upper_of(k)) known = true;
    if (!known) note(s.line, "an included file is not read");
  } else {
    note(s.line, "a directive of the preprocessor: skipped");
  }
}

// SET COLOR TO spec: as written (W+/B,N/W), a string, or a constant expression.
void Reader::set_colour_statement(const Statement& s) {
  const std::vector<Token>& t = s.tokens;
  std::string spec = t.size() > 3 ? s.text.substr(t[3].begin) : "";
  // "W+/B" would parse as arithmetic on a variable W, so a name followed by "/", "+" or "," is
  // taken as a colour written out, and its text is used unparsed.
  const bool written = t.size() > 3 && t[3].kind == Tok::kName && t.size() > 4 && (t[4].text == "/" || t[4].text == "+" || t[4].text == ",");
  if (t.size() > 3 && (t[3].text == "(" || t[3].kind == Tok::kString || t[3].kind == Tok::kName) && !written) {
    size_t p = 3;
    const Expr e = expression(s, p);
    // A lone name is a colour unless the program has defined it, either as a constant or as a
    // variable. An empty text, from SET COLOR TO alone, goes on to set_colour(), which restores
    // the starting colours.
    if (t[3].kind == Tok::kName && t.size() == 4 && !defines_.count(t[3].text) && !vars_.count(t[3].text)) {
      spec = t[3].text;  // a colour written bare: SET COLOR TO W
    } else if (!e.ok || !e.value.constant || e.value.kind != Value::kString || p != t.size()) {
      note(s.line, "the colour is not constant");
      return;
    } else {
      spec = e.value.s;
    }
  }
  set_colour(spec, s.line);
}

// Declarations: PRIVATE, PUBLIC, LOCAL, STATIC, MEMVAR, FIELD ... IN alias.
bool Reader::declaration_statement(const Statement& s) {
  const std::vector<Token>& t = s.tokens;
  const std::string& w = t[0].text;
  // STATIC is also the start of STATIC FUNCTION, which declares no variable.
  const bool procedure = t.size() > 1 && (keyword(t[1], "PROCEDURE") || keyword(t[1], "FUNCTION"));
  if (w == "PRIVATE" || w == "PUBLIC" || w == "LOCAL" || w == "MEMVAR" || (w == "STATIC" && !procedure)) {
    table_rows(s);
    // MEMVAR tells where a name lives but creates no variable, so nothing is stored for it.
    if (w != "MEMVAR") declaration(s, 1, w == "PUBLIC");
    return true;
  }
  if (w == "FIELD" && !(t.size() > 1 && t[1].text == "->")) {
    std::string alias;
    // The alias stands at the end, after IN, so it is sought first and then given to the names
    // before it. FIELD->NAME was ruled out above, as it begins an expression.
    for (size_t i = 1; i + 1 < t.size(); i++)
      if (keyword(t[i], "IN") && t[i + 1].kind == Tok::kName) alias = t[i + 1].text;
    for (size_t i = 1; i < t.size() && !keyword(t[i], "IN"); i++)
      if (t[i].kind == Tok::kName) field_in_[t[i].text] = alias;
    return true;
  }
  return false;
}

// Statements read straight through or skipped, and what is no statement at all.
void Reader::other_statement(const Statement& s) {
  // Reached when nothing else took the statement. It puts the statement on one of two counts,
  // understood_ or strange_, and adds a note in either case. Flow words must match in full, while
  // commands may be shortened to four letters.
  const Token& first = s.tokens[0];
  static const char* const kFlow[] = {"IF", "ELSE", "ELSEIF", "ENDIF", "END", "DO", "CASE", "OTHERWISE", "ENDCASE",
                                      "WHILE", "ENDDO", "FOR", "NEXT", "LOOP", "EXIT", "BEGIN", "RECOVER", "ENDSEQUENCE",
                                      "SEQUENCE", "ENDFOR", "WITH", "SWITCH", "ENDSWITCH", "RETURN", "QUIT", "CANCEL",
                                      "ALWAYS", "BREAK"};
  for (const char* f : kFlow)
    if (first.text == f) {
      understood_++;
      note(s.line, "control flow: read straight through");
      return;
    }
  static const char* const kCommands[] = {
      "SET", "REPLACE", "APPEND", "GO", "GOTO", "SKIP", "SEEK", "LOCATE", "CONTINUE", "INDEX", "REINDEX", "CLOSE",
      "DELETE", "RECALL", "PACK", "ZAP", "WAIT", "ACCEPT", "INPUT", "KEYBOARD", "RELEASE", "RESTORE", "SAVE", "COPY",
      "REQUEST", "ANNOUNCE", "EXTERNAL", "PARAMETERS", "DECLARE", "DIMENSION", "COMMIT", "UNLOCK", "RUN", "TEXT",
      "ENDTEXT", "ERASE", "RENAME", "SUM", "AVERAGE", "COUNT", "TOTAL", "SORT", "DISPLAY", "LIST", "MENU", "CALL",
      "THREAD", "ENDCLASS", "CLASS", "METHOD", "DATA", "VAR", "CREATE", "JOIN", "UPDATE", "LABEL", "REPORT",
      "EJECT", "TYPE", "FIND", "FLUSH", "MODIFY", "BROWSE", "EDIT", "CHANGE", "INSERT", "DIR", "SCATTER", "GATHER"};
  bool command = (s.tokens.size() > 1 && s.tokens[1].text == "(") || first.text == "?" || first.text == "??";
  for (const char* c : kCommands)
    if (keyword(first, c)) command = true;
  if (command) {
    understood_++;
    note(s.line, "does not paint: skipped");
  } else {
    strange_++;
    note(s.line, "not understood");
  }
}

void Reader::statement(const Statement& s) {
  // Moved on before the early returns, so an empty or broken statement also separates blanks from
  // a field that follows later.
  previous_ = current_;
  current_ = &s;
  const std::vector<Token>& t = s.tokens;
  if (t.empty()) return;
  if (s.bad) {
    note(s.line, "not understood: a string is not closed");
    return;
  }
  const std::string& w = t[0].text;
  static const char* const kPainting[] = {"SETCOLOR", "SETMODE",      "DEVPOS",    "SETPOS",  "DEVOUT", "DISPOUT",
                                          "QQOUT",    "QOUT",         "HB_DISPOUTAT", "DISPOUTAT", "DISPBOX", "SCROLL"};
  const bool call = t.size() > 1 && t[1].text == "(";
  bool painting_call = false;
  for (const char* c : kPainting) painting_call = painting_call || (call && w == c);
  if (t[0].kind != Tok::kName && w != "#" && w != "@" && w != "?" && w != "??") {
    strange_++;
    note(s.line, "not understood");
    return;
  }
  // Counted as understood in advance; the last branch takes it back, and other_statement() then
  // counts it one way or the other. The order of the tests matters: a painting call is recognised
  // before the general forms, and assignment() comes last because it accepts almost any leading
  // name.
  understood_++;
  if (w == "#") directive(s);
  else if (w == "@") at_statement(s);
  else if (painting_call) call_statement(s, w);
  else if ((keyword(t[0], "CLEAR") || w == "CLS") && (t.size() == 1 || (t.size() == 2 && keyword(t[1], "SCREEN"))))
    clear_rect(Rect(0, 0, rows_ - 1, kDesignCols - 1), standard());
  else if (keyword(t[0], "CLEAR")) note(s.line, "does not paint: skipped");
  else if (w == "SET" && t.size() >= 3 && (keyword(t[1], "COLOR") || keyword(t[1], "COLOUR")) && keyword(t[2], "TO"))
    set_colour_statement(s);
  else if (keyword(t[0], "READ") || (w == "READMODAL" && call)) stop_ = !opt_.all;
  else if (w == "STORE") store(s);
  else if (declaration_statement(s)) return;
  else if (w == "USE") use(s);
  else if (w == "SELECT" && t.size() == 2 && t[1].kind == Tok::kName) {
    // A table not opened in the text read so far leaves the current one in force.
    if (tables_.count(t[1].text)) current_alias_ = t[1].text;
  } else if (!assignment(s)) {
    understood_--;
    other_statement(s);
  }
}

// STATIC, INIT and EXIT may stand before the word. EXIT alone, the statement that leaves a loop,
// has no second token and so is no procedure.
bool starts_procedure(const Statement& s) {
  const std::vector<Token>& t = s.tokens;
  size_t i = 0;
  if (!t.empty() && (t[0].text == "STATIC" || t[0].text == "INIT" || t[0].text == "EXIT")) i = 1;
  return i < t.size() && t[i].kind == Tok::kName && (t[i].text == "PROCEDURE" || t[i].text == "FUNCTION" ||
                                                      t[i].text == "PROC" || t[i].text == "FUNC");
}

// Reads until the first READ or, once something is painted, the next procedure; from then on the
// statements are not evaluated, and each gets a note with the reason. With `all` set neither stops
// it.
PrgRead Reader::run(const std::string& text) {
  PrgRead out;
  const std::vector<Statement> statements = prg::statements_of(text);
  const std::string after_read = "after the first READ (--all reads on)";
  const std::string after_proc = "in a later procedure (--all reads on)";
  std::string stopped;
  for (const Statement& s : statements) {
    if (!stopped.empty()) {
      notes_.push_back({s.line, stopped});
      continue;
    }
    if (starts_procedure(s)) {
      understood_++;
      // Statements before the first procedure are the program's own; the
      // next procedure is read only when nothing has been painted yet.
      if (!opt_.all && painted_ > 0) {
        stopped = after_proc;
        notes_.push_back({s.line, stopped});
        continue;
      }
      continue;
    }
    statement(s);
    // Tested after the statement, so the READ itself has been handled and the notes begin with the
    // next one.
    if (stop_) stopped = after_read;
  }
  current_ = nullptr;
  out.rows = rows_;
  // A zero byte does not occur in program text, so such input is refused as no program even if
  // some statement seemed to paint.
  const bool nul = text.find('\0') != std::string::npos;
  // Has to come before the notes are sorted and moved out, because design() may add to them.
  if (painted_ > 0 && !nul) out.design = design();
  // Notes of design() arrive out of order, as they carry the lines of earlier statements. The
  // stable sort keeps the notes of one line in the order they were made.
  std::stable_sort(notes_.begin(), notes_.end(), [](const PrgNote& a, const PrgNote& b) { return a.line < b.line; });
  out.notes = std::move(notes_);
  if (painted_ > 0 && !nul) {
    out.outcome = PrgRead::Outcome::kRead;
  } else if (nul || understood_ == 0 || strange_ > understood_) {
    out.outcome = PrgRead::Outcome::kNotAProgram;
  } else {
    out.outcome = PrgRead::Outcome::kPaintsNothing;
  }
  return out;
}

// The border style whose lines and corners the border Cells show most of;
// the one the statement drew when they are as near.
uint8_t nearest_style(const Sheet& s) {
  int best = -1;
  uint8_t style = s.drawn_style;
  const int h = s.rect.height(), w = s.rect.width();
  // The drawn style goes first, as step -1, and a later one must match more Cells to replace it,
  // so a tie goes to what the statement asked for. Entries below 0 in `drawn` are not compared,
  // which leaves out the places where that style draws nothing.
  for (int k = -1; k < 4; k++) {
    const int st = k < 0 ? s.drawn_style : k;
    const std::vector<int> drawn = codegen::drawn_box(h, w, kBorderStyles[st]);
    int same = 0;
    for (size_t i = 0; i < drawn.size(); i++)
      if (drawn[i] >= 0 && drawn[i] == (s.cells[i] & 0xFF)) same++;
    if (same > best) {
      best = same;
      style = uint8_t(st);
    }
  }
  return style;
}

// Whether box `b` holds field `f` as this program's boxes hold their fields:
// strictly inside, edges included for a Blank box.
bool holds(const Sheet& b, const Sheet& f) {
  Rect r = b.rect;
  // A border takes one Cell on each side, so a field has to lie within the rest. With a Blank
  // style the whole rectangle is usable.
  if (b.style != kStyleBlank) r = r.inset(1);
  return r.holds(f.rect);
}

InfoDesign Reader::design() {
  // Works on a copy, so the styles changed below do not touch the painted Sheets.
  std::vector<Sheet> sheets = sheets_;
  for (Sheet& s : sheets)
    if (s.field < 0 && s.bordered) s.style = nearest_style(s);
  // Each field belongs to the innermost box under it, and stands just above
  // that box with its other fields, in reading order.
  std::vector<int> owner(sheets.size(), 0);
  for (size_t i = 1; i < sheets.size(); i++) {
    if (sheets[i].field < 0) continue;
    // Goes down from the Sheet just below the field, so the first box that holds it is the topmost
    // one. Boxes painted after the field are not asked, as they lie over it.
    for (size_t j = i; j-- > 1;)
      if (sheets[j].field < 0 && holds(sheets[j], sheets[i])) {
        owner[i] = int(j);
        break;
      }
  }
  std::vector<size_t> order;
  // Appends the fields of one box to `order`, by row and then by column. It is called right after
  // the box itself is appended, so a box's fields follow it directly, whatever was painted between
  // them.
  auto place_fields_of = [&](size_t box) {
    std::vector<size_t> mine;
    for (size_t i = 1; i < sheets.size(); i++)
      if (sheets[i].field >= 0 && owner[i] == int(box)) mine.push_back(i);
    std::stable_sort(mine.begin(), mine.end(), [&](size_t a, size_t b) {
      const Rect &ra = sheets[a].rect, &rb = sheets[b].rect;
      return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    order.insert(order.end(), mine.begin(), mine.end());
  };
  order.push_back(0);
  place_fields_of(0);
  for (size_t i = 1; i < sheets.size(); i++)
    if (sheets[i].field < 0) {
      order.push_back(i);
      place_fields_of(i);
    }
  // The reverse of `order`: from a Sheet's old place to its place among the Layers. It is complete
  // before it is used for the overlaps and for the owners.
  std::vector<int> index_of(sheets.size(), 0);
  for (size_t k = 0; k < order.size(); k++) index_of[order[k]] = int(k);
  // A field painted over a box that does not hold it (on its border, or
  // reaching past it) stands with the box below: the box now covers it.
  for (size_t i = 1; i < sheets.size(); i++) {
    if (sheets[i].field < 0) continue;
    for (size_t j = 1; j < i; j++) {
      const Rect &a = sheets[i].rect, &b = sheets[j].rect;
      const bool overlap = a.top <= b.bottom && b.top <= a.bottom && a.left <= b.right && b.left <= a.right;
      // The box was painted before the field but now comes after it. One such box is enough for a
      // note, so the search stops there.
      if (overlap && index_of[j] > index_of[i]) {
        note(sheets[i].line, "the field lies on the box of line " + std::to_string(sheets[j].line) +
                                 " that does not hold it: the box covers it");
        break;
      }
    }
  }
  InfoDesign d;
  for (size_t k = 0; k < order.size(); k++) {
    const Sheet& s = sheets[order[k]];
    Layer l;
    l.rect = s.rect;
    l.style = s.field >= 0 ? kStyleBlank : s.style;
    l.inside_colour = s.inside;
    l.frame_colour = s.field >= 0 ? s.inside : s.frame;
    l.saved_row = s.rect.top;
    l.saved_col = s.rect.left;
    // The Cells of the Layers lie one after another in a single vector, so each Layer keeps the
    // index where its own begin; it must be taken before they are appended.
    l.cells = int32_t(d.cells.size());
    d.cells.insert(d.cells.end(), s.cells.begin(), s.cells.end());
    if (s.field >= 0) {
      InfoField f = fields_[size_t(s.field)];
      // The owner is a Layer index in the finished design, so the Sheet index found above has to
      // go through index_of. The field's own index is taken before the push for the same reason as
      // the Cells'.
      f.owner = int16_t(index_of[size_t(owner[order[k]])]);
      l.field = int16_t(d.fields.size());
      d.fields.push_back(f);
    }
    d.layers.push_back(l);
  }
  return d;
}

}  // namespace

// A new Reader for each call, so nothing carries over from one program to the next. The text is
// built with its size, which keeps zero bytes in it for run() to find.
PrgRead read_prg(const uint8_t* data, size_t size, const PrgOptions& options) {
  return Reader(options).run(std::string(reinterpret_cast<const char*>(data), size));
}

// One line of text for each note, in the order run() left them, which is by line number; without
// notes the result is empty.
std::string prg_report(const PrgRead& read) {
  std::string out;
  for (const PrgNote& n : read.notes) out += "line " + std::to_string(n.line) + ": " + n.why + "\n";
  return out;
}

// Gives an empty text when the program was read, so a caller can print the result without asking
// for the outcome first.
const char* prg_refusal(const PrgRead& read) {
  switch (read.outcome) {
    case PrgRead::Outcome::kNotAProgram: return "not an xBase program";
    case PrgRead::Outcome::kPaintsNothing: return "the program paints nothing";
    default: return "";
  }
}
