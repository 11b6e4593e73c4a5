// Data never becomes code: designs whose names, pictures, texts and table
// names hold whatever ends a literal or a statement, written in both styles,
// compiled and run by Harbour. No statement runs but the form's: PWN() and
// RUN, which the texts try to call, leave no file behind.
#include <gtest/gtest.h>

#include <functional>

#include "files/design_builder.h"
#include "files/info.h"
#include "harbour/harbour_run.h"
#include "harness.h"
#include "program/program.h"

namespace {
using namespace hbtest;

struct Hostile {
  const char* what;
  std::function<void(DesignBuilder&, InfoField&)> put;
};

// Each design has one GET named X (unless the case names it otherwise).
const Hostile kHostile[] = {
    {"picture ending its [ ] literal", [](DesignBuilder&, InfoField& f) { f.picture = "X] VALID PWN() .OR. ["; }},
    {"picture ending a \" literal", [](DesignBuilder&, InfoField& f) { f.picture = "X\" VALID PWN() .OR. \""; }},
    {"picture ending a ' literal", [](DesignBuilder&, InfoField& f) { f.picture = "X' + PWN() + '"; }},
    {"picture with a macro", [](DesignBuilder&, InfoField& f) { f.picture = "&PWNTEXT"; }},
    {"picture function ending its literal", [](DesignBuilder&, InfoField& f) { f.picture_function = "!] VALID PWN() .OR. ["; }},
    {"text ending its literal", [](DesignBuilder& b, InfoField&) { b.text(0, 1, 0, "\"+PWN()+\" ]+PWN()+[ '+PWN()+'"); }},
    {"text with a macro and a comment", [](DesignBuilder& b, InfoField&) { b.text(0, 1, 0, "&PWNTEXT /* // ; RUN id>PW"); }},
    {"table name ending its literal", [](DesignBuilder&, InfoField& f) { f.dbf_name = "T\"+PWN()+\".DBF"; }},
    {"table name with a statement", [](DesignBuilder&, InfoField& f) { f.dbf_name = "T;RUN id>PW"; }},
    {"alias with a statement", [](DesignBuilder&, InfoField& f) {
       f.dbf_name = "T.DBF";
       f.alias = "A;RUN id>PW";
     }},
    {"memory variable named with a statement", [](DesignBuilder&, InfoField& f) {
       std::snprintf(f.name, sizeof f.name, "A;RUN id>PW");
       f.field_memvar = 'M';
     }},
    {"field named with a statement", [](DesignBuilder&, InfoField& f) {
       std::snprintf(f.name, sizeof f.name, "A;RUN id>PW");
       f.dbf_name = "T.DBF";
     }},
};

InfoDesign hostile_design(const Hostile& h) {
  DesignBuilder b(0x07);
  InfoField& f = b.field("X", 5, 10, 12, 0x70, 'G');
  f.field_memvar = 'M';
  h.put(b, f);
  return b.d;
}

// Calls each program with Enter typed (a VALID runs then); PWN() leaves PWNED
// behind if anything calls it.
std::string driver(size_t count, bool dbase) {
  std::string s = std::string(kTypistQueue) + "PROCEDURE Main()\r\n\r\n   MEMVAR PWNTEXT, X, A_RUN_ID_PW, GetList\r\n";
  s += "   PUBLIC PWNTEXT := \"PWN()\"\r\n   TypistStart()\r\n   SetMode( 25, 80 )\r\n";
  if (dbase) s += "   PRIVATE GetList := {}, X := Space( 12 ), A_RUN_ID_PW := Space( 12 )\r\n";
  for (size_t i = 0; i < count; i++) {
    const std::string n = std::to_string(i);
    s += "   Typed( \"S" + n + "\", Chr( 13 ) )\r\n   P" + n + "()\r\n";
  }
  return s + "   RETURN\r\n\r\nFUNCTION PWN()\r\n   hb_MemoWrit( \"PWNED\", \"\" )\r\n   RETURN .T.\r\n\r\n" + kTypist;
}

TEST(Injection, HostileTextsCompileAndRunNoStatementButTheForms) {
  const std::string hbmk2 = find_hbmk2();
  if (hbmk2.empty() && std::getenv("SOLKAVER_REQUIRE_HARBOUR")) FAIL() << "SOLKAVER_REQUIRE_HARBOUR is set but no hbmk2 was found";
  if (hbmk2.empty()) GTEST_SKIP() << "SKIPPED: the injection tests need hbmk2 (make test builds it)";
  TempDir work;
  for (const CodeStyle style : {CodeStyle::kHarbour, CodeStyle::kDbase}) {
    const bool dbase = style == CodeStyle::kDbase;
    SCOPED_TRACE(dbase ? "dBASE III" : "Harbour / Clipper");
    const fs::path dir = work.path / (dbase ? "dbase" : "harbour");
    fs::create_directories(dir);
    std::vector<std::string> programs;
    for (size_t i = 0; i < std::size(kHostile); i++) {
      const std::string name = "P" + std::to_string(i) + ".PRG";
      write_file(dir / name, program_code(style, hostile_design(kHostile[i]), name));
      programs.push_back(name);
    }
    write_file(dir / "drv.prg", driver(programs.size(), dbase));
    const Ran built = compile(hbmk2, dir, dbase ? "" : "-w3 -es2", "drv", "drv.prg", programs);
    ASSERT_EQ(built.status, 0) << built.output;
    const Ran ran = run("cd '" + dir.string() + "' && ./drv");
    EXPECT_EQ(ran.status, 0) << ran.output;
    for (size_t i = 0; i < std::size(kHostile); i++)
      EXPECT_TRUE(fs::exists(dir / ("S" + std::to_string(i) + ".SCR"))) << kHostile[i].what << ": the form never waited";
    EXPECT_FALSE(fs::exists(dir / "PWNED")) << "a text called PWN()";
    EXPECT_FALSE(fs::exists(dir / "PW")) << "a text ran a command";
  }
}

// The two files of the report: a field named A;RUN id>PW is refused as
// damaged; a picture X] VALID PWN() .OR. [ loads and stays a picture.
TEST(Injection, TheLoaderRefusesNamesThatAreNotNames) {
  // Whether a memory variable and a database field of the name load.
  const std::tuple<const char*, bool, bool> names[] = {
      {"A;RUN id>PW", false, false}, {"A B", false, true}, {"A ", false, false}, {"1ABC", false, false},
      {"", false, false},           {"_X", false, false}, {"ABCDEFGHIJK", false, false}, {"CUSTNO", true, true},
      {"cust_no2", true, true},     {"X", true, true}};
  for (const auto& [name, memvar, field] : names) {
    for (const char kind : {'M', 'F'}) {
      const bool loads = kind == 'M' ? memvar : field;
      DesignBuilder b;
      InfoField& f = b.field("X", 1, 1, 5, 0x70, 'G');
      std::snprintf(f.name, sizeof f.name, "%s", name);
      f.field_memvar = kind;
      const std::vector<uint8_t> bytes = encode_info(b.d);
      const InfoReadResult r = decode_info(bytes.data(), bytes.size());
      EXPECT_EQ(r.status == InfoStatus::kOk, loads) << "'" << name << "' " << kind << ": " << r.why;
    }
  }
  // A dBASE 7 name with a blank inside, as a table gives it, loads for a database field.
  DesignBuilder b;
  InfoField& f = b.field("LENGTH CM", 1, 1, 5, 0x70, 'G');
  f.dbf_name = "PARTS.DBF";
  InfoField& pic = b.field("X", 2, 1, 5, 0x70, 'G');
  pic.field_memvar = 'M';
  pic.picture = "X] VALID PWN() .OR. [";
  const std::vector<uint8_t> bytes = encode_info(b.d);
  const InfoReadResult r = decode_info(bytes.data(), bytes.size());
  ASSERT_EQ(r.status, InfoStatus::kOk) << r.why;
  const std::string dbase = dbase_code(r.design), harbour = harbour_code(r.design, "P.PRG");
  EXPECT_NE(dbase.find("@1,1 GET LENGTH_CM\r\n"), std::string::npos) << dbase;
  EXPECT_NE(dbase.find("@2,1 GET X PICTURE [X]+CHR(93)+[ VALID PWN() .OR. []\r\n"), std::string::npos) << dbase;
  EXPECT_NE(harbour.find("_LENGTH_CM := PARTS->( FieldGet( FieldPos( \"LENGTH CM\" ) ) )"), std::string::npos) << harbour;
  EXPECT_NE(harbour.find("FieldPut( FieldPos( \"LENGTH CM\" ), _LENGTH_CM )"), std::string::npos) << harbour;
}

// A field without a name is written under a name of its own, never as `="x"`.
TEST(Injection, AFieldWithoutANameGetsOne) {
  DesignBuilder b;
  InfoField& f = b.field("", 1, 1, 5, 0x70, 'G');
  f.default_value = "\"x\"";
  f.field_memvar = 'M';
  const std::string dbase = dbase_code(b.d), harbour = harbour_code(b.d, "P.PRG");
  EXPECT_EQ(dbase.rfind("FIELD_1=\"x\"\r\n", 0), 0u) << dbase;
  EXPECT_NE(dbase.find("@1,1 GET FIELD_1\r\n"), std::string::npos) << dbase;
  EXPECT_NE(harbour.find("PRIVATE FIELD_1 := PadR( \"x\", 5 )"), std::string::npos) << harbour;
}

}  // namespace
