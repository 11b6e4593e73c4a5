// Programs read back into designs. Hand-written screens of both dialects run
// in Harbour up to their first READ, and the screen each paints must be the
// IMG of the design solkaver-import makes of it, cell for cell (field Cells
// by attribute: they show the variable, not its name). Every program both
// styles write for the golden designs comes back with its fields and its
// screen. The reader's report, refusals, the command and the menu entry.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "files/design_builder.h"
#include "files/info.h"
#include "harbour/harbour_run.h"
#include "harness.h"
#include "program/prg_reader.h"
#include "program/program.h"

namespace {
using namespace harbourtest;
using infotest::Builder;

// ------------------------------------------------------ hand-written screens ----
struct Legacy {
  const char* name;  // the file's base name; %NAME% in the text stands for it
  const char* text;
};

// A table the programs open, made by the driver before they run.
const char kCustomerTable[] =
    "{{\"NAME\", \"C\", 25, 0}, {\"BALANCE\", \"N\", 10, 2}, {\"SINCE\", \"D\", 8, 0}, {\"ACTIVE\", \"L\", 1, 0}}";

const Legacy kLegacy[] = {
    {"LDB3",  // dBASE III: abbreviations, CHR() in texts, RANGE lo,hi, SET COLOR TO ,enhanced
     "* dBASE III entry screen\r\n"
     "STORE SPACE(20) TO CNAME\r\n"
     "STORE 0 TO QTY\r\n"
     "SET COLO TO W+/B\r\n"
     "CLEAR\r\n"
     "@ 1,2 SAY \"Customer entry\" && the title\r\n"
     "SET COLOR TO GR+/B\r\n"
     "@ 3,2 CLEAR TO 10,40\r\n"
     "@ 3,2 TO 10,40 DOUBLE\r\n"
     "@ 5,4 SAY \"Name\"\r\n"
     "@ 6,4 SAY 'Qty'\r\n"
     "@ 7,4 SAY [tab]+CHR(9)+\"and \"+CHR(34)+\"quotes\"+CHR(34)\r\n"
     "SET COLOR TO ,GR+/R\r\n"
     "@ 5,10 GET CNAME PICT \"@!\"\r\n"
     "@ 6,10 GET QTY PICTURE \"9999\" RANGE 1,500\r\n"
     "SET COLOR TO W/R\r\n"
     "@ 12,0 CLEAR TO 14,79\r\n"
     "@ 13,2 SAY \"a status line\"\r\n"
     "@ 20,70 SAY \"clipped at the edge\"\r\n"
     "READ\r\n"
     "@ 22,0 SAY \"after the READ\"\r\n"},
    {"LCOMBO",  // the seed's combination borders, nested boxes, frame and inside colours
     "SET COLOR TO W/N\n"
     "CLEAR\n"
     "SET COLOR TO W+/G\n"
     "@2,4 CLEAR TO 20,60\n"
     "@4,6 SAY \"outer\"\n"
     "SET COLOR TO R+/G\n"
     "@2,4 TO 20,60 \n"
     "@2,4 SAY CHR(213)+REPLICATE(CHR(205),55)+CHR(184)\n"
     "@20,4 SAY CHR(212)+REPLICATE(CHR(205),55)+CHR(190)\n"
     "SET COLOR TO N/W\n"
     "@6,8 CLEAR TO 12,40\n"
     "@8,10 SAY \"inner\"\n"
     "@6,8 TO 12,40 DOUBLE\n"
     "@6,8 SAY CHR(214)+REPLICATE(CHR(196),31)+CHR(183)\n"
     "@12,8 SAY CHR(211)+REPLICATE(CHR(196),31)+CHR(189)\n"
     "STORE \"abc\" TO CODE\n"
     "SET COLOR TO ,W+/R\n"
     "@10,10 GET CODE\n"
     "@15,6 GET CODE\n"
     "SET COLOR TO BG+/N*\n"
     "@22,0 SAY \"blinking\"\n"},
    {"LCLIP",  // Clipper: box.ch, #define, computed coordinates, functions, a table's fields
     "#include \"box.ch\"\r\n"
     "#define TOP    2\r\n"
     "#define WIDTH  50\r\n"
     "#define TITLE  \" Customers \"\r\n"
     "PROCEDURE %NAME%()\r\n"
     "   LOCAL nLeft := Int((MaxCol() + 1 - WIDTH) / 2)\r\n"
     "   LOCAL cTitle := TITLE\r\n"
     "   PRIVATE GetList := {}\r\n"
     "   PRIVATE cNote := Space(30), dDue := CToD(\"\"), lOk := .F., nRate := 1.5\r\n"
     "   USE CUSTOMER.DBF ALIAS CUST NEW\r\n"
     "   SetColor(\"W+/B,N/W\")\r\n"
     "   CLEAR SCREEN\r\n"
     "   @ 0, 0 SAY PadC(Upper(\"order entry\"), MaxCol() + 1) COLOR \"N/W\"\r\n"
     "   @ TOP, nLeft, TOP + 12, nLeft + WIDTH BOX B_SINGLE + \" \" COLOR \"W+/BG\"\r\n"
     "   @ TOP, nLeft + (WIDTH - Len(cTitle)) / 2 SAY TITLE COLOR \"GR+/BG\"\r\n"
     "   IF .T.\r\n"
     "      @ TOP + 2, nLeft + 2 SAY \"Name\" COLOR \"W+/BG\"\r\n"
     "      @ TOP + 2, nLeft + 12 GET CUST->NAME\r\n"
     "   ENDIF\r\n"
     "   @ TOP + 3, nLeft + 2 SAY \"Balance\" COLOR \"W+/BG\"\r\n"
     "   @ TOP + 3, nLeft + 12 GET CUST->BALANCE PICTURE \"9999999.99\" COLOR \"GR+/R,W/N\"\r\n"
     "   @ TOP + 4, nLeft + 12 GET FIELD->SINCE\r\n"
     "   @ TOP + 5, nLeft + 12 GET cNote PICTURE \"@K\" VALID !Empty(cNote)\r\n"
     "   @ TOP + 6, nLeft + 12 GET dDue\r\n"
     "   @ TOP + 7, nLeft + 12 GET lOk\r\n"
     "   @ TOP + 8, nLeft + 12 SAY nRate PICTURE \"99.99\"\r\n"
     "   DispBox(TOP + 9, nLeft + 2, TOP + 11, nLeft + 30, B_DOUBLE_SINGLE, \"N/W\")\r\n"
     "   hb_DispOutAt(TOP + 10, nLeft + 4, Replicate(Chr(177), 10), \"R/W\")\r\n"
     "   DevPos(MaxRow(), 0)\r\n"
     "   DevOut(\"F10 saves\", \"W/N\")\r\n"
     "   DispOut(\"  Esc quits\")\r\n"
     "   READ\r\n"
     "   RETURN\r\n"
     "\r\n"
     "STATIC FUNCTION Unused()\r\n"
     "   @ 1, 1 SAY \"never\"\r\n"
     "   RETURN NIL\r\n"},
    {"LTALL",  // 43 rows, boxes of box.ch's four strings, other border characters
     "#include \"box.ch\"\r\n"
     "PROCEDURE %NAME%()\r\n"
     "   PRIVATE GetList := {}\r\n"
     "   PRIVATE nQty := 0\r\n"
     "   SetMode(43, 80)\r\n"
     "   SET COLOR TO W/B\r\n"
     "   CLS\r\n"
     "   @ 1, 1, 5, 20 BOX B_SINGLE_DOUBLE\r\n"
     "   @ 1, 22, 5, 41 BOX B_DOUBLE\r\n"
     "   @ 1, 43, 5, 62 BOX \"+-+|+-+|\"\r\n"
     "   @ 7, 1 TO 7, 30\r\n"
     "   @ 8, 1 TO 12, 1 DOUBLE\r\n"
     "   SET COLOR TO GR+/B\r\n"
     "   @ 38, 10 CLEAR TO 41, 60\r\n"
     "   @ 38, 10 TO 41, 60\r\n"
     "   @ 39, 12 SAY \"Quantity\" GET nQty PICTURE \"99999\" COLOR \"W+/R\"\r\n"
     "   @ MaxRow(), 0 SAY \"the last row\"\r\n"
     "   READ\r\n"
     "   RETURN\r\n"},
    {"LBLANK",  // cleared rectangles without borders, text over box edges, @ r,c CLEAR
     "PROCEDURE %NAME%()\r\n"
     "   SET COLOR TO N/W\r\n"
     "   CLEAR\r\n"
     "   @ 2, 2 SAY Replicate(\"-\", 76)\r\n"
     "   SET COLOR TO W+/R\r\n"
     "   @ 4, 4 CLEAR TO 8, 30\r\n"
     "   @ 4, 4 SAY \"edge text on the blank box\"\r\n"
     "   @ 6, 20 SAY \"runs past the box's right edge\"\r\n"
     "   SET COLOR TO W/B\r\n"
     "   @ 10, 40 TO 14, 70\r\n"
     "   @ 10, 45 SAY \" title \"\r\n"
     "   @ 16, 10 CLEAR\r\n"
     "   @ 18, 12 SAY \"below the cleared corner\"\r\n"
     "   RETURN\r\n"},
};

std::string legacy_text(const Legacy& l) {
  std::string t = l.text;
  for (size_t at; (at = t.find("%NAME%")) != std::string::npos;) t.replace(at, 6, l.name);
  return t;
}

const char kShotHeader[] = "#xcommand READ [<x,...>] => ShotRead()\r\n";

std::string legacy_driver() {
  std::string main = "PROCEDURE Main()\r\n\r\n   dbCreate(\"CUSTOMER.DBF\", " + std::string(kCustomerTable) + ")\r\n";
  for (const Legacy& l : kLegacy)
    main += "   SetMode(25, 80)\r\n   SetColor(\"W/N\")\r\n   CLS\r\n   BEGIN SEQUENCE\r\n      " + std::string(l.name) +
            "()\r\n   END SEQUENCE\r\n   hb_MemoWrit(\"" + l.name + ".SCR\", SaveScreen(0, 0, MaxRow(), MaxCol()))\r\n" +
            "   dbCloseAll()\r\n";
  return main +
         "\r\n   RETURN\r\n\r\n"
         "PROCEDURE ShotRead()\r\n   Break(NIL)\r\n   RETURN\r\n";
}

InfoDesign decoded(const Bytes& b) {
  InfoReadResult r = decode_info(b.data(), b.size());
  EXPECT_EQ(r.status, InfoStatus::kOk) << r.why;
  return r.design;
}

// The field named `name` of a design (the first one of that name).
const InfoField* field_named(const InfoDesign& d, const char* name) {
  for (const InfoField& f : d.fields)
    if (std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}
}  // namespace

TEST(Harbour, ImportedProgramsPaintWhatHarbourPaints) {
  const std::string hbmk2 = find_hbmk2();
  if (hbmk2.empty() && std::getenv("SOLKAVER_REQUIRE_HARBOUR")) FAIL() << "SOLKAVER_REQUIRE_HARBOUR is set but no hbmk2 was found";
  if (hbmk2.empty()) GTEST_SKIP() << "SKIPPED: the Harbour tests need hbmk2";
  TempDir work;
  std::vector<std::string> programs;
  for (const Legacy& l : kLegacy) {
    write_file(work.path / (std::string(l.name) + ".PRG"), legacy_text(l));
    programs.push_back(std::string(l.name) + ".PRG");
  }
  write_file(work.path / "ldrv.prg", legacy_driver());
  write_file(work.path / "shot.ch", kShotHeader);
  const Ran built = compile(hbmk2, work.path, "-prgflag=-u+shot.ch", "lrun", "ldrv.prg", programs);
  ASSERT_EQ(built.status, 0) << built.output;
  const Ran ran = run("cd '" + work.str() + "' && ./lrun");
  ASSERT_EQ(ran.status, 0) << ran.output;

  for (const Legacy& l : kLegacy) {
    SCOPED_TRACE(l.name);
    const fs::path prg = work.path / (std::string(l.name) + ".PRG"), inf = work.path / (std::string(l.name) + ".INF");
    const Ran imported = run(std::string(SOLKAVER_IMPORT) + " " + prg.string() + " -o " + inf.string());
    ASSERT_EQ(imported.status, 0) << imported.output;
    const InfoDesign d = decoded(read_file(inf));
    const int rows = d.layers[0].rect.bottom + 1;
    const fs::path img = work.path / (std::string(l.name) + ".IMG");
    const Ran exported = run(std::string(SOLKAVER_EXPORT) + " " + inf.string() + " --rows " + std::to_string(rows) + " --img " + img.string());
    ASSERT_EQ(exported.status, 0) << exported.output;
    EXPECT_EQ(screen_faults(read_file(work.path / (std::string(l.name) + ".SCR")), read_file(img), field_cells(d, rows)), "")
        << imported.output;
  }
  // What the designs hold beyond their Cells: boxes, owners, field types.
  const InfoDesign combo = decoded(read_file(work.path / "LCOMBO.INF"));
  // The background, the outer box and its field, the inner box and its field.
  ASSERT_EQ(combo.layers.size(), 5u);
  EXPECT_EQ(combo.layers[1].style, kStyleCombo1);
  EXPECT_EQ(combo.layers[1].inside_colour, 0x2F);
  EXPECT_EQ(combo.layers[1].frame_colour, 0x2C);
  EXPECT_EQ(combo.fields[size_t(combo.layers[2].field)].owner, 1);
  EXPECT_EQ(combo.layers[3].style, kStyleCombo2);
  EXPECT_EQ(combo.fields[size_t(combo.layers[4].field)].owner, 3);
  const InfoDesign clip = decoded(read_file(work.path / "LCLIP.INF"));
  const InfoField* name = field_named(clip, "NAME");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(1, name->type) + std::to_string(name->length), "C25");
  EXPECT_EQ(name->field_memvar, 'F');
  EXPECT_EQ(name->alias, "CUST");
  const InfoField* balance = field_named(clip, "BALANCE");
  ASSERT_NE(balance, nullptr);
  EXPECT_EQ(std::string(1, balance->type) + std::to_string(balance->length) + "." + std::to_string(balance->decimals), "N10.2");
  const InfoField* since = field_named(clip, "SINCE");
  ASSERT_NE(since, nullptr);
  EXPECT_EQ(since->type, 'D');
  const InfoField* note = field_named(clip, "CNOTE");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(std::string(1, note->type) + std::to_string(note->length), "C30");
  EXPECT_EQ(note->valid.value_or(""), "!Empty(cNote)");
  EXPECT_EQ(note->field_memvar, 'M');
  const InfoField* rate = field_named(clip, "NRATE");
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->say_get, 'S');
  EXPECT_EQ(rate->default_value.value_or(""), "1.5");
  const InfoDesign tall = decoded(read_file(work.path / "LTALL.INF"));
  EXPECT_EQ(tall.layers[0].rect.bottom, 42);
  std::vector<int> styles;
  for (const Layer& l : tall.layers)
    if (l.field < 0 && &l != &tall.layers[0]) styles.push_back(l.style);
  EXPECT_EQ(styles, (std::vector<int>{kStyleCombo2, kStyleDouble, kStyleSingle, kStyleSingle, kStyleDouble, kStyleSingle}));
}
