// Rules of the programs that decide whether they work: the pictures of
// numbers and of long GETs, the aliases of tables, GetList for every GET,
// and the flat program of a design taller than the screen it is shown on.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "files/design_builder.h"
#include "files/info.h"
#include "harness.h"
#include "program/clauses.h"
#include "program/program.h"

namespace {

struct PictureCase {
  char type;
  int length, decimals;
  const char *function, *tmpl, *say_get;
  const char* harbour;  // the PICTURE clause of the Harbour / Clipper style ("" for none)
  const char* dbase;    // and of the dBASE III style
};

TEST(ProgramRules, Pictures) {
  const PictureCase cases[] = {
      {'N', 3, 2, nullptr, nullptr, "G", " PICTURE \"999\"", ""},  // no room for a point and two decimals
      {'N', 4, 2, nullptr, nullptr, "G", " PICTURE \"9.99\"", ""},
      {'N', 8, 2, nullptr, nullptr, "S", " PICTURE \"99999.99\"", ""},
      {'N', 5, 0, nullptr, nullptr, "G", " PICTURE \"99999\"", ""},
      {'C', 10, 0, nullptr, nullptr, "G", " PICTURE \"@S10\"", ""},  // a longer value scrolls in the Cells
      {'M', 15, 0, nullptr, nullptr, "G", " PICTURE \"@S15\"", ""},
      {'C', 10, 0, nullptr, nullptr, "S", "", ""},
      {'C', 6, 0, "!", "AA-999", "G", " PICTURE \"@! AA-999\"", " PICTURE [@! AA-999]"},
      {'C', 8, 0, "@!", nullptr, "G", " PICTURE \"@!S8\"", " PICTURE [@!]"},
      {'C', 8, 0, "@S4", nullptr, "G", " PICTURE \"@S4\"", " PICTURE [@S4]"},
      {'N', 9, 2, "@Z", nullptr, "S", " PICTURE \"@Z 999999.99\"", " PICTURE [@Z]"},
      {'C', 6, 0, nullptr, "AA-999", "G", " PICTURE \"AA-999\"", " PICTURE [AA-999]"},
  };
  for (const PictureCase& c : cases) {
    DesignBuilder b;
    InfoField& f = b.field("F", 1, 1, c.length, 0x70, c.say_get[0]);
    f.type = c.type;
    f.decimals = uint8_t(c.decimals);
    f.field_memvar = 'M';
    if (c.function) f.picture_function = c.function;
    if (c.tmpl) f.picture = c.tmpl;
    const std::string h = harbour_code(b.d, "P.PRG"), d = dbase_code(b.d);
    const std::string verb = c.say_get[0] == 'S' ? " SAY F" : " GET F";
    const std::string label = std::string(1, c.type) + std::to_string(c.length) + "," + std::to_string(c.decimals) +
                              " " + (c.function ? c.function : "") + " " + (c.tmpl ? c.tmpl : "");
    EXPECT_NE(h.find("   @ 1, 1" + verb + c.harbour + " COLOR "), std::string::npos) << label << "\n" << h;
    EXPECT_NE(d.find("@1,1" + verb + c.dbase + "\r\n"), std::string::npos) << label << "\n" << d;
  }
}

TEST(ProgramRules, AliasesNeverNameMemoryVariablesOrAnotherTable) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"M.DBF", "", "M_2"},        {"MEMVAR.DBF", "", "MEMVAR_2"}, {"FIELD.DBF", "", "FIELD_2"},
      {"CUST.DBF", "M", "CUST"},   {"CUST.DBF", "", "CUST"},       {"C:\\DATA\\CUST.DBF", "CU", "CU"},
      {"cust", "", "CUST"},
  };
  for (const auto& [table, alias, expected] : cases) {
    DesignBuilder b;
    InfoField& f = b.field("NAME", 1, 1, 5, 0x70, 'G');
    f.dbf_name = table;
    f.alias = alias;
    const std::string h = harbour_code(b.d, "P.PRG");
    EXPECT_NE(h.find(std::string(", \"") + expected + "\", .F."), std::string::npos) << table << " " << alias << "\n" << h;
    EXPECT_NE(h.find(std::string("      SELECT ") + expected + "\r\n"), std::string::npos) << table << " " << alias;
  }
  // Two tables of one alias: the second is named after its own file.
  DesignBuilder b;
  b.field("A", 1, 1, 5, 0x70, 'G').dbf_name = "ONE.DBF";
  InfoField& two = b.field("B", 2, 1, 5, 0x70, 'G');
  two.dbf_name = "TWO.DBF";
  two.alias = "ONE";
  EXPECT_NE(harbour_code(b.d, "P.PRG").find("{ \"TWO.DBF\", \"TWO\","), std::string::npos);
}

