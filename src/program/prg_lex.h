// The PRG reader's view of the text: logical lines (continuations joined,
// comments gone, statements split at a ";" inside a line) and their tokens.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace prg {

enum class Tok { kEnd, kNumber, kString, kName, kOp };

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;  // a name in capitals, a string's value, an operator (".AND." and so on in capitals)
  size_t begin = 0, end = 0;  // where it stands in its statement's text
  bool bracket = false;       // a string written between [ and ]
};

struct Statement {
  int line = 0;       // the physical line it starts on
  std::string text;   // without comments, continuation lines joined by a blank
  std::vector<Token> tokens;
  bool bad = false;   // a string or comment left open
};

// The statements of a file, in order. `too_long` is set when the file holds a
// line so long (or so many) that reading stopped.
std::vector<Statement> statements_of(const std::string& file);

}  // namespace prg
