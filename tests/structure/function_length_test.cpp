// No function in src/ is longer than 80 lines, from the line its header
// starts on to its closing brace. The sources are read with their comments,
// strings and preprocessor lines blanked out; a brace opens a function when
// the text before it, back to the last ';', '{' or '}', ends in a parameter
// list and starts with no statement keyword. Lambdas and local classes count
// as part of the function around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The limit is inclusive: a function of 80 lines passes and one of 81 fails.
constexpr int kMaxFunctionLines = 80;

// The text with comments, string and character literals and preprocessor
// lines replaced by blanks; line breaks stay where they were.
std::string code_only(const std::string& in) {
  // The copy keeps the input's length and is only overwritten in place, so an offset or line
  // number found in it holds for the source too.
  std::string out = in;
  enum { Code, Line, Block, Str, Chr, Raw } st = Code;
  std::string raw_end;
  bool line_start = true;
  for (size_t i = 0; i < in.size(); i++) {
    const char c = in[i], n = i + 1 < in.size() ? in[i + 1] : '\0';
    auto blank = [&](size_t k) {
      if (out[k] != '\n') out[k] = ' ';
    };
    switch (st) {
      case Code:
        if (c == '/' && n == '/') st = Line, blank(i);
        else if (c == '/' && n == '*') st = Block, blank(i), blank(++i);
        else if (c == '#' && line_start) st = Line, blank(i);
        else if (c == 'R' && n == '"' && (i == 0 || !std::isalnum(static_cast<unsigned char>(in[i - 1])))) {
          const size_t open = in.find('(', i);
          raw_end = ")" + in.substr(i + 2, open - i - 2) + "\"";
          for (size_t k = i; k <= open; k++) blank(k);
          i = open;
          st = Raw;
        } else if (c == '"') st = Str, blank(i);
        else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(in[i - 1])))) st = Chr, blank(i);
        break;
      case Line:
        if (c == '\n') st = Code;
        else if (c == '\\' && n == '\n') blank(i), i++;
        else blank(i);
        break;
      case Block:
        blank(i);
        if (c == '*' && n == '/') blank(++i), st = Code;
        break;
      case Str:
      case Chr:
        blank(i);
        // The escaped character is skipped with its backslash, so \" doesn't end a string.
        if (c == '\\') blank(++i);
        else if (c == (st == Str ? '"' : '\'')) st = Code;
        break;
      case Raw:
        if (in.compare(i, raw_end.size(), raw_end) == 0) {
          for (size_t k = i; k < i + raw_end.size(); k++) blank(k);
          // Stops on the mark's last character, since the loop's own i++ moves past it.
          i += raw_end.size() - 1;
          st = Code;
        } else {
          blank(i);
        }
        break;
    }
    if (c == '\n') line_start = true;
    else if (!std::isspace(static_cast<unsigned char>(c))) line_start = false;
  }
  return out;
}

// Line numbers count from 1 and both ends belong to the function: 3 to 8 is 6 lines.
struct Function {
  std::string name;
  int first = 0, last = 0;
  int lines() const { return last - first + 1; }
};

// Whether the text before a '{' is a function's header, and its name.
bool function_header(const std::string& head, std::string& name) {
  static const std::regex keyword(R"(^\s*(if|for|while|switch|catch|do|else|try|return|namespace|struct|class|union|enum)\b)");
  // The search takes the leftmost name with a parenthesis after it, and the greedy middle runs to
  // the last ')'. So "Thing::Thing(int a) : a_(a)" yields Thing::Thing, not a_. The tail leaves
  // room for const, override or a return type.
  static const std::regex header(R"(([~\w:<>]+)\s*\([^;]*\)[^()=;]*$)");
  if (std::regex_search(head, keyword)) return false;
  std::smatch m;
  if (!std::regex_search(head, m, header)) return false;
  // "= [](...) {", "x = Type{...}" and the like are no definitions.
  const std::string before = head.substr(0, size_t(m.position(0)));
  // Only the text left of the name is searched, so a default argument such as "int f(int a = 1)"
  // doesn't rule the function out.
  if (before.find('=') != std::string::npos && before.find("operator") == std::string::npos) return false;
  name = m[1].str();
  return true;
}

