// The Harbour / Clipper forms as an application uses them: compiled with
// Harbour at -w3 -es2, called by a small caller program (or run on their own
// on a pseudo-terminal), keys typed when the form waits, and the table read
// back from its bytes: edits saved, Esc leaves the file as it was, --new
// appends with the defaults, a second call works, the caller's memory
// variables and open table are used, the table is found whatever the case of
// its file names, a record another process holds gives the message and .F.,
// and VALID and RANGE refuse bad values of database fields.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "files/design_builder.h"
#include "files/info.h"
#include "harbour/harbour_run.h"
#include "harness.h"
#include "program/program.h"

namespace {
using namespace hbtest;

constexpr char kCtrlY[] = "\x19";  // a GET's text from the cursor on deleted
constexpr char kEnter[] = "\r";
constexpr char kDown[] = "\x18";
constexpr char kPgDn[] = "\x03";
constexpr char kEsc[] = "\x1b";

InfoField& from_table(InfoField& f, char type, int decimals = 0) {
  f.dbf_name = "CUSTOMER.DBF";
  f.alias = "CUST";
  f.type = type;
  f.decimals = uint8_t(decimals);
  return f;
}

// A customer form. Its GETs, in the screen's order: CUSTNO (VALID), NAME (a
// database field beside a memory variable NAME; its VALID names NAME), the
// memory variable NAME, BALANCE (RANGE), SINCE (a VALID through the alias),
// NOTES (a memo), REMARK (a memory variable, the lowest Layer of all).
InfoDesign customer_form() {
  DesignBuilder b(0x1F);
  InfoField& remark = b.field("REMARK", 12, 12, 15, 0x70, 'G');
  remark.field_memvar = 'M';
  b.text(0, 1, 2, "Customer");
  b.text(0, 0, 56, "top row text");  // where READ's scoreboard would write
  from_table(b.field("CUSTNO", 2, 12, 5, 0x70, 'G'), 'N').valid = "CUSTNO > 0";
  InfoField& name = from_table(b.field("NAME", 3, 12, 20, 0x70, 'G'), 'C');
  name.default_value = "\"Smith, J.\"";
  name.valid = "!Empty(NAME)";
  b.field("NAME", 4, 12, 10, 0x70, 'G').field_memvar = 'M';
  InfoField& balance = from_table(b.field("BALANCE", 5, 12, 10, 0x70, 'G'), 'N', 2);
  balance.range_low = "0";
  balance.range_high = "99999";
  from_table(b.field("SINCE", 6, 12, 8, 0x70, 'G'), 'D').valid = "CUST->SINCE <= Date()";
  from_table(b.field("NOTES", 7, 12, 15, 0x70, 'G'), 'M');
  from_table(b.field("CODE", 8, 12, 4, 0x4F, 'S'), 'C').default_value = "\"NEW\"";
  return b.d;
}

InfoDesign tall_form() {
  DesignBuilder b(0x1F, 43);
  b.text(0, 42, 0, "the last of 43 rows");
  b.field("LAST", 40, 10, 6, 0x70, 'G').field_memvar = 'M';
  return b.d;
}

// The caller: `./fdrv SCENARIO`; each writes what the form returned (and
// what the caller saw) to RESULT.
const char kDriver[] = R"prg(
PROCEDURE Main( cScenario )

   LOCAL cOut := "", cScreen
   MEMVAR REMARK

