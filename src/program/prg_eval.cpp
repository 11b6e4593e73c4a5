// Constant expressions of a PRG file.
#include "program/prg_eval.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace prg {
namespace {
constexpr int kMaxDepth = 48;          // nesting of parentheses, calls and #defines
constexpr size_t kMaxString = 4096;    // longer constants are cut: a screen holds 4000 Cells

// Cuts before storing, so concatenation, padding and REPLICATE all end within kMaxString without
// checks of their own.
Value string_value(std::string s) {
  Value v;
  v.kind = Value::kString;
  v.constant = true;
  if (s.size() > kMaxString) s.resize(kMaxString);
  v.s = std::move(s);
  return v;
}
// Infinity and NaN, for example from an overflowing power, become a non-constant number with n set
// to 0 and a reason, so they never enter later arithmetic as a constant. The kind stays kNumber
// either way.
Value number_value(double n, int decimals = 0) {
  Value v;
  v.kind = Value::kNumber;
  v.constant = std::isfinite(n);
  v.n = v.constant ? n : 0;
  v.decimals = std::clamp(decimals, 0, 20);
  if (!v.constant) v.why = "not a finite number";
  return v;
}
Value logical_value(bool b) {
  Value v;
  v.kind = Value::kLogical;
  v.constant = true;
  v.b = b;
  return v;
}

// A count argument of a string function, within the longest constant.
size_t count_of(const Value& v) {
  // The negated test also turns NaN into 0, along with zero and negative counts. The cap has to
  // come before the cast, because converting a double too large for size_t is undefined.
  if (v.kind != Value::kNumber || !(v.n > 0)) return 0;
  return v.n >= double(kMaxString) ? kMaxString : size_t(v.n);
}
}  // namespace

// The reason is meant to travel outward: sum(), product() and call() hand on the why of an operand
// or argument. A known kind is worth passing even without a value, since sum() keeps it when both
// operands agree.
Value unknown(const std::string& why, Value::Kind kind) {
  Value v;
  v.kind = kind;
  v.why = why;
  return v;
}

std::string shown(const Value& v) {
  char buf[64];
  switch (v.kind) {
    case Value::kString: return v.s;
    case Value::kLogical: return v.b ? "T" : "F";
    case Value::kNumber:
      // Decimals are limited to 9 here although a Value may carry up to 20. With no decimals the
      // number is truncated rather than rounded, so 2.7 held with 0 decimals shows as 2,
      // right-aligned in ten columns.
      if (v.decimals > 0) std::snprintf(buf, sizeof buf, "%10.*f", std::min(v.decimals, 9), v.n);
      else std::snprintf(buf, sizeof buf, "%10.0f", std::fabs(v.n) < 1e15 ? std::trunc(v.n) : 0.0);
      return buf;
    case Value::kDate: return "  /  /  ";
    default: return "";
  }
}

// Splits a picture such as "@! XXX" at the first blank into the function "!" and the template
// "XXX". A picture with only a function leaves the template empty, and the value then takes its
// default form from shown().
std::string transformed(const Value& v, const std::string& picture) {
  std::string function, tmpl = picture;
  if (!picture.empty() && picture[0] == '@') {
    const size_t sp = picture.find(' ');
    function = picture.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
    tmpl = sp == std::string::npos ? "" : picture.substr(sp + 1);
  }
  const bool upper = function.find('!') != std::string::npos;
  std::string out;
  if (v.kind == Value::kNumber && !tmpl.empty()) {
    const size_t dot = tmpl.find('.');
    // For "999.99" the size is 6 and the dot is at 3, so 6 - 3 - 1 = 2 decimals in a width of 6,
    // and 3.14159 becomes "  3.14".
    const int decimals = dot == std::string::npos ? 0 : int(tmpl.size() - dot - 1);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", int(std::min<size_t>(tmpl.size(), 40)), std::min(decimals, 9),
                  std::fabs(v.n) < 1e15 ? v.n : 0.0);
    out = buf;
    // A number wider than its template is replaced by asterisks, so the output keeps the
    // template's width: 1234 in "999" gives "***".
    if (out.size() > tmpl.size()) out = std::string(tmpl.size(), '*');
  } else if (!tmpl.empty()) {
    const std::string s = shown(v);
    size_t k = 0;
    for (char t : tmpl) {
      // Characters outside this set are copied literally and use up nothing from the value, so
      // "(999) 999" over "123456" gives "(123) 456". Once the value runs out, blanks fill the
      // remaining places, and a value longer than the template is cut.
      if (std::strchr("AXN9#!LY", std::toupper(uint8_t(t))) == nullptr) {
        out += t;
        continue;
      }
      char ch = k < s.size() ? s[k] : ' ';
      k++;
      if (t == '!') ch = char(std::toupper(uint8_t(ch)));
      out += ch;
    }
  } else {
    out = shown(v);
  }
  if (upper)
    for (char& c : out) c = char(std::toupper(uint8_t(c)));
  return out;
}