// Walks the blanked text once, keeping the start of the current head and a stack of open braces.
// Functions are listed in the order their closing braces come.
std::vector<Function> functions_of(const std::string& text) {
  const std::string code = code_only(text);
  std::vector<Function> out;
  std::vector<bool> opens_function;  // per open brace
  int inside_function = 0;           // open braces of the function being read
  size_t head_start = 0;
  int line = 1, head_line = 1;
  Function current;
  for (size_t i = 0; i < code.size(); i++) {
    const char c = code[i];
    if (c == '\n') line++;
    if (c == ';' || c == '{' || c == '}') {
      if (c == '{') {
        std::string name;
        // Inside a function no header is looked for, so a lambda's lines count only towards the
        // function around it. Namespace and class braces push false and leave the depth at 0,
        // which is how methods are still found.
        const bool fn = !inside_function && function_header(code.substr(head_start, i - head_start), name);
        if (fn) current = Function{name, head_line, 0};
        if (fn || inside_function) inside_function++;
        opens_function.push_back(fn);
      } else if (c == '}') {
        if (inside_function) inside_function--;
        const bool fn = !opens_function.empty() && opens_function.back();
        if (!opens_function.empty()) opens_function.pop_back();
        // The popped flag tells whether this brace closes the function itself or just a block
        // within it.
        if (fn) {
          current.last = line;
          out.push_back(current);
        }
      }
      head_start = i + 1;
      head_line = line;
    } else if (!std::isspace(static_cast<unsigned char>(c)) && head_start == i) {
      head_line = line;
    } else if (std::isspace(static_cast<unsigned char>(c)) && head_start == i) {
      // Moves the head's start past leading blanks, and comments are blanks by now. The head's
      // line is therefore that of its first code character, and a comment above a function adds
      // nothing to its length.
      head_start = i + 1;
    }
  }
  return out;
}

std::string read_file(const fs::path& p) {
  // A file that can't be opened reads as empty text and so yields no functions.
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
}  // namespace

TEST(FunctionLength, TheMeasureFindsFunctionsAndTheirLines) {
  const std::string text =
      "// a comment with a { brace\n"       // 1
      "namespace {\n"                       // 2
      "int twice(int x) {\n"                // 3
      "  if (x) { return 2 * x; }\n"        // 4
      "  const char* s = \"}{\";\n"         // 5
      "  auto f = [](int y) { return y; };\n"  // 6
      "  return f(x);\n"                    // 7
      "}\n"                                 // 8
      "}  // namespace\n"                   // 9
      "struct S {\n"                        // 10
      "  int get() const {\n"               // 11
      "    return 1;\n"                     // 12
      "  }\n"                               // 13
      "};\n"                                // 14
      "Thing::Thing(int a)\n"               // 15
      "    : a_(a) {}\n"                    // 16
      "int x = Rect{1, 2}.top;\n"           // 17
      "#define BRACE {\n";                  // 18
  // Three are expected: the namespace, the struct, the lambda, the Rect initializer and the braces
  // in the comment, string and macro must not appear. The line numbers below follow the numbered
  // fixture lines, so inserting a line there shifts them.
  const std::vector<Function> f = functions_of(text);
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].name, "twice");
  EXPECT_EQ(f[0].first, 3);
  EXPECT_EQ(f[0].lines(), 6);
  EXPECT_EQ(f[1].name, "get");
  EXPECT_EQ(f[1].lines(), 3);
  EXPECT_EQ(f[2].name, "Thing::Thing");
  EXPECT_EQ(f[2].first, 15);
  EXPECT_EQ(f[2].lines(), 2);
}

TEST(FunctionLength, NoFunctionInSrcIsOver80Lines) {
  int files = 0;
  size_t functions = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(SOLKAVER_SOURCE_DIR) / "src")) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    files++;
    for (const Function& f : functions_of(read_file(e.path()))) {
      functions++;
      // EXPECT rather than ASSERT lets one run list every function over the limit.
      EXPECT_LE(f.lines(), kMaxFunctionLines)
          << fs::relative(e.path(), SOLKAVER_SOURCE_DIR).string() << ":" << f.first << " " << f.name;
    }
  }
  // These floors keep the test from passing because the scan found next to nothing, for instance
  // after a change to the header pattern.
  EXPECT_GT(files, 40);
  EXPECT_GT(functions, 500u);
}
