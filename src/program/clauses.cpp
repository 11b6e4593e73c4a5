// Finding the names in a clause: a small scanner of xBase expressions that
// knows where strings and operators are, enough to tell a name from text.
#include "program/clauses.h"

#include <cctype>

namespace codegen {
namespace {

bool name_start(char c) { return std::isalpha(uint8_t(c)) || c == '_'; }
bool name_char(char c) { return std::isalnum(uint8_t(c)) || c == '_'; }

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

struct Scanner {
  const std::string& s;
  const ClauseNames& names;
  std::string out;
  size_t i = 0;
  // Whether the text before `i` ends in a value (a name, a number, a closing
  // bracket): a '[' there is a subscript, elsewhere it opens a string.
  bool after_value = false;
  // The last character before `i` that was not a blank, and whether it ended
  // an alias arrow (ALIAS->NAME written with the alias in brackets).
  char last = 0;
  bool arrow = false;

  size_t skip_blanks(size_t at) const {
    while (at < s.size() && s[at] == ' ') at++;
    return at;
  }
  size_t name_end(size_t at) const {
    while (at < s.size() && name_char(s[at])) at++;
    return at;
  }
  void copy_to(size_t end) {
    for (; i < end && i < s.size(); i++) {
      out += s[i];
      if (s[i] != ' ') last = s[i];
    }
  }
  void string_literal(char close) {
    const size_t end = s.find(close, i + 1);
    copy_to(end == std::string::npos ? s.size() : end + 1);
    after_value = true;
  }
  // .AND. .OR. .NOT. .T. .F. .Y. .N.: none of them holds a name.
  bool logical() {
    const size_t end = name_end(i + 1);
    if (end == i + 1 || end >= s.size() || s[end] != '.') return false;
    const std::string word = upper(s.substr(i + 1, end - i - 1));
    if (word != "AND" && word != "OR" && word != "NOT" && word != "T" && word != "F" && word != "Y" && word != "N")
      return false;
    copy_to(end + 1);
    after_value = word == "T" || word == "F" || word == "Y" || word == "N";
    return true;
  }
  void name() {
    const size_t end = name_end(i);
    const std::string word = s.substr(i, end - i);
    // After an alias arrow, a method colon or a macro the word is not a name of its own.
    const bool qualified = arrow || last == '&' || last == ':';
    const size_t next = skip_blanks(end);
    if (qualified || (next < s.size() && s[next] == '(')) {
      copy_to(end);
      after_value = true;
      return;
    }
    if (next + 2 < s.size() && s.compare(next, 2, "->") == 0) {
      const size_t field = skip_blanks(next + 2);
      const size_t field_end = name_end(field);
      if (field_end > field && name_start(s[field]) && (skip_blanks(field_end) >= s.size() || s[skip_blanks(field_end)] != '(')) {
        std::string alias = upper(word);
        if (alias == "_FIELD") alias = "FIELD";
        if (const auto to = names(alias, upper(s.substr(field, field_end - field)))) {
          out += *to;
          last = 'x';
          i = field_end;
          after_value = true;
          return;
        }
      }
      copy_to(end);
      after_value = true;
      return;
    }
    if (const auto to = names("", upper(word))) {
      out += *to;
      last = 'x';
      i = end;
    } else {
      copy_to(end);
    }
    after_value = true;
  }
  void run() {
    while (i < s.size()) {
      const char c = s[i];
      if (c == '"' || c == '\'') string_literal(c);
      else if (c == '[' && !after_value) string_literal(']');
      else if (c == '.' && logical()) continue;
      else if (name_start(c)) name();
      else if (std::isdigit(uint8_t(c))) {
        size_t end = i;
        while (end < s.size() && (name_char(s[end]) || s[end] == '.')) end++;
        copy_to(end);
        after_value = true;
      } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '>') {
        copy_to(i + 2);
        arrow = true;
        after_value = false;
        continue;
      } else {
        copy_to(i + 1);
        if (c != ' ') after_value = c == ')' || c == ']' || c == '}';
      }
      if (c != ' ') arrow = false;
    }
  }
};

}  // namespace

std::string rewrite_clause(const std::string& clause, const ClauseNames& names) {
  Scanner sc{clause, names, {}};
  sc.run();
  return sc.out;
}

}  // namespace codegen