// Answers false past the last token, which lets every parsing method peek ahead without a bounds
// check.
bool Evaluator::op(size_t p, const char* s) const { return p < t_.size() && t_[p].kind == Tok::kOp && t_[p].text == s; }

// Only records the failure; the message is dropped. Parsing carries on after it, so callers must
// still return some Value, and parse() reads the flag at the end.
bool Evaluator::fail(const std::string&) {
  failed_ = true;
  return false;
}

// Evaluates one expression starting at pos and leaves pos on the first token that does not belong
// to it, which is also e.last. The failure flag is cleared on each call, and ok needs both no
// failure and at least one token consumed.
Expr Evaluator::parse(size_t& pos) {
  Expr e;
  e.first = pos;
  failed_ = false;
  if (pos >= t_.size()) return e;
  // A lone variable: NAME or ALIAS->NAME, and nothing after it.
  size_t p = pos;
  if (t_[p].kind == Tok::kName) {
    std::string alias, name = t_[p].text;
    size_t q = p + 1;
    if (op(q, "->") && q + 1 < t_.size() && t_[q + 1].kind == Tok::kName) {
      alias = name;
      name = t_[q + 1].text;
      q += 2;
    }
    // The name counts as bare only if the input ends, or another name, a comma or a closing
    // parenthesis follows. X, qualifies, while X + 1 does not. This only looks ahead: expr() reads
    // the same tokens again from pos.
    const bool ends = q >= t_.size() || (t_[q].kind == Tok::kName) || op(q, ",") || op(q, ")");
    if (ends && !op(p + 1, "(")) {
      e.bare = true;
      e.alias = alias;
      e.name = name;
    }
  }
  e.value = expr(pos, depth_);
  e.last = pos;
  e.ok = !failed_ && pos > e.first;
  return e;
}

// Top of the descent, from loosest to tightest binding: or_, and_, not_, compare, sum, product,
// unary, postfix, primary. Parentheses, arguments and subscripts come back here, so adding 1 to d
// on each entry bounds the recursion.
Value Evaluator::expr(size_t& p, int d) {
  if (d > kMaxDepth) {
    fail("too deep");
    return unknown("nested too deeply");
  }
  return or_(p, d + 1);
}

Value Evaluator::or_(size_t& p, int d) {
  Value v = and_(p, d);
  while (op(p, ".OR.")) {
    p++;
    // The right side is parsed even when the left already settles the result, because p must move
    // past it. Both sides have to be constant: .T. .OR. X stays unknown if X is, though its kind
    // remains logical.
    Value w = and_(p, d);
    if (v.constant && w.constant && v.kind == Value::kLogical && w.kind == Value::kLogical) v = logical_value(v.b || w.b);
    else v = unknown("a logical expression", Value::kLogical);
  }
  return v;
}

Value Evaluator::and_(size_t& p, int d) {
  Value v = not_(p, d);
  while (op(p, ".AND.")) {
    p++;
    Value w = not_(p, d);
    if (v.constant && w.constant && v.kind == Value::kLogical && w.kind == Value::kLogical) v = logical_value(v.b && w.b);
    else v = unknown("a logical expression", Value::kLogical);
  }
  return v;
}

