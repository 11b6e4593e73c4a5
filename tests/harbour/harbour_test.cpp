// The programs SOLKAVER writes, compiled and run by Harbour: each design of
// the table (and each golden case that writes a program) in both styles, the
// Harbour / Clipper style at -w3 -es2. Every program runs without a terminal
// (-gtnul) past its READ (an Esc typed ahead), its SaveScreen() is compared
// with the design's IMG cell by cell (field Cells by attribute: they show the
// variable, not its name), and each Clipper MEM file is restored by Harbour to
// the same screen and must equal what Harbour's own SAVE TO writes of it.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "files/design_builder.h"
#include "files/info.h"
#include "program/program.h"
#include "harness.h"
#include "harbour/harbour_run.h"
#include "harbour/screen_compare.h"

namespace fs = std::filesystem;

namespace {
using namespace hbtest;

// How the dBASE III program of a design fares in Harbour.
enum class Dbase { kPaints, kCompiles, kRefused };

struct Case {
  std::string name;
  InfoDesign design;
  int rows = 25;
  bool flat = false;
  Dbase dbase = Dbase::kPaints;
};

// ------------------------------------------------------------ the designs ----
InfoDesign border_styles() {
  DesignBuilder b(0x17);
  const int tops[] = {1, 1, 8, 8, 15};
  const int lefts[] = {2, 30, 2, 30, 2};
  for (int style = 0; style <= 4; style++) {
    const int box = b.add(tops[style], lefts[style], tops[style] + 5, lefts[style] + 20, style, 0x1F, 0x1E);
    b.text(box, tops[style] + 2, lefts[style] + 2, "style " + std::to_string(style));
  }
  b.add(20, 60, 20, 70, 1, 0x2F, 0x2E);  // one row: a line
  b.add(15, 60, 19, 60, 0, 0x2F, 0x2E);  // one column
  return b.d;
}

InfoDesign joins() {
  DesignBuilder b(0x07);
  const int box = b.add(3, 10, 12, 50, 1, 0x1F, 0x1F);
  // Lines drawn to the border joined it: tees, and a crossing inside.
  b.text(box, 3, 20, "\xD1");            // top tee of a single line
  b.text(box, 12, 20, "\xCF");           // bottom tee
  b.text(box, 7, 10, "\xC7");            // left tee
  b.text(box, 7, 50, "\xB6");            // right tee
  b.text(box, 7, 11, std::string(39, '\xC4'));
  b.text(box, 7, 20, "\xC5");            // the crossing
  b.text(box, 3, 30, "\xCD\xCD\xCD", 0x4E);  // border Cells painted another colour
  b.text(box, 12, 40, "ab");             // text typed over the border
  const int single = b.add(14, 10, 20, 40, 0, 0x30, 0x3F);
  b.text(single, 14, 25, "\xC2");
  b.text(single, 20, 25, "\xC1");
  b.text(single, 17, 10, "\xC3");
  b.text(single, 17, 40, "\xB4");
  b.text(0, 17, 41, "\xC4\xC4\xC4");
  return b.d;
}

InfoDesign colours() {
  DesignBuilder b(0x00);  // black on black: hidden text stays hidden
  b.text(0, 1, 1, "hidden on black");
  b.text(0, 2, 1, "shown", 0x0F);
  b.text(0, 3, 1, "blinking", 0x8E);
  b.text(0, 4, 1, "  padded  ", 0xCF);
  b.field("DARK", 12, 5, 6, 0x00, 'G');  // a GET in colour 0
  b.field("BRIGHT", 13, 5, 6, 0xF0, 'G');
  b.field("SHADE", 14, 5, 6, 0x00, 'S');
  const int box = b.add(6, 5, 10, 40, 1, 0x80, 0x87);
  b.text(box, 8, 7, "blink box");
  return b.d;
}

InfoDesign memvar_fields() {
  DesignBuilder b(0x17);
  const int box = b.add(2, 2, 20, 70, 0, 0x1F, 0x1F);
  b.text(box, 4, 4, "Name");
  InfoField& name = b.field("CNAME", 4, 12, 20, 0x70, 'G', box);
  name.picture = "@!";
  InfoField& qty = b.field("QTY", 6, 12, 5, 0x70, 'G', box);
  qty.type = 'N';
  qty.picture = "99999";
  qty.range_low = "1";
  qty.range_high = "100";
  qty.default_value = "7";
  InfoField& price = b.field("PRICE", 8, 12, 8, 0x4E, 'S', box);
  price.type = 'N';
  price.decimals = 2;
  price.picture = "99999.99";
  InfoField& when = b.field("WHEN", 10, 12, 8, 0x70, 'G', box);
  when.type = 'D';
  when.field_memvar = 'M';
  InfoField& ok = b.field("OK", 12, 12, 1, 0x70, 'G', box);
  ok.type = 'L';
  ok.valid = "OK .OR. !OK";
  InfoField& blank = b.field("NOTE", 14, 12, 10, 0x2F, ' ', box);  // what Alt-M leaves
  blank.valid = "!Empty(NOTE) .OR. Empty(NOTE)";
  InfoField& total = b.field("TOTAL", 16, 12, 10, 0x70, 'G', box);
  total.type = 'N';
  total.decimals = 3;
  total.picture = "999999.999";
  return b.d;
}

// Clauses Clipper refuses in the dBASE III style: a lower bound alone, a
// range with a valid clause, a character default narrower than its field.
InfoDesign harbour_clauses() {
  DesignBuilder b(0x07);
  InfoField& low = b.field("LOW", 2, 10, 4, 0x70, 'G');
  low.type = 'N';
  low.range_low = "5";
  InfoField& high = b.field("HIGH", 3, 10, 4, 0x70, 'G');
  high.type = 'N';
  high.range_high = "9";
  InfoField& both = b.field("BOTH", 4, 10, 6, 0x70, 'G');
  both.type = 'N';
  both.decimals = 2;
  both.range_low = "1";
  both.range_high = "50";
  both.valid = "BOTH <> 13";
  InfoField& city = b.field("CITY", 5, 10, 12, 0x1E, 'G');
  city.default_value = "\"Oslo\"";
  city.valid = "CITY $ \"Oslo, Bergen\"";
  InfoField& plain = b.field("AMOUNT", 6, 10, 9, 0x70, 'S');
  plain.type = 'N';
  plain.decimals = 2;
  InfoField& day = b.field("DAY", 7, 10, 10, 0x70, 'G');  // wider than a date shows
  day.type = 'D';
  return b.d;
}

// Picture functions, with and without a template (the Info file keeps them).
InfoDesign picture_functions() {
  DesignBuilder b(0x07);
  InfoField& up = b.field("UP", 2, 10, 8, 0x70, 'G');
  up.picture_function = "!";
  InfoField& both = b.field("CODE", 3, 10, 6, 0x70, 'G');
  both.picture_function = "@!";
  both.picture = "AA-999";
  InfoField& num = b.field("SUM", 4, 10, 9, 0x1F, 'S');
  num.type = 'N';
  num.decimals = 2;
  num.picture_function = "@Z";
  return b.d;
}

InfoDesign database_fields() {
  DesignBuilder b(0x1F);
  b.text(0, 2, 2, "Customer");
  InfoField& name = b.field("NAME", 2, 12, 20, 0x70, 'G');
  name.dbf_name = "HBCUST.DBF";
  name.alias = "CUST";
  InfoField& bal = b.field("BALANCE", 3, 12, 10, 0x70, 'G');
  bal.dbf_name = "HBCUST.DBF";
  bal.type = 'N';
  bal.decimals = 2;
  bal.range_low = "0";
  bal.range_high = "99999";
  InfoField& code = b.field("CODE", 4, 12, 4, 0x4F, 'S');
  code.dbf_name = "hbitems";  // no alias: named after the file
  InfoField& memo = b.field("REMARK", 5, 12, 15, 0x70, 'G');
  memo.field_memvar = 'M';  // a memory variable, whatever its DBF name says
  memo.dbf_name = "HBCUST.DBF";
  InfoField& twin = b.field("BALANCE", 6, 12, 10, 0x2F, 'G');  // a memory variable named like a field
  twin.field_memvar = 'M';
  twin.type = 'N';
  twin.decimals = 2;
  return b.d;
}

InfoDesign quotes_and_macros() {
  DesignBuilder b(0x07);
  b.text(0, 1, 0, "say \"hi\" and 'so' [x]");
  b.text(0, 2, 0, "R&D dept &QTY. & &_X &1 &&");
  b.text(0, 3, 0, std::string("ctl \x01\x02\x09\x0A\x0D\x1A\x1B\x7F\xFF") + '\0' + "end");
  std::string all;
  for (int c = 1; c < 0x20; c++) all += char(c);
  b.text(0, 4, 0, all);
  b.text(0, 5, 0, "/* not a comment */ // nor this ; nor \\");
  InfoField& qty = b.field("QTY", 7, 0, 5, 0x70, 'G');
  qty.type = 'N';
  qty.picture = "99999";
  return b.d;
}

InfoDesign long_runs() {
  DesignBuilder b(0x07);
  b.text(0, 1, 0, std::string(80, '"'));
  b.text(0, 2, 0, std::string(80, '\r'));
  std::string mixed;
  for (int i = 0; i < 80; i++) mixed += "A&\"\n"[i % 4];
  b.text(0, 3, 0, mixed);
  b.text(0, 4, 0, std::string(80, '\xDB'));
  for (int c = 0; c < 80; c++) b.text(0, 5, c, "x", uint8_t(c % 16 | 0x10 * (c / 16)));
  b.text(0, 24, 0, std::string(80, '\xB1'), 0x1E);
  return b.d;
}

InfoDesign flat_screen() {
  DesignBuilder b(0x17);
  b.field("F", 12, 5, 6, 0x70, 'G');
  const int top = b.add(0, 0, 2, 79, 1, 0x1F, 0x1E);  // a box on rows 0-1
  b.text(top, 1, 2, "title in a box on the top rows");
  const int box = b.add(5, 5, 10, 30, 0, 0x4F, 0x4F);
  b.text(box, 7, 7, "typed in flat mode");
  return b.d;
}

InfoDesign tall(int rows) {
  DesignBuilder b(0x1F, rows);
  b.text(0, rows - 1, 0, "the last row of " + std::to_string(rows));
  const int box = b.add(rows - 12, 10, rows - 2, 70, 3, 0x2F, 0x2E);
  b.text(box, rows - 7, 12, "inside");
  b.field("LAST", rows - 4, 12, 10, 0x70, 'G', box);
  return b.d;
}

std::vector<Case> design_cases() {
  std::vector<Case> cases;
  cases.push_back({"border styles", border_styles()});
  cases.push_back({"joins on borders and crossings", joins()});
  cases.push_back({"colours 0 and blink", colours()});
  cases.push_back({"memory variables of every kind", memvar_fields()});
  cases.push_back({"ranges and valid clauses", harbour_clauses(), 25, false, Dbase::kRefused});
  cases.push_back({"picture functions", picture_functions()});
  cases.push_back({"database fields", database_fields()});
  cases.push_back({"quotes, ampersands, control characters", quotes_and_macros()});
  cases.push_back({"long runs", long_runs()});
  cases.push_back({"flat mode", flat_screen(), 25, true});
  cases.push_back({"43 rows", tall(43), 43});
  cases.push_back({"50 rows", tall(50), 50});
  cases.push_back({"50 rows, flat", tall(50), 50, true});
  return cases;
}

// Clipper's GET takes RANGE with both bounds and without VALID only.
Dbase dbase_fate(const InfoDesign& d) {
  for (const InfoField& f : d.fields)
    if (f.say_get != 'S' && f.range_low && !f.range_low->empty() &&
        ((f.valid && !f.valid->empty()) || !f.range_high || f.range_high->empty()))
      return Dbase::kRefused;
  return Dbase::kPaints;
}

// Golden cases that write a program, with the Info file their session saved
// of the same design.
struct GoldenProgram {
  const char* dir;
  const char* prg;
  const char* inf;
  CodeStyle style;  // the style the session wrote the program in
};
const GoldenProgram kGoldenPrograms[] = {
    {"info-save-load-overlay", "A.PRG", "B.INF", CodeStyle::kDbase},
    {"code-style-harbour", "ORDER.PRG", "ORDER.INF", CodeStyle::kHarbour},
};

// ------------------------------------------------------------- the drivers ----
struct Table {
  std::string file;
  std::vector<const InfoField*> fields;
};

// The tables the database fields of a design name, for the driver to make.
std::vector<Table> tables_of(const InfoDesign& d) {
  std::vector<Table> tables;
  for (const Layer& l : d.layers) {
    if (l.field < 0) continue;
    const InfoField& f = d.fields[size_t(l.field)];
    if (f.field_memvar != 'F' || f.dbf_name.empty()) continue;
    auto it = std::find_if(tables.begin(), tables.end(), [&](const Table& t) {
      return strcasecmp(t.file.c_str(), f.dbf_name.c_str()) == 0;
    });
    if (it == tables.end()) it = tables.insert(tables.end(), Table{f.dbf_name, {}});
    it->fields.push_back(&f);
  }
  return tables;
}

std::string table_structure(const Table& t) {
  std::string s = "{";
  for (const InfoField* f : t.fields) {
    const char type = f->type == 'F' ? 'N' : f->type == 'M' ? 'C' : f->type;
    if (s.size() > 1) s += ", ";
    s += "{\"" + std::string(f->name) + "\", \"" + type + "\", " + std::to_string(f->length) + ", " +
         std::to_string(f->decimals) + "}";
  }
  return s + "}";
}


using hbtest::field_cells_of;
using hbtest::screen_differences;

// One design on its way through the export and the programs.
struct Prepared {
  const Case* c = nullptr;
  std::string id;     // NN: the programs are DNN.PRG and HNN.PRG
  Bytes image;        // the design's IMG
  std::vector<bool> by_attribute;
};

std::string shot(const std::string& name) { return "   Shot(\"" + name + "\")\r\n"; }

const char kShot[] =
    "STATIC PROCEDURE Shot(cName)\r\n"
    "   CLEAR TYPEAHEAD\r\n"
    "   hb_MemoWrit(cName + \".SCR\", SaveScreen(0, 0, MaxRow(), MaxCol()))\r\n"
    "   RETURN\r\n\r\n";

// Restores the MEM file's screen variable (named as the file), shows it,
// and saves it again with Harbour's own SAVE TO.
const char kMemCheck[] =
    "STATIC PROCEDURE MemCheck(cName, nRows)\r\n"
    "   RESTORE FROM (cName + \".MEM\") ADDITIVE\r\n"
    "   SetMode(nRows, 80)\r\n"
    "   RestScreen(0, 0, nRows - 1, 79, &cName)\r\n"
    "   hb_MemoWrit(cName + \".SCR\", SaveScreen(0, 0, MaxRow(), MaxCol()))\r\n"
    "   SAVE ALL LIKE (cName) TO (cName + \".HBM\")\r\n"
    "   RETURN\r\n\r\n";

// A Clipper MEM file of a golden case, restored as the designs' files are:
// its variable is named as the file, its rows told by its length.
struct GoldenMem {
  std::string name;
  int rows = 25;
  Bytes bytes;
};

std::vector<GoldenMem> golden_clipper_mems() {
  std::vector<GoldenMem> mems;
  const fs::path cases = fs::path(SOLKAVER_GOLDEN_DIR) / "cases";
  for (const auto& e : fs::recursive_directory_iterator(cases)) {
    if (!e.is_regular_file() || e.path().extension() != ".MEM") continue;
    if (e.path().parent_path().filename() != "files") continue;
    Bytes b = read_file(e.path());
    if (b.size() < 32 || !(b[11] & 0x80)) continue;  // FoxBASE's
    mems.push_back({e.path().stem().string(), (b[16] + 256 * b[17] - 1) / 160, std::move(b)});
  }
  return mems;
}

std::string harbour_driver(const std::vector<Prepared>& ps, const std::vector<GoldenMem>& mems) {
  std::string main = std::string(kTypistQueue) + "PROCEDURE Main()\r\n\r\n   TypistStart()\r\n";
  std::set<std::string> made;
  for (const Prepared& p : ps)
    for (const Table& t : tables_of(p.c->design))
      if (made.insert(t.file).second) main += "   dbCreate(\"" + t.file + "\", " + table_structure(t) + ")\r\n";
  for (const Prepared& p : ps) {
    // The form restores the screen it found: the shot is taken while it waits.
    main += "   SetMode(25, 80)\r\n   Typed(\"H" + p.id + "\", Chr(27))\r\n   H" + p.id + "()\r\n";
    if (!p.c->flat) main += "   MemCheck(\"M" + p.id + "\", " + std::to_string(p.c->rows) + ")\r\n";
  }
  for (const GoldenMem& m : mems) main += "   MemCheck(\"" + m.name + "\", " + std::to_string(m.rows) + ")\r\n";
  return main + "\r\n   RETURN\r\n\r\n" + kTypist + kMemCheck;
}

std::string dbase_driver(const std::vector<Prepared>& ps) {
  std::string main = "PROCEDURE Main()\r\n\r\n   PRIVATE GetList := {}\r\n";
  std::string runs;
  for (const Prepared& p : ps) {
    if (p.c->dbase == Dbase::kRefused) continue;
    main += "   RunD" + p.id + "()\r\n";
    runs += "STATIC PROCEDURE RunD" + p.id + "()\r\n\r\n";
    // The seed's program declares nothing: each field is a memory variable
    // as wide as the field.
    std::set<std::string> names;
    for (const Layer& l : p.c->design.layers)
      if (l.field >= 0 && !p.c->flat) {
        const InfoField& f = p.c->design.fields[size_t(l.field)];
        if (names.insert(f.name).second)
          runs += "   PRIVATE " + std::string(f.name) + " := Space(" + std::to_string(f.length) + ")\r\n";
      }
    runs += "   SetMode(" + std::to_string(p.c->rows) + ", 80)\r\n   KEYBOARD Chr(27)\r\n   D" + p.id + "()\r\n" +
            shot("D" + p.id) + "   RETURN\r\n\r\n";
  }
  return main + "\r\n   RETURN\r\n\r\n" + runs + kShot;
}

}  // namespace