   TypistStart()
   SetMode( 25, 80 )
   DO CASE
   CASE cScenario == "setup"
      dbCreate( "customer", { { "CUSTNO", "N", 5, 0 }, { "NAME", "C", 30, 0 }, { "BALANCE", "N", 10, 2 }, ;
         { "SINCE", "D", 8, 0 }, { "NOTES", "M", 10, 0 }, { "CODE", "C", 4, 0 } } )
      USE customer
      APPEND BLANK
      REPLACE CUSTNO WITH 5, NAME WITH "Old name", BALANCE WITH 1.5, CODE WITH "OLD"
      APPEND BLANK
      REPLACE CUSTNO WITH 6, NAME WITH "Second", CODE WITH "TWO"
      USE
      RETURN
   CASE cScenario == "lock"
      USE customer SHARED
      RLock()
      hb_MemoWrit( "LOCKED", "" )
      DO WHILE ! File( "RELEASE" )
         hb_idleSleep( 0.05 )
      ENDDO
      RETURN
   CASE cScenario == "caller"
      PRIVATE REMARK := "the caller's"
      USE customer ALIAS CUST SHARED
      GO 2
      SET COLOR TO "GR+/B"
      @ 3, 3 SAY "the caller's screen"
      SetPos( 5, 7 )
      SetCursor( 2 )
      cScreen := SaveScreen( 0, 0, MaxRow(), MaxCol() )
      Typed( "FORM", Replicate( Chr( 24 ), 6 ) + Chr( 25 ) + "typed" + Chr( 13 ) )
      cOut := hb_ValToExp( CUSTENT( .F. ) ) + " " + REMARK + " " + hb_ValToExp( Select( "CUST" ) > 0 ) + " " + ;
         hb_ntos( CUST->( RecNo() ) ) + " " + Alias() + " " + SetColor() + " " + hb_ntos( Row() ) + "," + ;
         hb_ntos( Col() ) + " " + hb_ntos( SetCursor() ) + " " + hb_ValToExp( SaveScreen( 0, 0, MaxRow(), MaxCol() ) == cScreen )
   CASE cScenario == "twice"
      Typed( "FORM", Chr( 25 ) + "11" + Chr( 3 ) )
      cOut := hb_ValToExp( CUSTENT( .F. ) )
      Typed( "FORM", Chr( 25 ) + "12" + Chr( 3 ) )
      cOut += " " + hb_ValToExp( CUSTENT( .F. ) )
   CASE cScenario == "tall"
      Typed( "FORM", "" )
      cOut := hb_ValToExp( TALL( .F. ) )
   OTHERWISE
      Typed( "FORM", hb_MemoRead( "KEYS" ) )
      Typed( "AGAIN", iif( cScenario == "wait", "", Chr( 27 ) ) )
      cOut := hb_ValToExp( CUSTENT( cScenario == "new" ) )
   ENDCASE
   hb_MemoWrit( "RESULT", cOut )

   RETURN
)prg";

// --------------------------------------------------------- the table read ----
using Record = std::map<std::string, std::string>;

// The records of a DBF file, each field's text trimmed; a memo field's
// text read from its DBT file.
std::vector<Record> read_dbf(const fs::path& dbf, const fs::path& dbt) {
  const Bytes b = read_file(dbf), memo = read_file(dbt);
  std::vector<Record> out;
  if (b.size() < 32) return out;
  auto u16 = [&](size_t at) { return size_t(b[at] | b[at + 1] << 8); };
  const size_t count = b[4] | b[5] << 8 | b[6] << 16 | size_t(b[7]) << 24, header = u16(8), length = u16(10);
  struct Field {
    std::string name;
    char type;
    size_t at, len;
  };
  std::vector<Field> fields;
  for (size_t at = 32, pos = 1; at + 32 <= header && b[at] != 0x0D; at += 32) {
    fields.push_back({std::string(reinterpret_cast<const char*>(&b[at])), char(b[at + 11]), pos, b[at + 16]});
    pos += b[at + 16];
  }
  auto trim = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
  };
  for (size_t r = 0; r < count && header + (r + 1) * length <= b.size(); r++) {
    Record rec;
    for (const Field& f : fields) {
      std::string v = trim(std::string(reinterpret_cast<const char*>(&b[header + r * length + f.at]), f.len));
      if (f.type == 'M') {
        const size_t block = v.empty() ? 0 : size_t(std::stoul(v)) * 512;
        v.clear();
        for (size_t i = block; block && i < memo.size() && memo[i] != 0x1A; i++) v += char(memo[i]);
      }
      rec[f.name] = v;
    }
    out.push_back(rec);
  }
  return out;
}