Value Evaluator::not_(size_t& p, int d) {
  if (op(p, ".NOT.") || op(p, "!")) {
    p++;
    // A run of .NOT. recurses here without passing through expr(), so it needs its own depth
    // check.
    if (d > kMaxDepth) {
      fail("too deep");
      return unknown("nested too deeply");
    }
    Value v = not_(p, d + 1);
    if (v.constant && v.kind == Value::kLogical) return logical_value(!v.b);
    return unknown("a logical expression", Value::kLogical);
  }
  return compare(p, d);
}

// Comparisons are never computed, even between two constants. The operands are parsed only to move
// p past them, and the result is a logical of unknown value.
Value Evaluator::compare(size_t& p, int d) {
  Value v = sum(p, d);
  static const char* const kOps[] = {"=", "==", "!=", "<>", "#", "<", ">", "<=", ">=", "$"};
  for (;;) {
    bool any = false;
    for (const char* o : kOps)
      if (op(p, o)) any = true;
    if (!any) return v;
    p++;
    sum(p, d);
    v = unknown("a comparison", Value::kLogical);
  }
}

Value Evaluator::sum(size_t& p, int d) {
  Value v = product(p, d);
  while (op(p, "+") || op(p, "-")) {
    const bool plus = t_[p].text == "+";
    p++;
    Value w = product(p, d);
    if (!v.constant || !w.constant) {
      // The kind survives when both operands share it, so a string plus an unknown string is still
      // known to be a string. The reason comes from the first operand that is not constant.
      const Value::Kind k = v.kind == w.kind ? v.kind : Value::kUnknown;
      v = unknown(!v.constant ? v.why : w.why, k);
    } else if (v.kind == Value::kString && w.kind == Value::kString) {
      std::string s = v.s;
      if (plus) s += w.s;
      else {  // a - b: a's trailing blanks go after b
        // "AB  " - "C" gives "ABC  ": the two trailing blanks move behind C, so the length stays
        // the sum of both. An operand of blanks only moves behind entirely.
        const size_t e = s.find_last_not_of(' ');
        const std::string blanks = e == std::string::npos ? s : s.substr(e + 1);
        s = (e == std::string::npos ? "" : s.substr(0, e + 1)) + w.s + blanks;
      }
      v = string_value(std::move(s));
    } else if (v.kind == Value::kNumber && w.kind == Value::kNumber) {
      v = number_value(plus ? v.n + w.n : v.n - w.n, std::max(v.decimals, w.decimals));
    } else {
      v = unknown("operands of different types");
    }
  }
  return v;
}

Value Evaluator::product(size_t& p, int d) {
  Value v = unary(p, d);
  while (op(p, "*") || op(p, "/") || op(p, "%") || op(p, "**") || op(p, "^")) {
    const std::string o = t_[p].text;
    p++;
    Value w = unary(p, d);
    if (v.constant && w.constant && v.kind == Value::kNumber && w.kind == Value::kNumber) {
      // A product adds the decimals of its operands, so 1.5 * 2.25 carries 3. A quotient that
      // comes out whole keeps the larger count, and any other gets 2: 6 / 3 has 0 decimals, 7 / 2
      // has 2. Testing for zero first gives a specific reason instead of a non-finite result.
      if (o == "*") v = number_value(v.n * w.n, v.decimals + w.decimals);
      else if (o == "/") v = w.n == 0 ? unknown("a division by zero", Value::kNumber) : number_value(v.n / w.n, v.n / w.n == std::trunc(v.n / w.n) ? std::max(v.decimals, w.decimals) : 2);
      else if (o == "%") v = w.n == 0 ? unknown("a division by zero", Value::kNumber) : number_value(std::fmod(v.n, w.n));
      else v = number_value(std::pow(v.n, w.n));
    } else {
      v = unknown(!v.constant ? v.why : w.constant ? "operands of another type" : w.why, Value::kNumber);
    }
  }
  return v;
}