namespace {
std::string two_digits(size_t i) { return (i < 10 ? "0" : "") + std::to_string(i); }

// Every golden case that writes a program is listed above.
void expect_golden_programs_listed() {
  const fs::path cases = fs::path(SOLKAVER_GOLDEN_DIR) / "cases";
  for (const auto& e : fs::recursive_directory_iterator(cases)) {
    if (!e.is_regular_file() || e.path().extension() != ".PRG") continue;
    const std::string dir = e.path().parent_path().parent_path().filename().string();
    const bool listed = std::any_of(std::begin(kGoldenPrograms), std::end(kGoldenPrograms), [&](const GoldenProgram& g) {
      return dir == g.dir && e.path().filename() == g.prg;
    });
    EXPECT_TRUE(listed) << e.path() << ": add it to kGoldenPrograms with the Info file of its design";
  }
}

// The program the golden session wrote is what the export writes of the
// Info file it saved (named as it was: the Harbour style names its procedure after it).
void expect_golden_program(const GoldenProgram& g, const fs::path& inf, const fs::path& work) {
  const fs::path made = work / "golden" / g.prg;
  fs::create_directories(made.parent_path());
  const std::string style = g.style == CodeStyle::kHarbour ? "harbour" : "dbase";
  const Ran r = run(std::string(SOLKAVER_EXPORT) + " " + inf.string() + " --style " + style + " --prg " + made.string());
  EXPECT_EQ(r.status, 0) << r.output;
  const Bytes wrote = read_file(fs::path(SOLKAVER_GOLDEN_DIR) / "cases" / g.dir / "files" / g.prg);
  EXPECT_TRUE(read_file(made) == wrote) << g.dir << ": " << g.inf << " is not the design of " << g.prg;
}

// The lines Harbour names in errors ("FILE(N) Error") that hold no GET with a RANGE.
std::string refusals_elsewhere(const Bytes& prg, const std::string& output, const std::string& file) {
  std::vector<std::string> lines;
  std::stringstream ss(std::string(prg.begin(), prg.end()));
  for (std::string l; std::getline(ss, l);) lines.push_back(l);
  std::string out;
  for (size_t at = 0; (at = output.find(file + "(", at)) != std::string::npos;) {
    at += file.size() + 1;
    const size_t n = size_t(std::atoi(output.c_str() + at));
    if (output.compare(output.find(')', at), 8, ") Error ") != 0) continue;
    const std::string& line = n >= 1 && n <= lines.size() ? lines[n - 1] : std::string();
    if (line.find(" GET ") == std::string::npos || line.find(" RANGE ") == std::string::npos)
      out += "line " + std::to_string(n) + ": " + line + "; ";
  }
  return out;
}

// The export of one design: both programs, its image and its Clipper MEM file.
Prepared prepare(const Case& c, size_t index, const fs::path& work, const fs::path& hdir, const fs::path& ddir) {
  Prepared p;
  p.c = &c;
  p.id = two_digits(index);
  const fs::path inf = work / ("D" + p.id + ".INF");
  write_bytes(inf, encode_info(c.design));
  const std::string rows = " --rows " + std::to_string(c.rows);
  const std::string dprg = (ddir / ("D" + p.id + ".PRG")).string(), hprg = (hdir / ("H" + p.id + ".PRG")).string();
  const Ran a = run(std::string(SOLKAVER_EXPORT) + " " + inf.string() + rows + " --style dbase --prg " + dprg + " --img " +
                    (work / ("D" + p.id + ".IMG")).string() + " --clipper-mem " + (hdir / ("M" + p.id + ".MEM")).string());
  const Ran b = run(std::string(SOLKAVER_EXPORT) + " " + inf.string() + rows + " --style harbour --prg " + hprg);
  EXPECT_EQ(a.status, 0) << c.name << ": " << a.output;
  EXPECT_EQ(b.status, 0) << c.name << ": " << b.output;
  p.image = read_file(work / ("D" + p.id + ".IMG"));
  if (c.flat) {
    // Flat mode: the programs of the screen as shown.
    const std::vector<Cell> screen = composed_screen(c.design, c.rows);
    write_file(dprg, program_code(CodeStyle::kDbase, c.design, dprg, screen.data(), c.rows));
    write_file(hprg, program_code(CodeStyle::kHarbour, c.design, hprg, screen.data(), c.rows));
    p.by_attribute.assign(screen.size(), false);
  } else {
    p.by_attribute = field_cells_of(c.design, c.rows);
  }
  return p;
}
}  // namespace