// ------------------------------------------------------------- the runs ----
struct Forms {
  std::string hbmk2;
  TempDir dir;
  fs::path build;
  // SOLKAVER_HARBOUR_KEEP=DIR keeps the programs and the tables there to look at.
  ~Forms() {
    if (const char* to = std::getenv("SOLKAVER_HARBOUR_KEEP")) {
      std::error_code ec;
      fs::create_directories(fs::path(to) / "forms", ec);
      fs::copy(dir.path, fs::path(to) / "forms", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    }
  }

  // The caller and both forms, with the terminal-less and the terminal driver.
  bool make() {
    build = dir.path / "build";
    fs::create_directories(build);
    write_file(build / "CUSTENT.PRG", harbour_code(customer_form(), "CUSTENT.PRG"));
    write_file(build / "TALL.PRG", harbour_code(tall_form(), "TALL.PRG"));
    write_file(build / "fdrv.prg", std::string(kTypistQueue) + kDriver + kTypist);
    const Ran a = compile(hbmk2, build, "-w3 -es2", "fdrv", "fdrv.prg", {"CUSTENT.PRG", "TALL.PRG"});
    EXPECT_EQ(a.status, 0) << a.output;
    EXPECT_EQ(a.output.find("Warning"), std::string::npos) << a.output;
    const Ran b = run("cd '" + build.string() + "' && '" + hbmk2 + "' -q -w3 -es2 -gttrm -oftrm fdrv.prg CUSTENT.PRG TALL.PRG");
    EXPECT_EQ(b.status, 0) << b.output;
    const Ran c = run("cd '" + build.string() + "' && '" + hbmk2 + "' -q -w3 -es2 -gttrm CUSTENT.PRG");
    EXPECT_EQ(c.status, 0) << c.output;
    return a.status == 0 && b.status == 0 && c.status == 0;
  }
  // A fresh directory with the customer table (two records) named as given.
  fs::path table(const std::string& name, const std::string& dbf = "customer.dbf", const std::string& dbt = "customer.dbt") {
    const fs::path d = dir.path / name;
    fs::create_directories(d);
    EXPECT_EQ(run("cd '" + d.string() + "' && '" + (build / "fdrv").string() + "' setup").status, 0);
    if (dbf != "customer.dbf") fs::rename(d / "customer.dbf", d / dbf);
    if (dbt != "customer.dbt") fs::rename(d / "customer.dbt", d / dbt);
    return d;
  }
  std::string call(const fs::path& d, const std::string& scenario, const std::string& keys = "") {
    write_file(d / "KEYS", keys);
    const Ran r = run("cd '" + d.string() + "' && '" + (build / "fdrv").string() + "' " + scenario);
    EXPECT_EQ(r.status, 0) << scenario << ": " << r.output;
    return std::string(reinterpret_cast<const char*>(read_file(d / "RESULT").data()), read_file(d / "RESULT").size());
  }
};

std::string row_of(const Bytes& screen, int row) {
  std::string s;
  for (size_t i = size_t(row) * 160; i < size_t(row + 1) * 160 && i < screen.size(); i += 2) s += char(screen[i]);
  return s;
}

// Typed into the customer form: refused values first where a clause must
// refuse them (0, -5, a year after today), then good ones.
std::string edit_keys() {
  const std::string y = kCtrlY, e = kEnter;
  return y + "0" + e + y + "42" + e +   // CUSTNO: VALID CUSTNO > 0
         y + "Jones" + e +              // NAME: its VALID tests the field, not the blank memory variable
         e +                            // the memory variable NAME
         y + "-5" + e + y + "250" + e + // BALANCE: RANGE 0 TO 99999
         // SINCE: 2070 is after today; 85 is 1985. A full date moves on by itself.
         y + "123170" + y + "050685" +
         y + "a long note that scrolls" + e +  // NOTES
         y + "seen" + e;                // REMARK, the last GET: accepted
}

class Form : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    forms_ = new Forms;
    forms_->hbmk2 = find_hbmk2();
    if (!forms_->hbmk2.empty()) built_ = forms_->make();
  }
  static void TearDownTestSuite() {
    delete forms_;
    forms_ = nullptr;
  }
  void SetUp() override {
    if (forms_->hbmk2.empty() && std::getenv("SOLKAVER_REQUIRE_HARBOUR")) FAIL() << "SOLKAVER_REQUIRE_HARBOUR is set but no hbmk2 was found";
    if (forms_->hbmk2.empty()) GTEST_SKIP() << "SKIPPED: the form tests need hbmk2 (make test builds it)";
    ASSERT_TRUE(built_);
  }
  static Forms* forms_;
  static bool built_;
};
Forms* Form::forms_ = nullptr;
bool Form::built_ = false;