Value Evaluator::unary(size_t& p, int d) {
  // Like not_, this method calls itself directly for stacked signs, so it checks the depth itself.
  // The test is limited to prefix operators because only they recurse here.
  if ((op(p, "-") || op(p, "+") || op(p, "@") || op(p, "++") || op(p, "--")) && d > kMaxDepth) {
    fail("too deep");
    return unknown("nested too deeply");
  }
  if (op(p, "-") || op(p, "+")) {
    const bool minus = t_[p].text == "-";
    p++;
    Value v = unary(p, d + 1);
    if (v.constant && v.kind == Value::kNumber) return number_value(minus ? -v.n : v.n, v.decimals);
    return v.constant ? unknown("a sign before a value that is no number") : v;
  }
  if (op(p, "@") || op(p, "++") || op(p, "--")) {
    p++;
    unary(p, d + 1);
    return unknown("a reference or an increment");
  }
  return postfix(p, d);
}

// Any suffix makes the value unknown, but its tokens are still consumed and checked, so that
// parse() reports the true end of the expression. The loop allows chains such as a[1]:b(2)[3].
Value Evaluator::postfix(size_t& p, int d) {
  Value v = primary(p, d);
  for (;;) {
    if (op(p, "[")) {
      p++;
      expr(p, d);
      while (op(p, ",")) {
        p++;
        expr(p, d);
      }
      if (!op(p, "]")) fail("]");
      else p++;
      v = unknown("an array element");
    } else if (op(p, ":")) {
      p++;
      if (p < t_.size() && t_[p].kind == Tok::kName) p++;
      else fail("method");
      if (op(p, "(")) arguments(p, d);
      v = unknown("a method call");
    } else if (op(p, "->")) {
      p++;
      if (p < t_.size() && t_[p].kind == Tok::kName) p++;
      else if (op(p, "(")) {
        p++;
        expr(p, d);
        if (op(p, ")")) p++;
        else fail(")");
      } else fail("->");
      v = unknown("a field of a table");
    } else if (op(p, "++") || op(p, "--")) {
      p++;
      v = unknown("an increment");
    } else {
      return v;
    }
  }
}

// Expects p on the opening parenthesis and leaves it after the closing one. An empty pair gives no
// arguments at all, which call() relies on for ROW(), COL(), MAXROW() and MAXCOL().
std::vector<Value> Evaluator::arguments(size_t& p, int d) {
  std::vector<Value> args;
  p++;  // (
  if (op(p, ")")) {
    p++;
    return args;
  }
  for (;;) {
    // A skipped argument still takes a place, so the ones after it keep their index: F(,1) yields
    // two values, the first unknown.
    if (op(p, ",") || op(p, ")")) args.push_back(unknown("an argument left out"));
    else args.push_back(expr(p, d));
    if (op(p, ",")) {
      p++;
      continue;
    }
    if (op(p, ")")) p++;
    else fail(")");
    return args;
  }
}