TEST(Harbour, ProgramsPaintTheirDesignsAndClipperMemFilesRestore) {
  const std::string hbmk2 = find_hbmk2();
  if (hbmk2.empty() && std::getenv("SOLKAVER_REQUIRE_HARBOUR")) FAIL() << "SOLKAVER_REQUIRE_HARBOUR is set but no hbmk2 was found";
  if (hbmk2.empty())
    GTEST_SKIP() << "SKIPPED: the Harbour tests need hbmk2 (HARBOUR_BIN, build/harbour/bin or PATH); "
                    "make test builds it from third_party/harbour";
  expect_golden_programs_listed();
  TempDir work;
  // SOLKAVER_HARBOUR_KEEP=DIR keeps the programs and screens there to look at.
  struct Keep {
    const fs::path& from;
    ~Keep() {
      if (const char* to = std::getenv("SOLKAVER_HARBOUR_KEEP")) {
        std::error_code ec;
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
      }
    }
  } keep{work.path};
  const fs::path hdir = work.path / "harbour", ddir = work.path / "dbase";
  fs::create_directories(hdir);
  fs::create_directories(ddir);

  std::vector<Case> cases = design_cases();
  std::map<size_t, const GoldenProgram*> golden_at;
  for (const GoldenProgram& g : kGoldenPrograms) {
    const fs::path files = fs::path(SOLKAVER_GOLDEN_DIR) / "cases" / g.dir / "files";
    const Bytes inf = read_file(files / g.inf);
    InfoReadResult read = decode_info(inf.data(), inf.size());
    ASSERT_EQ(read.status, InfoStatus::kOk) << g.dir;
    golden_at[cases.size()] = &g;
    cases.push_back({std::string("golden case ") + g.dir, read.design, 25, false, dbase_fate(read.design)});
  }

  std::vector<Prepared> ps;
  std::vector<std::string> hprgs, dprgs;
  for (size_t i = 0; i < cases.size(); i++) {
    ps.push_back(prepare(cases[i], i, work.path, hdir, ddir));
    hprgs.push_back("H" + ps.back().id + ".PRG");
    if (cases[i].dbase != Dbase::kRefused) dprgs.push_back("D" + ps.back().id + ".PRG");
    if (golden_at.count(i)) expect_golden_program(*golden_at[i], work.path / ("D" + ps.back().id + ".INF"), work.path);
  }
  const std::vector<GoldenMem> mems = golden_clipper_mems();
  EXPECT_FALSE(mems.empty()) << "no golden case writes a Clipper MEM file";
  for (const GoldenMem& m : mems) {
    ASSERT_FALSE(fs::exists(hdir / (m.name + ".MEM"))) << m.name << ".MEM: two golden cases write it";
    write_bytes(hdir / (m.name + ".MEM"), m.bytes);
  }
  write_file(hdir / "hdrv.prg", harbour_driver(ps, mems));
  write_file(ddir / "ddrv.prg", dbase_driver(ps));

  // Both builds at once: the Harbour style as strict as the compiler goes.
  auto hbuild = std::async(std::launch::async, [&] { return compile(hbmk2, hdir, "-w3 -es2", "hrun", "hdrv.prg", hprgs); });
  auto dbuild = std::async(std::launch::async, [&] { return compile(hbmk2, ddir, "", "drun", "ddrv.prg", dprgs); });
  // The dBASE III programs of the designs marked refused: Clipper's syntax
  // refuses each of them, at a GET with a RANGE.
  std::vector<Ran> refused;
  for (const Prepared& p : ps) {
    if (p.c->dbase != Dbase::kRefused) continue;
    refused.push_back(run("cd '" + ddir.string() + "' && '" + hbmk2 + "' -q -s D" + p.id + ".PRG"));
    SCOPED_TRACE(p.c->name);
    EXPECT_NE(refused.back().status, 0) << "Harbour takes the program of a design marked refused";
    EXPECT_NE(refused.back().output.find("Syntax error"), std::string::npos) << refused.back().output;
    EXPECT_EQ(refusals_elsewhere(read_file(ddir / ("D" + p.id + ".PRG")), refused.back().output, "D" + p.id + ".PRG"), "");
  }
  EXPECT_FALSE(refused.empty()) << "no design is marked refused";
  const Ran h = hbuild.get(), d = dbuild.get();
  ASSERT_EQ(h.status, 0) << h.output;
  EXPECT_EQ(h.output.find("Warning"), std::string::npos) << h.output;
  ASSERT_EQ(d.status, 0) << d.output;
  const Ran hr = run("cd '" + hdir.string() + "' && ./hrun"), dr = run("cd '" + ddir.string() + "' && ./drun");
  ASSERT_EQ(hr.status, 0) << hr.output;
  ASSERT_EQ(dr.status, 0) << dr.output;

  for (const Prepared& p : ps) {
    SCOPED_TRACE(p.c->name);
    EXPECT_EQ(screen_differences(read_file(hdir / ("H" + p.id + ".SCR")), p.image, p.by_attribute), "") << "Harbour style";
    if (p.c->dbase == Dbase::kPaints) {
      EXPECT_EQ(screen_differences(read_file(ddir / ("D" + p.id + ".SCR")), p.image, p.by_attribute), "") << "dBASE III style";
    }
    if (p.c->flat) continue;
    const std::vector<bool> exact(p.by_attribute.size(), false);
    EXPECT_EQ(screen_differences(read_file(hdir / ("M" + p.id + ".SCR")), p.image, exact), "") << "Clipper MEM restored";
    EXPECT_TRUE(read_file(hdir / ("M" + p.id + ".MEM")) == read_file(hdir / ("M" + p.id + ".HBM")))
        << "Clipper MEM file differs from Harbour's SAVE TO";
  }
  for (const GoldenMem& m : mems) {
    SCOPED_TRACE("golden " + m.name + ".MEM");
    const Bytes screen(m.bytes.begin() + 32, m.bytes.begin() + 32 + m.rows * 160);
    EXPECT_EQ(screen_differences(read_file(hdir / (m.name + ".SCR")), screen, {}), "") << "restored";
    EXPECT_TRUE(read_file(hdir / (m.name + ".HBM")) == m.bytes) << "differs from Harbour's SAVE TO";
  }
}
