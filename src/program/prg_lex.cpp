// Logical lines and tokens of a PRG file.
#include "program/prg_lex.h"

#include <cctype>

namespace prg {
namespace {

// Turns the raw text of a program into statements with tokens. statements_of() cuts the file into
// physical lines, and a Stripper that lives for the whole file removes comments, so a block
// comment may span lines. Lines ending in ";" are joined, split() cuts the joined text at each ";"
// outside a string, and tokenize() runs last over the finished statements. Names come out in
// capitals while strings keep their case. Whether "[" opens a string is decided on text by
// bracket_string() and on tokens inside tokenize(), both through takes_value(), so a new keyword
// belongs in that one list.
bool name_start(char c) { return std::isalpha(uint8_t(c)) || c == '_'; }
bool name_char(char c) { return std::isalnum(uint8_t(c)) || c == '_'; }

// After these keywords "[" opens a string: SAY [text], PICTURE [@!].
const char* const kTakesValue[] = {"SAY", "PICT", "PICTURE", "COLOR", "COLOUR", "VALID", "RANGE", "WHEN",
                                   "TO", "BOX", "STORE", "RETURN", "CASE", "IF", "WHILE"};
bool takes_value(const std::string& upper_word) {
  for (const char* k : kTakesValue)
    if (upper_word == k) return true;
  return false;
}

// Whether a "[" at `i` opens a string: not after a name (but a keyword), a
// value or a closing bracket.
bool bracket_string(const std::string& s, size_t i) {
  // Looks back over blanks to the last character before the bracket. In "SAY [text]" the word
  // found is SAY, a keyword, so a string opens; in "a[1]" the word is A, so the bracket is an
  // index. At the start of the text it opens a string.
  size_t j = i;
  while (j > 0 && (s[j - 1] == ' ' || s[j - 1] == '\t')) j--;
  if (j == 0) return true;
  const char p = s[j - 1];
  if (name_char(p)) {
    size_t b = j;
    while (b > 0 && name_char(s[b - 1])) b--;
    std::string w;
    for (size_t k = b; k < j; k++) w += char(std::toupper(uint8_t(s[k])));
    return takes_value(w);
  }
  return !(p == ')' || p == ']' || p == '}' || p == '"' || p == '\'');
}

struct Stripper {
  bool in_block = false;  // inside /* */ across lines

  // The line without its comments; `open` is set for a string left open.
  std::string strip(const std::string& line, bool first_of_statement, bool& open) {
    std::string out;
    size_t i = 0;
    if (!in_block && first_of_statement) {
      size_t b = line.find_first_not_of(" \t");
      // A leading "*" or the word NOTE makes the whole line a comment, but not on a continuation
      // line, where "*" may be a multiplication carried over from the line before. The test on the
      // whole word keeps a name such as NOTES out of it.
      if (b != std::string::npos && line[b] == '*') return "";
      if (b != std::string::npos && line.size() - b >= 4) {
        std::string w;
        for (size_t k = b; k < line.size() && name_char(line[k]); k++) w += char(std::toupper(uint8_t(line[k])));
        if (w == "NOTE") return "";
      }
    }
    while (i < line.size()) {
      const char c = line[i];
      if (in_block) {
        if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') {
          in_block = false;
          i += 2;
          out += ' ';
        } else {
          i++;
        }
        continue;
      }
      // The bracket test looks at `out`, not at `line`, so a comment already removed before the
      // "[" does not count as what precedes it.
      if (c == '"' || c == '\'' || (c == '[' && bracket_string(out, out.size()))) {
        const char close = c == '[' ? ']' : c;
        const size_t e = line.find(close, i + 1);
        if (e == std::string::npos) {
          open = true;
          out += line.substr(i);
          return out;
        }
        out += line.substr(i, e - i + 1);
        i = e + 1;
        continue;
      }
      if (c == '&' && i + 1 < line.size() && line[i + 1] == '&') return out;
      if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') return out;
      if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
        in_block = true;
        i += 2;
        continue;
      }
      out += c;
      i++;
    }
    return out;
  }
};

// The statements of one logical line, split at a ";" outside strings.
void split(const std::string& text, int line, bool bad, std::vector<Statement>& out) {
  size_t from = 0;
  char quote = 0;
  for (size_t i = 0; i <= text.size(); i++) {
    // The loop runs one step past the end with a ";" of its own, so the last piece is stored by
    // the same code as the others, even when a quote is still open there. Pieces of blanks alone
    // are dropped.
    const char c = i < text.size() ? text[i] : ';';
    if (quote) {
      if (c == quote) quote = 0;
      if (i < text.size()) continue;
    } else if (c == '"' || c == '\'') {
      quote = c;
      continue;
    } else if (c == '[' && bracket_string(text, i)) {
      quote = ']';
      continue;
    }
    if (c != ';') continue;
    Statement s;
    s.line = line;
    s.text = text.substr(from, i - from);
    s.bad = bad;
    if (s.text.find_first_not_of(" \t") != std::string::npos) out.push_back(std::move(s));
    from = i + 1;
  }
}

