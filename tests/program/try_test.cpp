// Try It (Alt-T): the design's form built with Harbour in a private
// directory and run on the terminal. These tests drive the program
// headless where the terminal does not matter (the refusals, the compiler's
// list, the copies of the tables) and run the real program in tmux for the
// rest (tests/terminal/try_test.sh).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "files/design_builder.h"
#include "files/files.h"
#include "harbour/harbour_run.h"
#include "harness.h"
#include "program/try_it.h"

namespace fs = std::filesystem;

namespace {

// The Harbour `make test` builds, as the Harbour tests find it.
std::string test_hbmk2() { return hbtest::find_hbmk2(); }

#define NEED_HARBOUR(hbmk2)                                                                    \
  if ((hbmk2).empty() && std::getenv("SOLKAVER_REQUIRE_HARBOUR")) FAIL() << "no hbmk2 was found"; \
  if ((hbmk2).empty()) GTEST_SKIP() << "SKIPPED: no hbmk2 (HARBOUR_BIN, build/harbour/bin or PATH; make test builds it)"

void write_bytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A card with a memory-variable GET (CODE, "AB12"), a database GET (NAME)
// and a database SAY (CITY) from CUST.DBF, and a box.
InfoDesign card() {
  DesignBuilder b(0x17);
  b.text(0, 1, 2, "Customer card");
  b.text(0, 3, 2, "Code:");
  b.text(0, 4, 2, "Name:");
  b.text(0, 5, 2, "City:");
  InfoField& code = b.field("CODE", 3, 9, 6, 0x70, 'G');
  code.field_memvar = 'M';
  code.default_value.emplace("\"AB12\"");
  InfoField& name = b.field("NAME", 4, 9, 10, 0x70, 'G');
  name.dbf_name = "CUST.DBF";
  InfoField& city = b.field("CITY", 5, 9, 12, 0x1F, 'S');
  city.dbf_name = "CUST.DBF";
  const int box = b.box(8, 10, 12, 40, 1, 0x1E);
  b.text(box, 10, 12, "PgDn accepts, Esc cancels");
  return b.d;
}

// Memory-variable GETs whose VALID clauses do not compile, one per row.
InfoDesign bad_card(int count) {
  DesignBuilder b;
  for (int k = 0; k < count; k++) {
    const std::string name = (k < 10 ? "V0" : "V") + std::to_string(k);
    InfoField& f = b.field(name.c_str(), k, 0, 5, 0x70, 'G');
    f.field_memvar = 'M';
    f.valid.emplace("LEN(");
  }
  return b.d;
}

// A default value that fails when the form starts.
InfoDesign failing_card() {
  DesignBuilder b;
  InfoField& f = b.field("TOTAL", 2, 2, 5, 0x70, 'G');
  f.field_memvar = 'M';
  f.type = 'N';
  f.default_value.emplace("1 + \"x\"");
  return b.d;
}

InfoDesign tall_card() {
  DesignBuilder b(0x07, 43);
  b.text(0, 42, 0, "the last row");
  return b.d;
}

// A DBF of one record (NAME "Smith", CITY "Leeds") with a memo, in `dir`,
// named in lower case; written by Harbour itself.
bool make_table(const std::string& hbmk2, const fs::path& dir) {
  TempDir work;
  std::ofstream(work.path / "mk.prg") << "PROCEDURE Main()\n"
                                         "   dbCreate( \"cust\", { { \"NAME\", \"C\", 10, 0 }, { \"CITY\", \"C\", 12, 0 }, "
                                         "{ \"NOTES\", \"M\", 10, 0 } } )\n"
                                         "   USE cust NEW\n   APPEND BLANK\n"
                                         "   REPLACE NAME WITH \"Smith\", CITY WITH \"Leeds\", NOTES WITH \"a memo\"\n"
                                         "   CLOSE ALL\n   RETURN\n";
  const std::string cmd = "cd '" + work.str() + "' && '" + hbmk2 + "' -q0 -gtcgi mk.prg >/dev/null 2>&1 && ./mk >/dev/null";
  if (std::system(cmd.c_str()) != 0) return false;
  fs::copy_file(work.path / "cust.dbf", dir / "cust.dbf");
  fs::copy_file(work.path / "cust.dbt", dir / "cust.dbt");
  return true;
}

// What the program shows and keeps, to compare after a try.
struct Seen {
  std::string text, attrs;
  int row, col;
  std::vector<uint8_t> info;
  int layer;
  std::string modes;
  bool operator==(const Seen&) const = default;
};
void PrintTo(const Seen& s, std::ostream* os) {
  *os << "cursor " << s.row << "," << s.col << ", Layer " << s.layer << ", modes " << s.modes << ", " << s.info.size()
      << " Info bytes, screen:\n"
      << s.text;
}
Seen seen() {
  const ModeState& m = Display.modes;
  const std::string modes = std::to_string(m.flat) + std::to_string(m.undertype) + std::to_string(m.autojoin) +
                            char(m.insert_mode) + std::to_string(m.draw_single) + std::to_string(m.draw_char) + std::to_string(m.paint_colour) +
                            std::to_string(m.status_flag) + std::to_string(Display.video.rows);
  return {headless::screen_text(), headless::screen_attrs(), pc::machine().cursor_row, pc::machine().cursor_col,
          encode_info(capture_info_design()), Display.lay.current_layer, modes};
}

// The screen at the key wait where `keys` run out, inside the command they
// started (the run unwinds after it).
std::string screen_at_end(Session& s, const std::string& keys) {
  std::string shown;
  auto kept = s.hl.on_exhausted;
  s.hl.on_exhausted = [&] { shown = headless::screen_text(); };
  s.more(keys);
  s.hl.on_exhausted = kept;
  return shown;
}

std::string row_of(const std::string& screen, int row) {
  size_t from = 0;
  for (int r = 0; r < row && from != std::string::npos; r++) from = screen.find('\n', from) + 1;
  return screen.substr(from, screen.find('\n', from) - from);
}

}  // namespace