TEST_F(Form, EditsAreWrittenWhateverTheCaseOfTheTableFilesAndClausesRefuseBadValues) {
  const std::pair<const char*, const char*> names[] = {
      {"customer.dbf", "customer.dbt"}, {"Customer.DBF", "Customer.DBT"}, {"CUSTOMER.DBF", "CUSTOMER.DBT"}};
  for (const auto& [dbf, dbt] : names) {
    SCOPED_TRACE(dbf);
    const fs::path d = forms_->table(std::string("edit-") + dbf, dbf, dbt);
    EXPECT_EQ(forms_->call(d, "edit", edit_keys()), ".T.");
    const std::vector<Record> recs = read_dbf(d / dbf, d / dbt);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].at("CUSTNO"), "42");
    EXPECT_EQ(recs[0].at("NAME"), "Jones");
    EXPECT_EQ(recs[0].at("BALANCE"), "250.00");
    EXPECT_EQ(recs[0].at("SINCE"), "19850506");
    EXPECT_EQ(recs[0].at("NOTES"), "a long note that scrolls");
    EXPECT_EQ(recs[0].at("CODE"), "OLD");  // a SAY is not written back
    EXPECT_EQ(recs[1].at("NAME"), "Second");
  }
  // The form as it waited for the first key: the scoreboard never wrote
  // over the top row, and the long note scrolls inside its 15 Cells.
  const fs::path d = forms_->dir.path / "edit-customer.dbf";
  const Bytes shot = read_file(d / "FORM.SCR");
  EXPECT_EQ(row_of(shot, 0), std::string(56, ' ') + "top row text" + std::string(12, ' '));
  EXPECT_EQ(row_of(shot, 1).substr(0, 12), "  Customer  ");
}

TEST_F(Form, EscLeavesTheTableByteForByteAndReturnsFalse) {
  const fs::path d = forms_->table("esc");
  const Bytes dbf = read_file(d / "customer.dbf"), dbt = read_file(d / "customer.dbt");
  EXPECT_EQ(forms_->call(d, "esc", std::string(kCtrlY) + "99" + kEnter + "Changed" + kEsc), ".F.");
  EXPECT_TRUE(read_file(d / "customer.dbf") == dbf);
  EXPECT_TRUE(read_file(d / "customer.dbt") == dbt);
}

TEST_F(Form, NewAppendsARecordWithTheDefaults) {
  const fs::path d = forms_->table("new");
  EXPECT_EQ(forms_->call(d, "new", std::string(kCtrlY) + "7" + kPgDn), ".T.");
  const std::vector<Record> recs = read_dbf(d / "customer.dbf", d / "customer.dbt");
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[2].at("CUSTNO"), "7");
  EXPECT_EQ(recs[2].at("NAME"), "Smith, J.");
  EXPECT_EQ(recs[2].at("CODE"), "NEW");  // a SAY's default goes into the new record
  EXPECT_EQ(recs[0].at("CUSTNO"), "5");
}

TEST_F(Form, ASecondCallWorks) {
  const fs::path d = forms_->table("twice");
  EXPECT_EQ(forms_->call(d, "twice"), ".T. .T.");
  EXPECT_EQ(read_dbf(d / "customer.dbf", d / "customer.dbt").at(0).at("CUSTNO"), "12");
}

TEST_F(Form, TheCallersMemoryVariablesAndOpenTableAreUsed) {
  const fs::path d = forms_->table("caller");
  // The caller's REMARK holds what was typed; its table stays open on its
  // record 2, which the form edited, and its work area is current again;
  // its colour, cursor and screen are as it left them.
  EXPECT_EQ(forms_->call(d, "caller"), ".T. typed        .T. 2 CUST GR+/B,N/W,N/N,N/N,N/W 5,7 2 .T.");
}

