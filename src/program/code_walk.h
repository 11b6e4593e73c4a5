// What both program styles share: the walk of the layer table from the
// background up, the text runs of each Layer's rows with their colour
// changes, and the statements that put right the border Cells a border
// statement does not draw as the design shows them. A style supplies the
// wording of its statements and which characters it escapes.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "files/info.h"
#include "program/program.h"

namespace codegen {

std::string field_name(const InfoField& f);
std::string trimmed(const std::string& s);
// A field's name as a program writes it: an identifier of letters, digits
// and underscores in upper case (a dBASE 7 name's blanks and punctuation
// become underscores, a leading digit gets one before it); `fallback` when
// nothing is left. No character of the name can end a statement.
std::string program_name(const std::string& name, const std::string& fallback);
bool has_text(const std::optional<std::string>& s);
// An expression as typed, on one line whatever it holds: a control character
// would end the statement, so it becomes a blank.
std::string one_line(const std::string& s);
// An attribute as SET COLOR names it ("W+/B", "GR+/R*"). Black is N with
// `black_named`, else left out, but for a blinking black background: "/*"
// would open a comment in Clipper's and Harbour's compilers, which then skip
// the rest of the program.
std::string colour_letters(uint8_t attr, bool black_named);

class Walk {
  static constexpr size_t kLineBuffer = 256;

 public:
  Walk(const InfoDesign& d, const Cell* screen, int screen_rows) : d_(d), screen_(screen), screen_rows_(screen_rows) {}
  virtual ~Walk() = default;

 protected:
  template <typename... Args>
  void put(const char* format, Args... args) {
    char line[kLineBuffer];
    const int n = std::snprintf(line, sizeof line, format, args...);
    if (n <= 0) return;
    if (size_t(n) < sizeof line) {
      out_.append(line, size_t(n));
      return;
    }
    std::string s(size_t(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), format, args...);
    s.pop_back();
    out_ += s;
  }
  // "@row,col SAY " (or as the style writes it) then the quoted text: the
  // text is appended as it is, the numbers written without a format.
  void say_line(const char* at, int row, const char* comma, int col, const char* say, const std::string& quoted,
                const char* end);

  // The style's wording.
  virtual void colour_statement(uint8_t attr) = 0;
  virtual void say_statement(int row, int col, const std::string& quoted) = 0;
  // Whether the character is written as an escape: `next` is the character
  // after it in the same string, or 0 at its end.
  virtual bool escaped(uint8_t ch, uint8_t next) const = 0;
  virtual std::string escape(uint8_t ch) const = 0;
  // The most characters a quoted run may take (0: no limit).
  virtual size_t run_limit() const { return 0; }
  // What the style's border statement of a box draws: the character of each
  // Cell of the rectangle, row by row, -1 where it draws nothing.
  virtual std::vector<int> drawn_border(const Layer& l) const = 0;

  // Walks the Layers: `field` for fields, `box` for the background and boxes.
  void walk();
  virtual void field(const InfoField& f) = 0;
  virtual void box(const Layer& l, bool background) = 0;

  void say_colour(uint8_t attr, bool always = false);
  Cell cell(const Layer& l, int r, int c) const;
  // Text runs of the rows of a Layer's inside (Layer-relative rows and columns).
  void inside_runs(const Layer& l);
  // SAY statements for each border Cell that differs from what was drawn.
  void border_fixes(const Layer& l);

  const InfoDesign& d_;
  const Cell* screen_;
  int screen_rows_;
  std::string out_;
  std::optional<uint8_t> say_, get_;  // the last say and get colours written; unset at the start
  bool any_field_ = false, any_get_ = false;

 private:
  void text_row(const Layer& l, int r, int first, int last);
  size_t growth(uint8_t ch) const;
  bool fits(uint8_t ch) const;  // with the closing quote, within the run limit
  void append(uint8_t ch);
  void end_run();
  void start_run(int start);
  size_t piece_size(uint8_t ch, uint8_t next) const;
  std::string quoted() const;
  void say_cells(int row, int col, const std::vector<Cell>& cells);

  std::string run_;  // the characters of the run under construction, as they are
  size_t run_size_ = 0;  // what the run takes written out, its opening quote included
  int row_ = 0, left_ = 0, start_ = 0;
  bool coloured_ = false;
};

// The border characters a statement draws over a rectangle of `height` by
// `width` Cells with the given border-style table row (corners, lines): a
// line of one row or one column draws the line's character throughout.
std::vector<int> drawn_box(int height, int width, const uint8_t* chars);

}  // namespace codegen