// A field whose Say/Get letter was blanked (Ctrl-Y in the dialog leaves a
// blank) is a GET: the program declares GetList and reads.
TEST(ProgramRules, ABlankedSayGetLetterStillDeclaresGetList) {
  for (const char letter : {' ', '\0'}) {
    DesignBuilder b;
    b.field("N", 1, 1, 3, 0x70, letter).field_memvar = 'M';
    const std::string h = harbour_code(b.d, "P.PRG");
    EXPECT_NE(h.find("   MEMVAR GetList\r\n"), std::string::npos) << int(letter) << h;
    EXPECT_NE(h.find("   PRIVATE GetList := {}\r\n"), std::string::npos) << int(letter);
    EXPECT_NE(h.find("   @ 1, 1 GET N"), std::string::npos) << int(letter);
    EXPECT_NE(h.find("   READ\r\n"), std::string::npos) << int(letter);
  }
}

// A 43-row design loaded on a 25-row adapter, written in flat mode: the
// program paints the 25 rows shown and nothing below them.
TEST(ProgramRules, TheFlatProgramOfATallDesignOnASmallScreenStopsAtTheScreen) {
  Session s(pc::Adapter::CGA);
  DesignBuilder b(0x07, 43);
  b.text(0, 1, 0, "shown");
  b.text(0, 30, 0, "not shown");
  const std::vector<uint8_t> inf = encode_info(b.d);
  std::ofstream(s.dir.path / "TALL.INF", std::ios::binary).write(reinterpret_cast<const char*>(inf.data()), std::streamsize(inf.size()));
  s.design = "TALL.INF";
  s.run("<F5><Alt-F><F2>d<Ctrl-Y>TALL<Enter>");
  std::ifstream in(s.dir.path / "TALL.PRG", std::ios::binary);
  const std::string prg((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(prg, "SET COLOR TO W/\r\nCLEAR\n@1,0 SAY \"shown\"\r\nSET COLOR TO W/\r\n");
}

// The names a clause's copy of CUST->CUSTNO answers to; nothing else changes.
TEST(ProgramRules, AClauseNamingAFieldTestsItsCopy) {
  const codegen::ClauseNames names = [](const std::string& alias, const std::string& name) -> std::optional<std::string> {
    if (name == "CUSTNO" && (alias.empty() || alias == "CUST" || alias == "FIELD")) return std::string("_CUSTNO");
    return std::nullopt;
  };
  const std::pair<const char*, const char*> cases[] = {
      {"CUSTNO > 0", "_CUSTNO > 0"},
      {"cust->custno<=9 .AND. custno # 3", "_CUSTNO<=9 .AND. _CUSTNO # 3"},
      {"CUST -> CUSTNO > FIELD->CUSTNO + _FIELD->CUSTNO", "_CUSTNO > _CUSTNO + _CUSTNO"},
      {"M->CUSTNO > 0 .AND. OTHER->CUSTNO > 0", "M->CUSTNO > 0 .AND. OTHER->CUSTNO > 0"},
      {"\"CUSTNO\" $ 'CUSTNO' + [CUSTNO]", "\"CUSTNO\" $ 'CUSTNO' + [CUSTNO]"},
      {"A[CUSTNO] > 0", "A[_CUSTNO] > 0"},
      {"CUSTNO(1) + &CUSTNO + o:CUSTNO", "CUSTNO(1) + &CUSTNO + o:CUSTNO"},
      {"CUSTNO.AND..NOT.CUSTNO.OR..T.", "_CUSTNO.AND..NOT._CUSTNO.OR..T."},
      {"CUSTNO2 > 1.5", "CUSTNO2 > 1.5"},
  };
  for (const auto& [typed, written] : cases) EXPECT_EQ(codegen::rewrite_clause(typed, names), written) << typed;
}

}  // namespace