Value Evaluator::primary(size_t& p, int d) {
  if (p >= t_.size()) {
    fail("end");
    return unknown("nothing");
  }
  const Token& t = t_[p];
  if (t.kind == Tok::kNumber) {
    p++;
    const size_t dot = t.text.find('.');
    // The decimals are the characters after the dot, so 3.50 has 4 - 1 - 1 = 2 and keeps its
    // trailing zero when shown.
    return number_value(std::strtod(t.text.c_str(), nullptr), dot == std::string::npos ? 0 : int(t.text.size() - dot - 1));
  }
  if (t.kind == Tok::kString) {
    p++;
    return string_value(t.text);
  }
  if (t.kind == Tok::kOp) {
    if (t.text == ".T." || t.text == ".Y.") {
      p++;
      return logical_value(true);
    }
    if (t.text == ".F." || t.text == ".N.") {
      p++;
      return logical_value(false);
    }
    if (t.text == "(") {
      p++;
      Value v = expr(p, d);
      while (op(p, ",")) {  // (a, b): the last
        p++;
        v = expr(p, d);
      }
      if (op(p, ")")) p++;
      else fail(")");
      return v;
    }
    if (t.text == "{") {  // an array or a code block
      int depth = 0;
      // The contents are skipped, not evaluated, by counting braces: in {1,{2}} the depth runs 1,
      // 2, 1, 0 and p stops after the last one. Running out of tokens first is a failure.
      for (; p < t_.size(); p++) {
        if (op(p, "{")) depth++;
        if (op(p, "}") && --depth == 0) {
          p++;
          return unknown("an array or a code block");
        }
      }
      fail("}");
      return unknown("an array or a code block");
    }
    if (t.text == "&") {
      p++;
      if (p < t_.size() && t_[p].kind == Tok::kName) p++;
      else if (op(p, "(")) {
        p++;
        expr(p, d);
        if (op(p, ")")) p++;
      }
      // A dot directly after a macro ends it and belongs to it, so it is consumed here.
      if (op(p, ".")) p++;
      return unknown("a macro");
    }
    fail("operator");
    return unknown("not an expression");
  }
  // A name: a call, a #define or a variable.
  p++;
  if (op(p, "(")) {
    std::vector<Value> args = arguments(p, d);
    return call(t.text, args);
  }
  // The arrow is left in place for postfix(), which consumes it with the field name. Returning
  // before lookup_ keeps the alias from being taken for a variable or #define.
  if (op(p, "->")) return unknown("a field of a table");
  if (std::optional<Value> v = lookup_(t.text, depth_ + d)) return *v;
  return unknown(t.text + " has no constant value");
}

namespace {
// The functions of strings, on constant arguments: nullopt for another.
std::optional<Value> string_call(const std::string& f, const std::vector<Value>& a) {
  // A missing argument reads as a default Value, so the kind tests below can ask for any index
  // without checking the count first.
  auto arg = [&](size_t i) -> const Value& {
    static const Value none;
    return i < a.size() ? a[i] : none;
  };
  const bool n0 = arg(0).kind == Value::kNumber, s0 = arg(0).kind == Value::kString, n1 = arg(1).kind == Value::kNumber;
  if (f == "CHR" && n0) {
    // Reducing to a range of 256 before the cast keeps huge codes convertible to int. 321 gives
    // 65, and -1 gives -1 + 256 = 255.
    const double code = std::fmod(std::trunc(arg(0).n), 256.0);  // the code's low byte
    return string_value(std::string(1, char(uint8_t(int(code < 0 ? code + 256 : code)))));
  }
  if (f == "SPACE" && n0) return string_value(std::string(count_of(arg(0)), ' '));
  if (f == "REPLICATE" && s0 && n1) {
    std::string s;
    const size_t n = count_of(arg(1));
    // Stops as soon as the text reaches kMaxString, so a large count does not build a huge string
    // first; string_value() then cuts any excess. An empty source skips the loop, since it could
    // never grow.
    for (size_t i = 0; i < n && s.size() < kMaxString && !arg(0).s.empty(); i++) s += arg(0).s;
    return string_value(s);
  }
  if ((f == "PADR" || f == "PADL" || f == "PADC") && n1) {
    const std::string s = shown(arg(0));
    const size_t n = count_of(arg(1));
    const char fill = arg(2).kind == Value::kString && !arg(2).s.empty() ? arg(2).s[0] : ' ';
    if (s.size() >= n) return string_value(f == "PADL" ? s.substr(s.size() - n) : s.substr(0, n));
    // PADC puts the smaller half in front: "AB" padded to 7 has 5 extra places, 2 before and 3
    // after.
    const size_t extra = n - s.size(), before = f == "PADL" ? extra : f == "PADC" ? extra / 2 : 0;
    return string_value(std::string(before, fill) + s + std::string(extra - before, fill));
  }
  if ((f == "UPPER" || f == "LOWER") && s0) {
    std::string s = arg(0).s;
    for (char& c : s) c = char(f == "UPPER" ? std::toupper(uint8_t(c)) : std::tolower(uint8_t(c)));
    return string_value(s);
  }
  if ((f == "ALLTRIM" || f == "TRIM" || f == "RTRIM" || f == "LTRIM") && s0) {
    std::string s = arg(0).s;
    // For a string of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so
    // everything is erased. The min on the next line covers the same case from the left.
    if (f != "LTRIM") s.erase(s.find_last_not_of(' ') + 1);
    if (f == "ALLTRIM" || f == "LTRIM") s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
    return string_value(s);
  }
  if ((f == "LEFT" || f == "RIGHT") && s0 && n1) {
    const size_t n = std::min(count_of(arg(1)), arg(0).s.size());
    return string_value(f == "LEFT" ? arg(0).s.substr(0, n) : arg(0).s.substr(arg(0).s.size() - n));
  }
  if (f == "SUBSTR" && s0 && n1) {
    // Turns the 1-based start into an offset no greater than the length, which substr needs to
    // avoid throwing. SUBSTR("ABCDEF", 3, 2) takes offset 2 and length 2, giving "CD". Without a
    // numeric third argument the rest of the string is taken.
    const size_t from = std::min(arg(0).s.size(), arg(1).n >= 1 ? count_of(arg(1)) - 1 : 0);
    const size_t n = a.size() > 2 && arg(2).kind == Value::kNumber ? count_of(arg(2)) : std::string::npos;
    return string_value(arg(0).s.substr(from, n));
  }
  if (f == "STR" && n0) {
    Value v = arg(0);
    // A given decimals argument replaces the number's own count. Without a width, shown() then
    // formats the value in its default ten columns.
    if (arg(2).kind == Value::kNumber) v.decimals = int(std::clamp(arg(2).n, 0.0, 9.0));
    std::string s = shown(v);
    if (n1) {
      const size_t w = count_of(arg(1));
      char buf[64];
      // The limits on width and magnitude keep the text inside buf. A result wider than the
      // requested width turns into that many asterisks, so STR(12345, 3) gives "***".
      std::snprintf(buf, sizeof buf, "%*.*f", int(std::min<size_t>(w, 40)), v.decimals, std::fabs(v.n) < 1e15 ? v.n : 0.0);
      s = buf;
      if (s.size() > w) s = std::string(w, '*');
    }
    return string_value(s);
  }
  return std::nullopt;
}
}  // namespace