void tokenize(Statement& st) {
  const std::string& s = st.text;
  size_t i = 0;
  auto previous_is_value = [&] {
    if (st.tokens.empty()) return false;
    const Token& t = st.tokens.back();
    if (t.kind == Tok::kName && takes_value(t.text)) return false;
    return t.kind == Tok::kName || t.kind == Tok::kNumber || t.kind == Tok::kString ||
           (t.kind == Tok::kOp && (t.text == ")" || t.text == "]" || t.text == "}"));
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
      i++;
      continue;
    }
    Token t;
    t.begin = i;
    if (std::isdigit(uint8_t(c)) || (c == '.' && i + 1 < s.size() && std::isdigit(uint8_t(s[i + 1])))) {
      size_t j = i;
      while (j < s.size() && std::isdigit(uint8_t(s[j]))) j++;
      // A dot joins the number when a digit follows, and also when no letter does: "3.5" and "3."
      // are one token each. In "1.AND." the letter after the dot leaves the number as "1", so that
      // ".AND." can be read as an operator next.
      if (j < s.size() && s[j] == '.' && j + 1 < s.size() && std::isdigit(uint8_t(s[j + 1]))) {
        j++;
        while (j < s.size() && std::isdigit(uint8_t(s[j]))) j++;
      } else if (j < s.size() && s[j] == '.' && !(j + 1 < s.size() && std::isalpha(uint8_t(s[j + 1])))) {
        j++;
      }
      t.kind = Tok::kNumber;
      t.text = s.substr(i, j - i);
      i = j;
    } else if (name_start(c)) {
      size_t j = i;
      while (j < s.size() && name_char(s[j])) j++;
      t.kind = Tok::kName;
      for (size_t k = i; k < j; k++) t.text += char(std::toupper(uint8_t(s[k])));
      i = j;
    } else if (c == '"' || c == '\'' || (c == '[' && !previous_is_value())) {
      const char close = c == '[' ? ']' : c;
      const size_t e = s.find(close, i + 1);
      t.kind = Tok::kString;
      t.bracket = c == '[';
      if (e == std::string::npos) {
        st.bad = true;
        t.text = s.substr(i + 1);
        i = s.size();
      } else {
        t.text = s.substr(i + 1, e - i - 1);
        i = e + 1;
      }
    } else if (c == '.' && i + 2 < s.size() && std::isalpha(uint8_t(s[i + 1]))) {
      size_t j = i + 1;
      while (j < s.size() && std::isalpha(uint8_t(s[j]))) j++;
      std::string w;
      for (size_t k = i; k <= j && k < s.size(); k++) w += char(std::toupper(uint8_t(s[k])));
      if (j < s.size() && s[j] == '.' &&
          (w == ".T." || w == ".F." || w == ".Y." || w == ".N." || w == ".AND." || w == ".OR." || w == ".NOT.")) {
        t.kind = Tok::kOp;
        t.text = w;
        i = j + 1;
      } else {
        t.kind = Tok::kOp;
        t.text = ".";
        i++;
      }
    } else {
      // Pairs are tried before the single character is accepted, so ":=" or "->" is one token. The
      // parser's callers compare against these texts.
      static const char* const kTwo[] = {":=", "==", "!=", "<>", "<=", ">=", "->", "+=", "-=", "*=", "/=", "++", "--", "**", "::"};
      t.kind = Tok::kOp;
      t.text = std::string(1, c);
      for (const char* two : kTwo)
        if (s.compare(i, 2, two) == 0) {
          t.text = two;
          break;
        }
      i += t.text.size();
    }
    t.end = i;
    st.tokens.push_back(std::move(t));
  }
}

}  // namespace

std::vector<Statement> statements_of(const std::string& file) {
  std::vector<Statement> out;
  Stripper strip;
  std::string logical;
  int start_line = 0;
  bool bad = false, continuing = false;
  int line_no = 0;
  size_t i = 0;
  while (i < file.size()) {
    size_t e = i;
    while (e < file.size() && file[e] != '\n' && file[e] != '\r') e++;
    const std::string line = file.substr(i, e - i);
    i = e;
    if (i < file.size() && file[i] == '\r') {
      i++;
      if (i < file.size() && file[i] == '\n') i++;
    } else if (i < file.size()) {
      i++;
    }
    line_no++;
    bool open = false;
    std::string text = strip.strip(line, !continuing, open);
    if (!continuing) {
      start_line = line_no;
      logical.clear();
      bad = false;
    }
    bad = bad || open;
    const size_t last = text.find_last_not_of(" \t");
    // A line continues when its last character other than a blank is ";", which is then replaced
    // by a blank. A line with an open string does not continue, so the damage ends with that line.
    // A blank or wholly commented line ends a continuation too, since nothing is left of it to
    // carry a ";".
    continuing = !open && last != std::string::npos && text[last] == ';';
    if (continuing) {
      logical += text.substr(0, last);
      logical += ' ';
      continue;
    }
    logical += text;
    split(logical, start_line, bad, out);
  }
  // The file may end right after a continued line; what was gathered so far still becomes
  // statements.
  if (continuing) split(logical, start_line, bad, out);
  for (Statement& s : out) tokenize(s);
  return out;
}

}  // namespace prg
