// Every writer on a loaded design: the first byte picks the screen, the rest
// is an Info file. When it loads, each FILE WRITE Menu entry writes its file
// through the prompt; the file must be exactly what solkaver-export makes of
// the design, the design and the screen stay as they were, and the output
// parses back: the program of each code style one statement of its forms per
// line, the Info file by its reader, the text and ANSI files cell by cell,
// images and both memory files by their loaders onto the same screen. A
// writer is one line of kWriters.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "files/files.h"
#include "program/form_helpers.h"
#include "program/program.h"
#include "files/screens.h"
#include "fuzz.h"

namespace {

using Out = std::vector<uint8_t>;

// What the writers saw: the screen (video memory, as Cells) and its size.
struct Shown {
  std::vector<uint8_t> video;
  int rows = 0, cols = 0;
  uint8_t ch(int r, int c) const { return video[size_t(2 * (r * cols + c))]; }
  uint8_t attr(int r, int c) const { return video[size_t(2 * (r * cols + c) + 1)]; }
};

// The statements a code style writes, and its text runs: literals and
// character codes joined by +.
struct CodeForms {
  std::vector<std::regex> statements;
  std::regex text;  // the first group is the run
  size_t longest_run;
  // What the code ends in after its last blank line before a comment, one
  // of these word for word (none: every line is a statement).
  std::vector<std::string> tails = {};
};

// dBASE: colours, clears, boxes, text runs (at most 241 characters), the
// combined borders, fields with their clauses, defaults, READ.
const CodeForms& dbase_forms() {
  static const CodeForms f{
      {std::regex(R"(SET COLOR TO ,?[BGRW]*\+?/([BGRW]*|N)\*?)"), std::regex(R"(CLEAR|READ)"),
       std::regex(R"(@\d+,\d+ CLEAR TO \d+,\d+)"), std::regex(R"(@\d+,\d+ TO \d+,\d+ (DOUBLE)?)"),
       std::regex(R"(@\d+,\d+ SAY CHR\(\d+\)\+REPLICATE\(CHR\(\d+\),\d+\)\+CHR\(\d+\))"),
       // A field, its name and clauses as the design gives them.
       std::regex(R"(@\d+,\d+ (SAY|GET) [^"].*)"), std::regex(R"((?!@\d+,\d+ ).+=.*)")},
      std::regex(R"(@\d+,\d+ SAY ("[^"]*"(\+CHR\(\d+\)\+"[^"]*")*))"),
      241};
  return f;
}

// CR LF line ends for a text written with LF.
std::string crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Harbour: the form's function and its declarations, the tables it opens
// and the copies it edits, the same statements in Harbour's spelling, the
// writes; then the helper functions every form carries, word for word.
const CodeForms& harbour_forms() {
  static const CodeForms f{
      {std::regex(R"(|#include "(box|dbinfo)\.ch"|FUNCTION \w+\( lNew \))"),
       std::regex(R"(   LOCAL aKept, lDone := \.F\.|   LOCAL aTable := (\{\}|\{ ;)|   LOCAL _\w+(, _\w+)*)"),
       std::regex(R"(      \{ "([^"]|"\+Chr\(\d+\)\+")*", "\w+", \.F\., \.F\., \.F\., \.[TF]\. \}( \}|, ;))"),
       std::regex(R"(   MEMVAR \w+|   PRIVATE GetList := \{\}|   HB_SYMBOL_UNUSED\( lNew \))"),
       std::regex(R"(   IF ValType\( lNew \) != "L"  // run on its own: \./\w+ or \./\w+ --new)"),
       std::regex(R"(      lNew := ValType\( lNew \) == "C" \.AND\. Lower\( lNew \) == "--new")"),
       std::regex(R"(   aKept := FormEnter\( \d+ \)|   IF MaxRow\(\) \+ 1 < \d+ \.OR\. MaxCol\(\) \+ 1 < 80)"),
       std::regex(R"(      FormSay\( "This form needs a screen of \d+ rows and 80 columns" \))"),
       std::regex(R"(      RETURN FormLeave\( aKept, aTable, \.F\. \)|   RETURN FormLeave\( aKept, aTable, lDone \))"),
       std::regex(R"(   IF Type\( "M->\w+" \) == "U"|      PRIVATE \w+ := .*|   (ENDIF|ELSE)|      ENDIF)"),
       std::regex(R"(   IF ! FormUse\( aTable, lNew \)|   IF aTable\[ \d+ \]\[ 4 \]|      IF aTable\[ \d+ \]\[ 4 \])"),
       std::regex(R"(      _\w+ := .*|      SELECT \w+|      lDone := \.T\.)"),
       std::regex(R"( +REPLACE \w+ WITH .*| +FieldPut\( FieldPos\( "([^"]|"\+Chr\(\d+\)\+")*" \), .*)"),
       std::regex(R"(   ASort\( GetList,,, \{\| a, b \| a:row < b:row \.OR\. \( a:row == b:row \.AND\. a:col < b:col \) \} \))"),
       std::regex(R"(   (CLEAR SCREEN|READ|Inkey\( 0 \))|   IF LastKey\(\) != 27( \.AND\. FormLock\( aTable \))?)"),
       std::regex(R"(   SET COLOR TO [BGRWNX+/*,]*)"),
       std::regex(R"(   @ \d+, \d+ CLEAR TO \d+, \d+)"), std::regex(R"(   @ \d+, \d+, \d+, \d+ BOX B_\w+)"),
       std::regex(R"(   @ \d+, \d+ (SAY|GET) .*)")},
      std::regex(R"(   @ \d+, \d+ SAY ((("[^"]*")|Chr\(\d+\))(\+(("[^"]*")|Chr\(\d+\)))*))"),
      std::string::npos,
      {crlf(kFormHelpers), crlf(std::string(kFormHelpers) + kFormTableHelpers)}};
  return f;
}

// Every line one statement of the style's forms.
template <const CodeForms& (*kForms)()>
void check_code(fuzz::Program&, const Out& out, const Shown&) {
  const CodeForms& forms = kForms();
  std::string code(out.begin(), out.end());
  if (!forms.tails.empty()) {
    const size_t tail = code.find("\r\n\r\n// ");
    FUZZ_CHECK(tail != std::string::npos);
    FUZZ_CHECK(std::find(forms.tails.begin(), forms.tails.end(), code.substr(tail + 2)) != forms.tails.end());
    code.resize(tail + 2);
  }
  size_t at = 0;
  while (at < code.size()) {
    size_t end = code.find('\n', at);
    FUZZ_CHECK(end != std::string::npos);  // the last statement ends its line too
    std::string line = code.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    // A line end, an end-of-file mark or a zero byte inside a statement
    // would end it or the program early.
    FUZZ_CHECK(line.find_first_of(std::string("\r\x1A\0", 3)) == std::string::npos);
    std::smatch m;
    if (std::regex_match(line, m, forms.text)) {
      FUZZ_CHECK(size_t(m[1].length()) <= forms.longest_run);
      continue;
    }
    bool known = false;
    for (const std::regex& f : forms.statements) known = known || std::regex_match(line, f);
    if (!known) std::fprintf(stderr, "not a statement: %s\n", line.c_str());
    FUZZ_CHECK(known);
  }
}

void check_info(fuzz::Program&, const Out& out, const Shown&) {
  const InfoReadResult read = decode_info(out.data(), out.size());
  FUZZ_CHECK(read.status == InfoStatus::kOk);
  FUZZ_CHECK(encode_info(read.design) == out);
}

// One line of the screen's characters per row, each ended by CR LF.
void check_text(fuzz::Program&, const Out& out, const Shown& s) {
  FUZZ_CHECK(out.size() == size_t(s.rows * (s.cols + 2)));
  for (int r = 0; r < s.rows; r++) {
    const uint8_t* line = out.data() + r * (s.cols + 2);
    for (int c = 0; c < s.cols; c++) FUZZ_CHECK(line[c] == s.ch(r, c));
    FUZZ_CHECK(line[s.cols] == '\r' && line[s.cols + 1] == '\n');
  }
}

// Home, then the screen's characters with colour sequences between them:
// every character comes out in its own colour.
void check_ansi(fuzz::Program&, const Out& out, const Shown& s) {
  FUZZ_CHECK(out.size() >= 3 && out[0] == 0x1B && out[1] == '[' && out[2] == 'f');
  // An Esc character on the screen cannot be told from a sequence.
  for (size_t k = 0; k < s.video.size(); k += 2)
    if (s.video[k] == 0x1B) return;
  static const uint8_t kFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The writer starts from attribute 0.
  int fg = 0, bg = 0, bright = 0, blink = 0;
  size_t i = 3;
  int cell = 0;
  while (i < out.size()) {
    const int r = cell / s.cols, c = cell % s.cols;
    FUZZ_CHECK(r < s.rows);
    // A colour sequence here, unless the screen holds an Esc character.
    if (out[i] == 0x1B && s.ch(r, c) != 0x1B) {
      FUZZ_CHECK(i + 1 < out.size() && out[i + 1] == '[');
      i += 2;
      int n = 0;
      for (;; i++) {
        FUZZ_CHECK(i < out.size());
        const uint8_t b = out[i];
        if (b >= '0' && b <= '9') {
          n = n * 10 + (b - '0');
          FUZZ_CHECK(n < 100);
          continue;
        }
        FUZZ_CHECK(b == ';' || b == 'm');
        if (n == 0) fg = 7, bg = 0, bright = 0, blink = 0;
        else if (n == 1) bright = 1;
        else if (n == 5) blink = 1;
        else if (n >= 30 && n <= 37) fg = kFromAnsi[n - 30];
        else if (n >= 40 && n <= 47) bg = kFromAnsi[n - 40];
        else FUZZ_CHECK(false);
        n = 0;
        if (b == 'm') break;
      }
      i++;
      continue;
    }
    FUZZ_CHECK(out[i] == s.ch(r, c));
    const uint8_t shown_as = uint8_t(fg | bright << 3 | bg << 4 | blink << 7);
    if (shown_as != s.attr(r, c))
      std::fprintf(stderr, "row %d column %d: attribute %02X comes out as %02X (byte %zu: %s)\n", r, c, s.attr(r, c),
                   shown_as, i, std::string(out.begin() + long(i >= 24 ? i - 24 : 0), out.begin() + long(i)).c_str());
    FUZZ_CHECK(shown_as == s.attr(r, c));
    i++;
    cell++;
  }
  FUZZ_CHECK(cell == s.rows * s.cols);
}

Out read_back(const char* name) {
  std::ifstream in(fuzz::work_dir() + "/" + name, std::ios::binary);
  FUZZ_CHECK(in.good());
  return Out(std::istreambuf_iterator<char>(in), {});
}

// Loaded by its own loader onto the same screen, the file shows what was shown.
template <void (*kLoad)(), int kRows>
void check_by_loading(fuzz::Program& p, const Out&, const Shown& s) {
  FUZZ_CHECK(p.run(kLoad));
  fuzz::check_design_rules();
  // The next loader's list shows its own file alone.
  std::remove((fuzz::work_dir() + "/" + Files.prompt.current_name).c_str());
  const int rows = kRows ? kRows : s.rows;
  const uint8_t* now = fuzz::shown();
  for (int i = 0; i < rows * s.cols * 2; i++)
    if (now[i] != s.video[size_t(i)]) {
      std::fprintf(stderr, "%s loaded: row %d column %d shows %02X, was %02X\n", Files.prompt.current_name,
                   i / 2 / s.cols, i / 2 % s.cols, now[i], s.video[size_t(i)]);
      FUZZ_CHECK(false);
    }
}

// The outputs as solkaver-export writes them.
Out bytes_of(const std::string& s) { return Out(s.begin(), s.end()); }
int image_rows() { return Display.lay.layers[0].rect.bottom + 1; }
int image_cols() { return Display.lay.layers[0].rect.right + 1; }

struct Writer {
  const char* file;
  void (*write)();  // the FILE WRITE Menu entry
  Out (*exported)();
  void (*check)(fuzz::Program&, const Out&, const Shown&);
  bool loads;  // the check loads the file in place of the design
};
const Writer kWriters[] = {
    {"DB.PRG", [] {
       Programs.code_style = CodeStyle::kDbase;
       generate_dbase_code();
     },
     [] { return bytes_of(program_of_design(CodeStyle::kDbase, "DB.PRG")); }, check_code<dbase_forms>, false},
    {"HB.PRG", [] {
       Programs.code_style = CodeStyle::kHarbour;
       generate_dbase_code();
     },
     [] { return bytes_of(program_of_design(CodeStyle::kHarbour, "HB.PRG")); }, check_code<harbour_forms>, false},
    {"OUT.INF", save_info_file, info_file_bytes, check_info, false},
    {"OUT.TXT", save_text, [] { return text_bytes(Display.video.rows, Display.video.cols); }, check_text, false},
    {"OUT.ANS", save_ansi, [] { return ansi_bytes(Display.video.rows, Display.video.cols); }, check_ansi, false},
    {"OUT.IMG", save_image, [] { return image_bytes(image_rows(), image_cols(), false); },
     check_by_loading<load_image, 0>, true},
    {"OUT.KPX", save_kpx_image, [] { return image_bytes(image_rows(), image_cols(), true); },
     check_by_loading<load_kpx_image, 0>, true},
    {"FOX.MEM", save_mem_file, [] { return mem_bytes("FOX.MEM"); }, check_by_loading<load_mem_file, 25>, true},
    {"CLIPPER.MEM", save_clipper_mem_file,
     [] { return clipper_mem_bytes("CLIPPER.MEM", Display.video.rows, Display.video.cols); },
     check_by_loading<load_clipper_mem_file, 0>, true},
};


}  // namespace

FUZZ_TARGET(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::Screen& screen = fuzz::kLoadScreens[data[0] % 3];
  fuzz::Program p(screen.adapter, screen.rows);
  fuzz::start(p);
  p.keys("<Space><Space><Space>");
  int loaded = 0;
  FUZZ_CHECK(p.run([&] { loaded = load_info_bytes(data + 1, size - 1, 0); }));
  if (loaded != 1) return 0;
  fuzz::check_design_rules();
  // At the heap limit the main loop's next step deletes the newest box, and
  // solkaver-export refuses the design.
  if (Display.heap.top >= kHeapLimit) return 0;
  // Shown as solkaver-export shows it: the status line off.
  set_mode(Mode::StatusLine, 0);
  repaint_layer_rect(Display.modes.status_area);
  p.hl.keys.clear();
  p.hl.next_key = 0;

  Shown shown;
  shown.rows = Display.video.rows;
  shown.cols = Display.video.cols;
  shown.video.assign(fuzz::shown(), fuzz::shown() + shown.rows * shown.cols * 2);
  const fuzz::DesignRecord design = fuzz::DesignRecord::take();
  for (const Writer& w : kWriters) {
    const Out exported = w.exported();
    p.keys(std::string("<Ctrl-Y>") + w.file + "<Enter>");
    FUZZ_CHECK(p.run(w.write));
    clear_note();  // the save's "Saved NAME" goes at the next key
    const Out written = read_back(w.file);
    FUZZ_CHECK(written == exported);
    if (!w.loads) FUZZ_CHECK(fuzz::DesignRecord::take() == design);
    if (!w.loads) {
      w.check(p, written, shown);
      continue;
    }
    fuzz::pick(p, w.file, 0);
    w.check(p, written, shown);
    // The next writer starts from the design again: its Info bytes load
    // back to the same design and screen.
    p.keys("<Space><Space><Space>");
    FUZZ_CHECK(p.run([&] { loaded = load_info_bytes(design.design.data(), design.design.size(), 0); }));
    if (loaded != 1) std::fprintf(stderr, "the design did not load back: %s\n", headless::row_text(1).c_str());
    FUZZ_CHECK(loaded == 1);
    p.hl.keys.clear();
    p.hl.next_key = 0;
    FUZZ_CHECK(fuzz::DesignRecord::take() == design);
  }
  return 0;
}