// Function names are compared exactly, so they must arrive in upper case. One argument without a
// constant value makes the whole call unknown with that argument's reason, but functions sure to
// return text keep the string kind. DATE and CTOD are let through because their kind is a date
// whatever they receive.
Value Evaluator::call(const std::string& f, std::vector<Value>& a) {
  for (const Value& v : a)
    if (!v.constant && f != "DATE" && f != "CTOD")
      return unknown(v.why.empty() ? f + "() of a value not known" : v.why,
                     f == "STR" || f == "SPACE" || f == "REPLICATE" || f == "PADR" || f == "PADL" || f == "PADC" ||
                             f == "UPPER" || f == "LOWER" || f == "CHR"
                         ? Value::kString
                         : Value::kUnknown);
  if (std::optional<Value> v = string_call(f, a)) return *v;
  const bool n0 = !a.empty() && a[0].kind == Value::kNumber, s0 = !a.empty() && a[0].kind == Value::kString;
  if (f == "LEN" && s0) return number_value(double(a[0].s.size()));
  // The cursor's row and column, as the reader follows them.
  if ((f == "ROW" || f == "COL") && a.empty())
    if (std::optional<Value> v = lookup_(f + "()", depth_)) return *v;
  if (f == "MAXROW" && a.empty()) return number_value(rows_ - 1);
  if (f == "MAXCOL" && a.empty()) return number_value(79);
  if (f == "INT" && n0) return number_value(std::trunc(a[0].n));
  // The constant test matters because CTOD skips the check at the top: an unknown string holds an
  // empty s, which would otherwise pass for a blank date. Only an empty or all-blank text yields a
  // constant date.
  if (f == "CTOD" && s0 && a[0].constant && a[0].s.find_first_not_of(' ') == std::string::npos) {
    Value v;
    v.kind = Value::kDate;
    v.constant = true;
    return v;
  }
  if (f == "CTOD" || f == "DATE") return unknown(f == "DATE" ? "Date() is not constant" : "a date", Value::kDate);
  return unknown(f + "() is not constant");
}

}  // namespace prg