// What stops a try before Harbour starts, each with its one line on row 0
// until a key; afterwards everything is as before and nothing was run.
TEST(TryIt, RefusalsSayWhyAndChangeNothing) {
  const std::string hbmk2 = test_hbmk2();
  struct Case {
    const char* what;
    InfoDesign design;
    const char* hbmk2_setting;  // SOLKAVER_HBMK2; nullptr: unset
    int terminal_rows;
    const char* message;
  };
  InfoDesign far_table = card();
  far_table.fields[1].dbf_name = "/etc/CUST.DBF";
  const Case cases[] = {
      {"no hbmk2 anywhere", card(), nullptr, 25, "Try It needs Harbour (hbmk2): make install-harbour, or set SOLKAVER_HBMK2"},
      {"SOLKAVER_HBMK2 names no program", card(), "/nonexistent/hbmk2", 25,
       "Try It needs Harbour (hbmk2): make install-harbour, or set SOLKAVER_HBMK2"},
      {"a 43-row design on a 25-row terminal", tall_card(), "/bin/true", 25,
       "Try It: the design has 43 rows, the terminal 25: enlarge the terminal"},
      {"the table is not there", card(), "/bin/true", 25, "Try It: CUST.DBF is not in the design's directory"},
      {"a table outside the design's directory", far_table, "/bin/true", 25,
       "Try It works on tables in the design's directory, not /etc/CUST.DBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnvKeeper env{"SOLKAVER_HBMK2", "TMPDIR"};
    const int rows = c.design.layers[0].rect.bottom + 1;
    Session s(rows == 43 ? pc::Adapter::EGA : pc::Adapter::VGA, rows);
    TempDir tmp;
    setenv("TMPDIR", tmp.str().c_str(), 1);
    if (c.hbmk2_setting) setenv("SOLKAVER_HBMK2", c.hbmk2_setting, 1);
    else unsetenv("SOLKAVER_HBMK2");
    s.hl.rows_for_programs = c.terminal_rows;
    write_bytes(s.dir.path / "CARD.INF", encode_info(c.design));
    s.design = "CARD.INF";
    ASSERT_TRUE(s.run("hello"));
    const Seen before = seen();
    ASSERT_TRUE(s.more("<Alt-T>x"));
    EXPECT_TRUE(s.hl.gathering_runs.empty());
    EXPECT_TRUE(s.hl.full_screen_runs.empty());
    EXPECT_TRUE(fs::is_empty(tmp.path));
    // The key that closed the message did nothing else: x was not typed.
    EXPECT_EQ(seen(), before);
    EXPECT_EQ(row_of(screen_at_end(s, "<Alt-T>"), 0).substr(0, std::string(c.message).size()), c.message);
  }
}

// A compile that fails lists Harbour's messages, each with its line of the
// program; PgDn and PgUp scroll; Esc goes back to the design as it was.
TEST(TryIt, CompilerMessagesAreListedWithTheirProgramLines) {
  const std::string hbmk2 = test_hbmk2();
  NEED_HARBOUR(hbmk2);
  EnvKeeper env{"SOLKAVER_HBMK2", "TMPDIR"};
  Session s;
  setenv("PATH", s.saved_path.c_str(), 1);  // hbmk2 calls the C compiler
  setenv("SOLKAVER_HBMK2", hbmk2.c_str(), 1);
  TempDir tmp;
  setenv("TMPDIR", tmp.str().c_str(), 1);
  s.hl.run_programs = true;
  write_bytes(s.dir.path / "BAD.INF", encode_info(bad_card(20)));
  s.design = "BAD.INF";
  ASSERT_TRUE(s.run(""));
  const Seen before = seen();
  ASSERT_TRUE(s.more("<Alt-T><Esc>"));
  ASSERT_EQ(s.hl.gathering_runs.size(), 1u);
  EXPECT_TRUE(s.hl.full_screen_runs.empty());
  EXPECT_EQ(seen(), before);
  // Each run below ends inside the list, which covers the screen: what the
  // one before left there does not show.
  const std::string first_page = screen_at_end(s, "<Alt-T>");
  EXPECT_EQ(row_of(first_page, 0).substr(0, 24), "Compiling BAD.PRG failed");
  // The first message and the line it is about.
  EXPECT_NE(row_of(first_page, 2).find("BAD.PRG("), std::string::npos) << first_page;
  EXPECT_NE(row_of(first_page, 2).find("Error"), std::string::npos) << first_page;
  const std::string line = std::to_string(std::atoi(row_of(first_page, 2).c_str() + 8));
  EXPECT_EQ(row_of(first_page, 3).substr(0, line.size() + 8), "  " + line + ":    @") << first_page;
  EXPECT_NE(row_of(first_page, 3).find("@ 0, 0 GET V00 "), std::string::npos) << first_page;
  EXPECT_NE(row_of(first_page, 3).find(" VALID LEN("), std::string::npos) << first_page;
  const std::string second_page = screen_at_end(s, "<Alt-T><PgDn>");
  EXPECT_NE(second_page.find("GET V19 "), std::string::npos) << second_page;
  const std::string back = screen_at_end(s, "<Alt-T><PgDn><PgUp>");
  EXPECT_NE(back.find("GET V00 "), std::string::npos) << back;
  EXPECT_EQ(back.find("GET V19 "), std::string::npos) << back;
  EXPECT_TRUE(fs::is_empty(tmp.path));
}

// Which hbmk2 a try takes: SOLKAVER_HBMK2, else the settings' directory,
// else the first on PATH. While it works the top row says so.
TEST(TryIt, HbmkIsTheSettingsThenTheConfiguredOneThenPaths) {
  struct Case {
    const char* what;
    bool env, configured;
    const char* taken;  // which of the three stand-ins
  };
  const Case cases[] = {
      {"SOLKAVER_HBMK2 first", true, true, "env"},
      {"then the settings' directory", false, true, "configured"},
      {"then PATH", false, false, "path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnvKeeper env{"SOLKAVER_HBMK2", "TMPDIR"};
    Session s;
    TempDir bins, tmp;
    // Each stand-in says which it is, as a compiler's message.
    for (const char* name : {"env", "configured", "path"}) {
      fs::create_directory(bins.path / name);
      std::ofstream(bins.path / name / "hbmk2")
          << "#!/bin/sh\necho 'CARD.PRG(1) Error E0001  the hbmk2 of " << name << "'\nexit 1\n";
      fs::permissions(bins.path / name / "hbmk2", fs::perms::owner_all);
    }
    setenv("PATH", ((bins.path / "path").string() + ":" + s.saved_path).c_str(), 1);
    if (c.env) setenv("SOLKAVER_HBMK2", (bins.path / "env" / "hbmk2").c_str(), 1);
    else unsetenv("SOLKAVER_HBMK2");
    if (c.configured) Programs.harbour_bin = (bins.path / "configured").string();
    setenv("TMPDIR", tmp.str().c_str(), 1);
    s.hl.run_programs = true;
    std::string while_compiling;
    s.hl.on_gathering = [&](const proc::Command&) { while_compiling = s.row(0); };
    write_bytes(s.dir.path / "CARD.INF", encode_info(bad_card(1)));
    s.design = "CARD.INF";
    ASSERT_TRUE(s.run(""));
    const std::string list = screen_at_end(s, "<Alt-T>");
    ASSERT_EQ(s.hl.gathering_runs.size(), 1u);
    EXPECT_EQ(s.hl.gathering_runs[0].program, (bins.path / c.taken / "hbmk2").string());
    EXPECT_EQ(while_compiling.substr(0, 23), "Compiling CARD.PRG...  ") << while_compiling;
    EXPECT_NE(row_of(list, 2).find(std::string("the hbmk2 of ") + c.taken), std::string::npos) << list;
  }
}

// The form runs in a private directory (mode 0700) beside copies of its
// table and memo file, found whatever the case of their names and named as
// Harbour opens them; the directory goes afterwards.
TEST(TryIt, TheFormRunsOnCopiesInAPrivateDirectory) {
  const std::string hbmk2 = test_hbmk2();
  NEED_HARBOUR(hbmk2);
  EnvKeeper env{"SOLKAVER_HBMK2", "TMPDIR"};
  TempDir tables, tmp;
  ASSERT_TRUE(make_table(hbmk2, tables.path));
  setenv("SOLKAVER_HBMK2", hbmk2.c_str(), 1);
  setenv("TMPDIR", tmp.str().c_str(), 1);
  auto session = [&](Session& s) {
    setenv("PATH", s.saved_path.c_str(), 1);  // hbmk2 calls the C compiler
    for (const char* t : {"cust.dbf", "cust.dbt"}) fs::copy_file(tables.path / t, s.dir.path / t);
    write_bytes(s.dir.path / "CARD.INF", encode_info(card()));
    s.design = "CARD.INF";
    s.hl.run_programs = true;
  };
  // Typing, then the box entered with insert mode and single lines on. The
  // main loop starts on the background each time it is entered: what a try
  // leaves is compared within one run, against a run without it.
  const std::string setup = "hello<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Tab><Tab><Grey+><Ins><Ctrl-S>";
  Seen before;
  {
    Session s;
    session(s);
    ASSERT_TRUE(s.run(setup));
    ASSERT_NE(Display.lay.current_layer, 0);
    before = seen();
  }
  Session s;
  session(s);
  std::string dir;
  mode_t mode = 0;
  bool copies_equal = false;
  s.hl.on_full_screen = [&](const proc::Command& c) {
    dir = c.dir;
    struct stat st{};
    ::stat(dir.c_str(), &st);
    mode = st.st_mode & 07777;
    copies_equal = read_bytes(fs::path(dir) / "CUST.DBF") == read_bytes(s.dir.path / "cust.dbf") &&
                   read_bytes(fs::path(dir) / "CUST.dbt") == read_bytes(s.dir.path / "cust.dbt");
    std::ofstream(fs::path(dir) / "SOLKAVER_TRY.OUT") << "cancelled";
    return 0;
  };
  ASSERT_TRUE(s.run(setup + "<Alt-T>x"));
  ASSERT_EQ(s.hl.full_screen_runs.size(), 1u);
  EXPECT_EQ(fs::path(dir).parent_path(), tmp.path);
  EXPECT_EQ(mode, 0700u);
  EXPECT_TRUE(copies_equal);
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_EQ(seen(), before);
  // The try made no step of the history: the typing before it is undone first.
  ASSERT_TRUE(s.more("<Alt-BS>"));
  EXPECT_EQ(s.row(0).substr(0, 5), "     ") << s.row(0);
  ASSERT_TRUE(s.more("<Alt-R>"));
  EXPECT_EQ(s.row(0).substr(0, 5), "hello") << s.row(0);
  EXPECT_EQ(row_of(screen_at_end(s, "<Alt-T>"), 0).substr(0, 20), "CARD.PRG: cancelled ");
}

// The real program in tmux: the form on the terminal, cell for cell, keys
// typed into it, and everything as before afterwards.
TEST(TryIt, InATerminal) {
  const std::string hbmk2 = test_hbmk2();
  NEED_HARBOUR(hbmk2);
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "SKIPPED: no tmux";
  TempDir fixtures;
  ASSERT_TRUE(make_table(hbmk2, fixtures.path));
  write_bytes(fixtures.path / "TRYME.INF", encode_info(card()));
  write_bytes(fixtures.path / "BAD.INF", encode_info(bad_card(20)));
  write_bytes(fixtures.path / "BOOM.INF", encode_info(failing_card()));
  const std::string out = (fixtures.path / "output").string();
  const std::string cmd = "bash '" SOLKAVER_SOURCE_DIR "/tests/terminal/try_test.sh' '" SOLKAVER_PROGRAM "' '" SOLKAVER_EXPORT
                          "' '" SOLKAVER_HELP_FILE "' '" + hbmk2 + "' '" + fixtures.str() + "' >'" + out + "' 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(status, 0) << read_bytes(out);
}
