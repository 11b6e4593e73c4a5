// The PRG reader's expressions: parsed over a statement's tokens, evaluated
// when they are constant (literals, arithmetic, a few functions of strings,
// #define constants and variables assigned a constant earlier).
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "program/prg_lex.h"

namespace prg {

struct Value {
  enum Kind { kUnknown, kString, kNumber, kLogical, kDate };
  Kind kind = kUnknown;  // a value not known may still have a known type
  bool constant = false;
  std::string s;
  double n = 0;
  int decimals = 0;  // of a number, as written
  bool b = false;
  std::string why;   // not constant: why
};

// What an expression is besides its value: where it stands, and whether it
// is a lone variable (NAME, ALIAS->NAME).
struct Expr {
  Value value;
  size_t first = 0, last = 0;  // tokens [first, last)
  bool bare = false;
  std::string alias, name;     // of a lone variable (alias empty when none was written)
  bool ok = false;             // it parsed
};

class Evaluator {
 public:
  // The value of a name: a #define or a variable (nullopt: not known).
  using Lookup = std::function<std::optional<Value>(const std::string& name, int depth)>;
  Evaluator(const std::vector<Token>& tokens, Lookup lookup, int rows, int depth = 0)
      : t_(tokens), lookup_(std::move(lookup)), rows_(rows), depth_(depth) {}

  // Parses an expression from `pos`, leaving `pos` after it.
  Expr parse(size_t& pos);

 private:
  Value expr(size_t& p, int d);
  Value or_(size_t& p, int d);
  Value and_(size_t& p, int d);
  Value not_(size_t& p, int d);
  Value compare(size_t& p, int d);
  Value sum(size_t& p, int d);
  Value product(size_t& p, int d);
  Value unary(size_t& p, int d);
  Value postfix(size_t& p, int d);
  Value primary(size_t& p, int d);
  Value call(const std::string& name, std::vector<Value>& args);
  std::vector<Value> arguments(size_t& p, int d);
  bool op(size_t p, const char* s) const;
  bool fail(const std::string& why);

  const std::vector<Token>& t_;
  Lookup lookup_;
  int rows_;
  int depth_;
  bool failed_ = false;
};

Value unknown(const std::string& why, Value::Kind kind = Value::kUnknown);
// A value as @ SAY shows it.
std::string shown(const Value& v);
// A value shown through a picture (function and template).
std::string transformed(const Value& v, const std::string& picture);

}  // namespace prg