TEST_F(Form, ARecordAnotherProcessHoldsGivesTheMessageAndFalse) {
  const fs::path d = forms_->table("locked");
  const Bytes dbf = read_file(d / "customer.dbf");
  const std::string locker = "cd '" + d.string() + "' && exec '" + (forms_->build / "fdrv").string() + "' lock";
  std::thread holder([&] { run(locker); });
  for (int i = 0; i < 200 && !fs::exists(d / "LOCKED"); i++) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(fs::exists(d / "LOCKED"));
  // The keys accept an edit; when the lock waits, the next shot and key (Esc) come.
  const std::string result = forms_->call(d, "locked", std::string(kCtrlY) + "99" + kPgDn);
  write_file(d / "RELEASE", "");
  holder.join();
  EXPECT_EQ(result, ".F.");
  EXPECT_TRUE(read_file(d / "customer.dbf") == dbf);
  EXPECT_NE(row_of(read_file(d / "AGAIN.SCR"), 24).find("Someone else is changing this record"), std::string::npos)
      << row_of(read_file(d / "AGAIN.SCR"), 24);
}

TEST_F(Form, TheLockIsTriedAgainUntilTheRecordIsFree) {
  const fs::path d = forms_->table("wait");
  const std::string locker = "cd '" + d.string() + "' && exec '" + (forms_->build / "fdrv").string() + "' lock";
  std::thread holder([&] { run(locker); });
  for (int i = 0; i < 200 && !fs::exists(d / "LOCKED"); i++) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(fs::exists(d / "LOCKED"));
  // Once the form waits with its message, the other process lets go.
  std::thread releaser([&] {
    for (int i = 0; i < 400 && !fs::exists(d / "AGAIN.SCR"); i++) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    write_file(d / "RELEASE", "");
  });
  const std::string result = forms_->call(d, "wait", std::string(kCtrlY) + "99" + kPgDn);
  releaser.join();
  holder.join();
  EXPECT_EQ(result, ".T.");
  EXPECT_NE(row_of(read_file(d / "AGAIN.SCR"), 24).find("Someone else is changing this record"), std::string::npos);
  EXPECT_EQ(read_dbf(d / "customer.dbf", d / "customer.dbt").at(0).at("CUSTNO"), "99");
}

// Run on its own in a terminal of 25 rows: ./CUSTENT and ./CUSTENT --new end
// with status 0; the tall form says it needs 43 rows and returns .F.
TEST_F(Form, RunsOnItsOwnAndATallFormInASmallTerminalSaysSo) {
  const fs::path d = forms_->table("alone");
  const std::string pty = "python3 '" + std::string(SOLKAVER_SOURCE_DIR) + "/tests/harbour/pty_run.py' ";
  const Bytes dbf = read_file(d / "customer.dbf");
  const std::string in = "cd '" + d.string() + "' && ";
  EXPECT_EQ(run(in + pty + "'\\x1b' '" + (forms_->build / "CUSTENT").string() + "'").status, 0);
  EXPECT_TRUE(read_file(d / "customer.dbf") == dbf);
  EXPECT_EQ(run(in + pty + "'\\x19" "8\\x17' '" + (forms_->build / "CUSTENT").string() + "' --new").status, 0);
  const std::vector<Record> recs = read_dbf(d / "customer.dbf", d / "customer.dbt");
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[2].at("CUSTNO"), "8");

  EXPECT_EQ(run(in + "PTY_OUT=TERMINAL " + pty + "x '" + (forms_->build / "ftrm").string() + "' tall").status, 0);
  const Bytes said = read_file(d / "RESULT"), shown = read_file(d / "TERMINAL");
  EXPECT_EQ(std::string(said.begin(), said.end()), ".F.");
  EXPECT_NE(std::string(shown.begin(), shown.end()).find("This form needs a screen of 43 rows and 80 columns"),
            std::string::npos);
}

}  // namespace
