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
#include "files/files.h"
#include "files/info.h"
#include "fields/design.h"
#include "harbour/screen_compare.h"
#include "harness.h"
#include "program/prg_reader.h"
#include "program/program.h"

namespace {
using namespace hbtest;
using Builder = DesignBuilder;

// ------------------------------------------------------ hand-written screens ----
struct Legacy {
  // The driver calls this name as a procedure, and the test builds the .PRG, .INF, .IMG and .SCR
  // file names from it. It therefore has to be a valid xBase identifier as well as a file name.
  const char* name;  // the file's base name; %NAME% in the text stands for it
  // LDB3 and LCOMBO declare no PROCEDURE and are called by their file's name. The others use
  // %NAME%, so that the declared name and the file name cannot drift apart.
  const char* text;
};

// A table the programs open, made by the driver before they run.
const char kCustomerTable[] =
    "{{\"NAME\", \"C\", 25, 0}, {\"BALANCE\", \"N\", 10, 2}, {\"SINCE\", \"D\", 8, 0}, {\"ACTIVE\", \"L\", 1, 0}}";

// The comparison is with what Harbour paints, so the expected screens are not written down here.
// In LCLIP, for example, nLeft is Int((79 + 1 - 50) / 2) = 15, so its BOX runs from row 2, column
// 15 to row 14, column 65. In LDB3 the text at column 70 has 19 characters, of which 10 fit. A new
// entry is picked up by the driver and by the comparison loop without further changes.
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
     "   LOCAL cTitle := TITLE, cOld\r\n"
     "   PRIVATE GetList := {}\r\n"
     "   PRIVATE cNote := Space(30), dDue := CToD(\"\"), lOk := .F., nRate := 1.5\r\n"
     "   USE CUSTOMER.DBF ALIAS CUST NEW\r\n"
     "   cOld := SetColor(\"W+/B,N/W\")\r\n"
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
     "   @ Row() + 1, Col() + 2 SAY \"next to it\"\r\n"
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

// Each pass searches again from the start and replaces the 6 characters of %NAME%. This ends
// because no name in the table contains the placeholder itself.
std::string legacy_text(const Legacy& l) {
  std::string t = l.text;
  for (size_t at; (at = t.find("%NAME%")) != std::string::npos;) t.replace(at, 6, l.name);
  return t;
}

// This preprocessor rule turns a READ statement, with or without clauses, into a call of
// ShotRead() in the driver. The programs thus stop where they would begin to wait for keys, and
// their texts need no change for the test.
const char kShotHeader[] = "#xcommand READ [<x,...>] => ShotRead()\r\n";

// Builds the main program that runs the screens one after the other. ShotRead() raises Break,
// which unwinds out of the screen's procedure to the END SEQUENCE in Main, so statements after the
// first READ do not paint. That matches the reader, which also stops at the first READ by default.
// A screen without a READ simply returns, and its picture is saved in the same way.
std::string legacy_driver() {
  std::string main = "PROCEDURE Main()\r\n\r\n   dbCreate(\"CUSTOMER.DBF\", " + std::string(kCustomerTable) + ")\r\n";
  // Mode, colour and screen are set afresh before each call, since a screen leaves its own behind:
  // LTALL switches to 43 rows, and the next one expects 25. The picture is taken before anything
  // else can paint. dbCloseAll() then closes the table LCLIP opened, which the Break kept it from
  // doing itself.
  for (const Legacy& l : kLegacy)
    main += "   SetMode(25, 80)\r\n   SetColor(\"W/N\")\r\n   CLS\r\n   BEGIN SEQUENCE\r\n      " + std::string(l.name) +
            "()\r\n   END SEQUENCE\r\n   hb_MemoWrit(\"" + l.name + ".SCR\", SaveScreen(0, 0, MaxRow(), MaxCol()))\r\n" +
            "   dbCloseAll()\r\n";
  return main +
         "\r\n   RETURN\r\n\r\n"
         "PROCEDURE ShotRead()\r\n   Break(NIL)\r\n   RETURN\r\n";
}

// A failed decode marks the test as failed but does not stop it, because EXPECT is used in a
// function that returns a value. The caller then goes on with whatever design the result holds.
InfoDesign decoded(const Bytes& b) {
  InfoReadResult r = decode_info(b.data(), b.size());
  EXPECT_EQ(r.status, InfoStatus::kOk) << r.why;
  return r.design;
}

// The field named `name` of a design (the first one of that name).
const InfoField* field_named(const InfoDesign& d, const char* name) {
  // The comparison is exact, so callers give the name as the design stores it: cNote is looked up
  // as CNOTE. The pointer leads into d.fields and holds as long as that design does. Callers check
  // for nullptr with ASSERT_NE before they use it.
  for (const InfoField& f : d.fields)
    if (std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}
}  // namespace

// Two independent routes lead to the same picture: Harbour runs the program and saves the screen,
// while the import tool makes an .INF that the export tool draws as an .IMG. Running both command
// line tools also covers their arguments and exit codes.
TEST(Harbour, ImportedProgramsPaintWhatHarbourPaints) {
  const std::string hbmk2 = find_hbmk2();
  // Without hbmk2 the test is skipped, unless the environment variable demands Harbour. In that
  // case the missing compiler is a failure, so a build that relies on these tests cannot pass by
  // skipping them.
  if (hbmk2.empty() && std::getenv("SOLKAVER_REQUIRE_HARBOUR")) FAIL() << "SOLKAVER_REQUIRE_HARBOUR is set but no hbmk2 was found";
  if (hbmk2.empty()) GTEST_SKIP() << "SKIPPED: the Harbour tests need hbmk2";
  TempDir work;
  std::vector<std::string> programs;
  for (const Legacy& l : kLegacy) {
    write_file(work.path / (std::string(l.name) + ".PRG"), legacy_text(l));
    programs.push_back(std::string(l.name) + ".PRG");
  }
  write_file(work.path / "ldrv.prg", legacy_driver());
  // The header must lie in the work directory before the compile step, since the -u+shot.ch flag
  // below names it for the programs compiled there.
  write_file(work.path / "shot.ch", kShotHeader);
  const Ran built = compile(hbmk2, work.path, "-prgflag=-u+shot.ch", "lrun", "ldrv.prg", programs);
  ASSERT_EQ(built.status, 0) << built.output;
  // This run has to come before the imports. It leaves the .SCR files, and it creates
  // CUSTOMER.DBF, from which the importer takes the types and widths of LCLIP's table fields.
  const Ran ran = run("cd '" + work.str() + "' && ./lrun");
  ASSERT_EQ(ran.status, 0) << ran.output;

  for (const Legacy& l : kLegacy) {
    SCOPED_TRACE(l.name);
    const fs::path prg = work.path / (std::string(l.name) + ".PRG"), inf = work.path / (std::string(l.name) + ".INF");
    // The tool ends with status 0 even when it reports lines it did not take. Its output is
    // therefore shown with a later mismatch, where those lines may explain the difference.
    const Ran imported = run(std::string(SOLKAVER_IMPORT) + " " + prg.string() + " -o " + inf.string());
    ASSERT_EQ(imported.status, 0) << imported.output;
    const InfoDesign d = decoded(read_file(inf));
    // Layer 0 is the background, and its bottom row tells the height of the screen. For LTALL the
    // bottom is 42, so 43 rows are exported. With a fixed 25 the picture would not have the size
    // of the one Harbour saved.
    const int rows = d.layers[0].rect.bottom + 1;
    const fs::path img = work.path / (std::string(l.name) + ".IMG");
    const Ran exported = run(std::string(SOLKAVER_EXPORT) + " " + inf.string() + " --rows " + std::to_string(rows) + " --img " + img.string());
    ASSERT_EQ(exported.status, 0) << exported.output;
    // field_cells_of marks the cells covered by fields. Harbour shows a variable's value there and
    // the design shows the field's name, so these cells are compared by attribute alone and the
    // others by character and attribute.
    EXPECT_EQ(screen_differences(read_file(work.path / (std::string(l.name) + ".SCR")), read_file(img), field_cells_of(d, rows)), "")
        << imported.output;
  }
  // What the designs hold beyond their Cells: boxes, owners, field types.
  const InfoDesign combo = decoded(read_file(work.path / "LCOMBO.INF"));
  // The background, the outer box and its field, the inner box and its field.
  ASSERT_EQ(combo.layers.size(), 5u);
  // The program draws this box with single lines and then writes characters 213, 205, 184 and 212,
  // 205, 190 over its top and bottom rows. The reader has to join the three statements into one
  // box of a combined border style instead of keeping two texts on a plain box.
  EXPECT_EQ(combo.layers[1].style, kStyleCombo1);
  // The inside takes the colour of the CLEAR TO, W+/G: bright white (15) on green (2) gives 0x2F.
  EXPECT_EQ(combo.layers[1].inside_colour, 0x2F);
  // The frame takes the colour in force when the lines were drawn, R+/G: bright red (12) on green
  // (2) gives 0x2C.
  EXPECT_EQ(combo.layers[1].frame_colour, 0x2C);
  // The owner is the index of the box's layer. The GET at 15,6 comes second in the program, yet
  // its layer stands before that of the GET at 10,10, since layers are grouped by box and the
  // latter belongs to the inner one.
  EXPECT_EQ(combo.fields[size_t(combo.layers[2].field)].owner, 1);
  EXPECT_EQ(combo.layers[3].style, kStyleCombo2);
  EXPECT_EQ(combo.fields[size_t(combo.layers[4].field)].owner, 3);
  const InfoDesign clip = decoded(read_file(work.path / "LCLIP.INF"));
  const InfoField* name = field_named(clip, "NAME");
  ASSERT_NE(name, nullptr);
  // Type and width come from the table's header, as the program says nothing of them. This shows
  // that USE, the alias CUST and the field name were brought together.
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
  // The width is that of the initial value: Space(30) gives a character field of 30. Its picture
  // "@K" tells no width.
  EXPECT_EQ(std::string(1, note->type) + std::to_string(note->length), "C30");
  EXPECT_EQ(note->valid.value_or(""), "!Empty(cNote)");
  EXPECT_EQ(note->field_memvar, 'M');
  const InfoField* rate = field_named(clip, "NRATE");
  ASSERT_NE(rate, nullptr);
  // A SAY of a variable becomes a SAY field rather than fixed text, and the 1.5 from the PRIVATE
  // statement is kept as its initial value.
  EXPECT_EQ(rate->say_get, 'S');
  EXPECT_EQ(rate->default_value.value_or(""), "1.5");
  const InfoDesign tall = decoded(read_file(work.path / "LTALL.INF"));
  EXPECT_EQ(tall.layers[0].rect.bottom, 42);
  std::vector<int> styles;
  // Collects the border styles of the boxes alone. A layer with a field index is a field, and
  // layer 0 is the background, which is told apart by its address.
  for (const Layer& l : tall.layers)
    if (l.field < 0 && &l != &tall.layers[0]) styles.push_back(l.style);
  // These are the styles in program order: the four BOX and TO statements up to row 7, the
  // vertical double line, and the frame at row 38. The box drawn with + - | counts as single, and
  // so does the horizontal line one row high. That its characters are kept as well is checked by
  // the cell comparison above.
  EXPECT_EQ(styles, (std::vector<int>{kStyleCombo2, kStyleDouble, kStyleSingle, kStyleSingle, kStyleDouble, kStyleSingle}));
}

// ------------------------------------------------- programs this one writes ----
namespace {
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}
// Strips blanks only, so tabs and other control characters stay. A string of nothing but blanks
// gives "".
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}
// Brings a clause into the form in which both sides of the comparison can be equal: no value and a
// blank value both become nullopt. Control characters are turned into blanks before the trimming,
// so "X\tY\r\n" becomes "X Y" and a lone "\r\n" counts as absent.
std::optional<std::string> text_of(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  std::string t = s->c_str();  // up to a zero byte, as the file keeps it
  for (char& c : t)
    if (uint8_t(c) < 0x20) c = ' ';
  t = trim(t);
  if (t.empty()) return std::nullopt;
  return t;
}
bool numeric(char type) { return type == 'N' || type == 'F'; }
std::string number_picture(int length, int decimals) {
  // Length 10 with 2 decimals leaves 7 whole digits and gives "9999999.99". If the decimals would
  // leave no digit before the point, as with length 3 and 2 decimals, the whole length is filled
  // with 9s and the point is dropped.
  const int whole = decimals > 0 && length > decimals + 1 ? length - decimals - 1 : length;
  std::string t(size_t(whole), '9');
  if (whole != length) t.append(1, '.').append(size_t(decimals), '9');
  return t;
}

// A dBASE III header of a table's fields.
Bytes dbf_of(const std::vector<const InfoField*>& fields) {
  // Builds just the header: the record count stays zero and no records follow. That is enough for
  // a reader that needs nothing but the fields' names, types and widths.
  Bytes b(32, 0);
  b[0] = 0x03;
  // The header holds 32 bytes, 32 more for each field, and one closing byte. Two fields give 97,
  // stored low byte first like the record length below.
  const size_t header = 32 + 32 * fields.size() + 1;
  b[8] = uint8_t(header & 0xFF);
  b[9] = uint8_t(header >> 8);
  // A dBASE record begins with a one-byte deletion mark, so the length starts at 1 before any
  // field is added.
  int record = 1;
  for (const InfoField* f : fields) {
    uint8_t d[32] = {};
    // The name has 11 bytes in the descriptor. Copying at most 10 into the zeroed array leaves a
    // closing zero byte, even for the longest name.
    std::memcpy(d, f->name, std::min<size_t>(10, std::strlen(f->name)));
    d[11] = uint8_t(f->type);
    d[16] = f->length;
    d[17] = f->decimals;
    record += f->length;
    b.insert(b.end(), d, d + 32);
  }
  // The record length is known only after the loop has added up the fields, so it is filled in
  // here, in the part of the header that was written first.
  b[10] = uint8_t(record & 0xFF);
  b[11] = uint8_t(record >> 8);
  b.push_back(0x0D);
  return b;
}

// What a field is, as far as a program of the style tells it.
struct Seen {
  // Texts are compared instead of InfoField values so that an empty string can stand both for "no
  // clause" and for "the program does not tell". Harbour-style lengths are written as
  // "length.decimals", dBASE-style ones as the length alone.
  std::string name, type, length, picture, low, high, valid, def;
  char say_get = 'G';
  bool operator==(const Seen&) const = default;
};
// GoogleTest prints both values through this operator when an EXPECT_EQ fails, which shows at once
// which clause was lost.
std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << s.name << " " << s.type << " " << s.length << " pic[" << s.picture << "] range[" << s.low << "," << s.high
           << "] valid[" << s.valid << "] default[" << s.def << "] " << s.say_get;
}

// Both conditions count: a field marked F without a table name is treated as a memory variable by
// expected() and options_for().
bool database(const InfoField& f) { return f.field_memvar == 'F' && !trim(f.dbf_name).empty(); }

// The original field as the program of `style` gives it back: the Harbour
// style writes a blank value of the type for a field without a default and
// the number picture it makes from the length, which come back as none; the
// dBASE III style tells a field's type and width only by its picture (and
// its default's type).
Seen expected(const InfoField& f, CodeStyle style, const std::map<std::string, std::string>& dbase_defaults) {
  // This repeats in short what the two writers do to a field, so a change in how a style writes
  // names, pictures or defaults needs a matching change here.
  Seen s;
  const bool get = f.say_get != 'S';
  s.say_get = get ? 'G' : 'S';
  // The name array may be full without a closing zero, so strnlen limits the read to its size.
  std::string name = upper(std::string(f.name, strnlen(f.name, sizeof f.name)));
  // A character that cannot stand in an xBase name becomes an underscore, and a leading digit gets
  // one in front: LENGTH CM comes back as LENGTH_CM. The cut to kInfoNameBytes comes last, because
  // the added underscore can make the name one too long.
  for (char& c : name)
    if (!std::isalnum(uint8_t(c))) c = '_';
  if (!name.empty() && std::isdigit(uint8_t(name[0]))) name = "_" + name;
  s.name = name.substr(0, kInfoNameBytes);
  // A table field keeps its type as it stands. A memory variable knows only number, date, logical
  // and character, so type F becomes N and any other kind becomes C.
  const char type = numeric(f.type) ? (database(f) ? f.type : 'N') : f.type == 'D' || f.type == 'L' ? f.type : database(f) ? f.type : 'C';
  // Both styles write the function and the template as one picture.
  const std::optional<std::string> tmpl = text_of(f.picture);
  // The function "!" and the template "AA-999" of the CODE field come back as "@! AA-999". The @
  // is added only where the function lacks it, and a function without a template stands alone.
  std::optional<std::string> pic = tmpl, fn = text_of(f.picture_function);
  if (fn) {
    if ((*fn)[0] != '@') fn = "@" + *fn;
    pic = tmpl ? *fn + " " + *tmpl : *fn;
  }
  if (style == CodeStyle::kHarbour) {
    s.type = std::string(1, type);
    s.length = std::to_string(f.length) + "." + std::to_string(numeric(f.type) ? f.decimals : 0);
    // QTY shows the case: with length 5 and no decimals its picture "99999" equals the one the
    // Harbour style makes by itself. The reader cannot tell the two apart and gives none, so none
    // is expected here.
    if (pic && !(numeric(f.type) && *pic == number_picture(f.length, f.decimals))) s.picture = *pic;
    if (!database(f)) {
      std::optional<std::string> d = text_of(f.default_value);
      // An explicit 0 or .F. looks the same in the program as the blank value written for a field
      // without a default. Both therefore count as no default.
      if (d && ((numeric(f.type) && *d == "0") || (f.type == 'L' && upper(*d) == ".F."))) d.reset();
      s.def = d.value_or("");
    }
  } else {
    s.picture = pic.value_or("");
    // Its statements name a variable: the last value a field of that name gives it.
    const auto d = dbase_defaults.find(std::string(f.name, strnlen(f.name, sizeof f.name)));
    s.def = d == dbase_defaults.end() ? "" : d->second;
    // A width is told by a template, not by a function alone. OUTERF has just "@!" in its picture,
    // which starts with @ and has no function beside it, so type and length stay empty. "99999"
    // tells N and 5, while "@! AA-999" tells C and 6.
    const bool told = tmpl && (fn || (*tmpl)[0] != '@');
    const bool number = told && tmpl->find_first_not_of("9#.,") == std::string::npos;
    s.type = told ? (number ? "N" : "C") : "";
    s.length = told ? std::to_string(tmpl->size()) : "";
  }
  if (get) {
    s.low = text_of(f.range_low).value_or("");
    // In the dBASE III style an upper bound without a lower one does not come back, while the
    // Harbour style keeps it. A lower bound alone, as in the field LOW, is expected from both.
    s.high = s.low.empty() && style == CodeStyle::kDbase ? "" : text_of(f.range_high).value_or("");
    s.valid = text_of(f.valid).value_or("");
  }
  return s;
}

// Reduces the field read back to the form of expected(). Type and length are blanked where `like`
// has none, so what the program cannot tell is not compared, and decimals are added only where
// `like` carries them after a point.
Seen seen(const InfoField& f, const Seen& like) {
  Seen s;
  s.say_get = f.say_get;
  s.name = std::string(f.name, strnlen(f.name, sizeof f.name));
  s.type = like.type.empty() ? "" : std::string(1, f.type);
  s.length = like.length.empty() ? "" : like.length.find('.') == std::string::npos ? std::to_string(f.length)
                                                                                     : std::to_string(f.length) + "." + std::to_string(f.decimals);
  const std::optional<std::string> function = text_of(f.picture_function), pic = text_of(f.picture);
  s.picture = function && pic ? *function + " " + *pic : function ? *function : pic.value_or("");
  s.low = text_of(f.range_low).value_or("");
  s.high = text_of(f.range_high).value_or("");
  s.valid = text_of(f.valid).value_or("");
  s.def = text_of(f.default_value).value_or("");
  return s;
}

// Follows the layers and not the field table, so fields are paired by their place in the design,
// and entries without a layer are left out. The pointers lead into d, which must outlive the
// vector.
std::vector<const InfoField*> fields_in_order(const InfoDesign& d) {
  std::vector<const InfoField*> v;
  for (const Layer& l : d.layers)
    if (l.field >= 0 && size_t(l.field) < d.fields.size()) v.push_back(&d.fields[size_t(l.field)]);
  return v;
}

// Designs beside the golden ones: every border style, nested boxes with
// their fields, every type with pictures, ranges, valid clauses and
// defaults, a table's fields, texts that need escapes, 43 and 50 rows.
std::vector<std::pair<std::string, InfoDesign>> round_trip_designs() {
  std::vector<std::pair<std::string, InfoDesign>> v;
  {
    Builder b(0x17);
    for (int style = 0; style <= 4; style++) {
      // Places the five styles in a grid of three across, 26 columns and 8 rows apart. Style 4 is
      // in the second row and second column of the grid: rows 9 to 15, columns 28 to 50.
      const int box = b.add(1 + (style / 3) * 8, 2 + (style % 3) * 26, 7 + (style / 3) * 8, 24 + (style % 3) * 26, style, 0x1F, 0x1E);
      b.text(box, 3 + (style / 3) * 8, 4 + (style % 3) * 26, "style " + std::to_string(style));
    }
    // add() returns the layer index that the following calls pass as owner. Each field is filled
    // in before the next one is added, so no reference is used after the field table has grown.
    const int outer = b.add(17, 2, 23, 70, 1, 0x30, 0x3F);
    InfoField& a = b.field("OUTERF", 19, 4, 10, 0x70, 'G', outer);
    a.picture = "@!";
    const int inner = b.add(18, 30, 22, 68, 0, 0x4F, 0x4E);
    InfoField& n = b.field("INNERN", 20, 32, 8, 0x1E, 'G', inner);
    n.type = 'N';
    n.decimals = 2;
    n.range_low = "0";
    n.range_high = "9999";
    InfoField& s = b.field("INNERS", 21, 32, 6, 0x2F, 'S', inner);
    s.default_value = "\"abc\"";
    // The text holds both kinds of quotes, brackets, comment openers and a semicolon, so neither
    // style can write it as one plain literal without care for what it contains.
    b.text(0, 24, 0, "say \"hi\" & 'so' [x] /* not */ // a; b", 0x1C);
    v.push_back({"boxes and owners", b.d});
  }
  {
    Builder b(0x07);
    InfoField& c = b.field("CNAME", 2, 10, 20, 0x70, 'G');
    c.default_value = "\"Oslo\"";
    c.valid = "!Empty(CNAME)";
    InfoField& q = b.field("QTY", 3, 10, 5, 0x70, 'G');
    q.type = 'N';
    q.picture = "99999";
    q.range_low = "1";
    q.range_high = "100";
    q.default_value = "7";
    InfoField& p = b.field("PRICE", 4, 10, 8, 0x4E, 'S');
    p.type = 'N';
    p.decimals = 2;
    InfoField& d = b.field("DUE", 5, 10, 8, 0x70, 'G');
    d.type = 'D';
    InfoField& w = b.field("WIDE", 6, 10, 10, 0x70, 'G');
    w.type = 'D';
    InfoField& l = b.field("OK", 7, 10, 1, 0x70, 'G');
    l.type = 'L';
    l.valid = "OK .OR. !OK";
    // The blank in say_get stands for a GET: expected() treats everything but S as one, and the
    // field has to come back with G.
    InfoField& code = b.field("CODE", 8, 10, 6, 0x70, ' ');
    code.picture = "AA-999";
    code.picture_function = "!";
    InfoField& low = b.field("LOW", 9, 10, 4, 0x70, 'G');
    low.type = 'N';
    low.range_low = "5";
    InfoField& name = b.field("NAME", 11, 10, 20, 0x1F, 'G');
    name.dbf_name = "RTCUST.DBF";
    name.alias = "CUST";
    InfoField& bal = b.field("BALANCE", 12, 10, 10, 0x1F, 'G');
    bal.dbf_name = "RTCUST.DBF";
    bal.type = 'N';
    bal.decimals = 2;
    bal.range_low = "0";
    bal.valid = "BALANCE < 50000";
    // This memory variable shares its name with the table field above. The dBASE III style writes
    // both as BALANCE, so there the default 12.5 is expected on both fields. The Harbour style
    // keeps them apart, and the default belongs to this one alone.
    InfoField& twin = b.field("BALANCE", 13, 10, 10, 0x2F, 'G');
    twin.field_memvar = 'M';
    twin.type = 'N';
    twin.decimals = 2;
    twin.default_value = "12.5";
    v.push_back({"fields of every kind", b.d});
  }
  for (int rows : {43, 50}) {
    // The text goes on the very last row, 42 or 49, and the box ends one row above it. A reader
    // that assumed 25 rows would lose both.
    Builder b(0x1F, rows);
    b.text(0, rows - 1, 0, "the last row");
    const int box = b.add(rows - 12, 10, rows - 2, 70, 3, 0x2F, 0x2E);
    b.field("LAST", rows - 4, 12, 10, 0x70, 'G', box);
    v.push_back({std::to_string(rows) + " rows", b.d});
  }
  v.push_back({"full design", full_design()});
  const fs::path cases = fs::path(SOLKAVER_GOLDEN_DIR) / "cases";
  // Golden files that do not decode are left out here, since there is no design to write a program
  // from. The name shown for a failure is made of the directory two levels above the file and the
  // file's own name.
  for (const auto& e : fs::recursive_directory_iterator(cases)) {
    if (!e.is_regular_file() || e.path().extension() != ".INF") continue;
    const Bytes b = read_file(e.path());
    InfoReadResult r = decode_info(b.data(), b.size());
    if (r.status == InfoStatus::kOk) v.push_back({"golden " + e.path().parent_path().parent_path().filename().string() + "/" +
                                                      e.path().filename().string(),
                                                  r.design});
  }
  return v;
}

// Gives the reader the tables of the design from memory, in place of files beside the program. The
// map holds pointers into d, and the lambda copies the map but not the fields, so d must live as
// long as the options are used.
PrgOptions options_for(const InfoDesign& d) {
  PrgOptions o;
  o.rows = d.layers[0].rect.bottom + 1;
  std::map<std::string, std::vector<const InfoField*>> tables;
  for (const InfoField* f : fields_in_order(d))
    if (database(*f)) {
      // Table names are compared in upper case and with an extension, .DBF where none is given, so
      // that a design naming CUST and a request for cust.dbf meet.
      std::string base = upper(trim(f->dbf_name));
      if (base.find('.') == std::string::npos) base += ".DBF";
      auto& list = tables[base];
      // A field shown twice on the screen is one column of the table. The first one of a name
      // gives the type and width, and a repeated one would make the record too long.
      if (std::none_of(list.begin(), list.end(), [&](const InfoField* g) { return std::strcmp(g->name, f->name) == 0; }))
        list.push_back(f);
    }
  o.open_table = [tables](const std::string& name) -> std::optional<Bytes> {
    const auto t = tables.find(upper(name));
    if (t == tables.end()) return std::nullopt;
    return dbf_of(t->second);
  };
  return o;
}
}  // namespace

TEST(PrgReader, ProgramsOfBothStylesComeBackWithTheirFieldsAndScreen) {
  for (const auto& [what, original] : round_trip_designs()) {
    // The design goes through the Info format first, so it is compared in the form a file can
    // hold, and the writer sees what it would see after a load.
    const InfoDesign d = decoded(encode_info(original));
    const int rows = d.layers[0].rect.bottom + 1;
    for (CodeStyle style : {CodeStyle::kDbase, CodeStyle::kHarbour}) {
      SCOPED_TRACE(what + (style == CodeStyle::kHarbour ? ", Harbour style" : ", dBASE III style"));
      const std::string code = program_code(style, d, "ROUND.PRG");
      const PrgRead read = read_prg(reinterpret_cast<const uint8_t*>(code.data()), code.size(), options_for(d));
      ASSERT_TRUE(read) << prg_report(read);
      // Through the Info file, as every load takes it.
      const InfoDesign back = decoded(encode_info(read.design));
      const std::vector<const InfoField*> want = fields_in_order(d), got = fields_in_order(back);
      // The loop below indexes both vectors with the same i, so a differing count has to end the
      // test here.
      ASSERT_EQ(got.size(), want.size()) << prg_report(read);
      // Later fields overwrite earlier ones of the same name, as a later assignment to the same
      // variable would. Deleted fields are passed over, because the program does not write them.
      std::map<std::string, std::string> dbase_defaults;
      for (const InfoField& f : d.fields)
        if (f.owner != kOwnerDeleted && text_of(f.default_value))
          dbase_defaults[std::string(f.name, strnlen(f.name, sizeof f.name))] = *text_of(f.default_value);
      std::vector<bool> by_attribute = field_cells_of(d, rows), skip(by_attribute.size(), false);
      for (size_t i = 0; i < want.size(); i++) {
        const Seen w = expected(*want[i], style, dbase_defaults);
        EXPECT_EQ(seen(*got[i], w), w) << "field " << i;
        // A width the program does not tell: the dBASE III style's fields without a template.
        if (w.length.empty())
          for (int c = want[i]->column; c < want[i]->column + std::max<int>(want[i]->length, got[i]->length) && c < kDesignCols; c++)
            skip[size_t(want[i]->row * kDesignCols + c)] = true;
      }
      // A cell counts as a field's when it belongs to one in either design. Otherwise a field that
      // came back wider or narrower would fail on the characters of its name.
      const std::vector<bool> back_fields = field_cells_of(back, rows);
      for (size_t i = 0; i < by_attribute.size(); i++) by_attribute[i] = by_attribute[i] || back_fields[i];
      std::vector<Cell> a = composed_screen(d, rows), b = composed_screen(back, rows);
      // Where the width is not told, the cells up to the wider of the two fields are zeroed on
      // both sides, which takes them out of the comparison of characters and of attributes.
      for (size_t i = 0; i < skip.size(); i++)
        if (skip[i]) a[i] = b[i] = 0;
      auto bytes = [](const std::vector<Cell>& cells) {
        Bytes out;
        // A Cell holds the character in its low byte and the attribute in its high byte. The order
        // written here is that of a saved text screen, which screen_differences takes.
        for (Cell c : cells) out.push_back(uint8_t(c & 0xFF)), out.push_back(uint8_t(c >> 8));
        return out;
      };
      EXPECT_EQ(screen_differences(bytes(b), bytes(a), by_attribute), "") << prg_report(read);
    }
  }
}

// ----------------------------------------------------------- what is reported ----
namespace {
PrgRead read_text(const std::string& text, bool all = false) {
  PrgOptions o;
  o.all = all;
  return read_prg(reinterpret_cast<const uint8_t*>(text.data()), text.size(), o);
}
}  // namespace

TEST(PrgReader, EveryLineNotTakenIsReportedWithItsReason) {
  const std::string program =
      "CLEAR\n"                                   // 1
      "nTop := Seconds()\n"                       // 2
      "@ nTop, 1 SAY \"x\"\n"                     // 3: a coordinate not constant
      "@ 2, 1 SAY Date()\n"                       // 4: a SAY field of an expression
      "@ 3, 1 PROMPT \"menu\"\n"                  // 5
      "IF .T.\n"                                  // 6
      "   @ 4, 1 SAY \"inside the IF\"\n"         // 7
      "ENDIF\n"                                   // 8
      "USE NOWHERE\n"                             // 9: no table beside the program
      "@ 5, 1 GET X WHEN .F.\n"                   // 10
      "@ 30, 1 SAY \"below\"\n"                   // 11: below the 25 rows
      "@ 6, 1 SAY \"open\n"                       // 12
      "SET COLOR TO Q/Z\n"                        // 13
      "wibble wobble\n"                           // 14
      "READ\n"                                    // 15
      "@ 7, 1 SAY \"after\"\n";                   // 16
  const PrgRead r = read_text(program);
  ASSERT_TRUE(r);
  const std::vector<std::pair<int, std::string>> want = {
      {3, "the row is not constant"}, {4, "a SAY of an expression that is not constant (Date() is not constant): a SAY field DATE with the expression as its initial value"}, {5, "not understood: @ ... PROMPT"},
      {6, "control flow: read straight through"}, {8, "control flow"}, {9, "the table NOWHERE.DBF is not in the program's directory"},
      {10, "the WHEN clause is not kept"}, {11, "below the screen's last row"}, {12, "not understood: a string is not closed"},
      {13, "not a colour: Q/Z"}, {14, "not understood"}, {16, "after the first READ"}};
  std::string report = prg_report(r);
  for (const auto& [line, why] : want)
    EXPECT_NE(report.find("line " + std::to_string(line) + ": " + why), std::string::npos) << line << " " << why << "\n" << report;
  EXPECT_EQ(r.notes.size(), want.size()) << report;
  // The IF's statements are taken; after the READ nothing is, unless all is read.
  const std::vector<Cell> screen = composed_screen(r.design, 25);
  // Cells lie row by row, 80 to a row, so 4 * 80 + 1 is row 4, column 1, where the text inside the
  // IF starts. Row 7 is painted after the READ and is blank here, but holds an 'a' when everything
  // is read.
  EXPECT_EQ(char(screen[4 * 80 + 1] & 0xFF), 'i');
  EXPECT_EQ(char(screen[7 * 80 + 1] & 0xFF), ' ');
  const InfoField& date = r.design.fields.at(0);
  EXPECT_EQ(std::string(date.name) + " " + date.type + std::to_string(date.length) + " " + date.default_value.value_or(""), "DATE D8 Date()");
  const PrgRead all = read_text(program, true);
  EXPECT_EQ(char(composed_screen(all.design, 25)[7 * 80 + 1] & 0xFF), 'a');
}

TEST(PrgReader, FilesThatAreNoProgramOrPaintNothingAreRefused) {
  // The binary case gives its length, 17, because a string made from the literal alone would end
  // at the zero byte and leave a proper program. A lone CLS counts as painting, while assignments
  // and table commands are a program that paints nothing.
  const struct {
    const char* what;
    std::string text;
    PrgRead::Outcome outcome;
  } cases[] = {
      {"prose", "This is a letter.\nIt paints nothing at all,\nand is no program.\n", PrgRead::Outcome::kNotAProgram},
      {"empty", "", PrgRead::Outcome::kNotAProgram},
      {"binary", std::string("@ 1,1 SAY \"x\"\n\0\x01\x02", 17), PrgRead::Outcome::kNotAProgram},
      {"a program without a screen", "x := 1\nUSE CUST\nREPLACE NAME WITH \"a\"\nRETURN\n", PrgRead::Outcome::kPaintsNothing},
      {"a screen", "CLS\n", PrgRead::Outcome::kRead},
  };
  for (const auto& c : cases) {
    const PrgRead r = read_text(c.text);
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
  }
}

// Expressions nested past any program's depth are not understood, and not followed down.
TEST(PrgReader, DeepExpressionsAreNotFollowed) {
  // Each prefix would need 20000 nested calls in a parser that goes down one level per character
  // and could use up the stack. The reader has to give up on the row with an ordinary note, and
  // the rest of the program is still read.
  for (const std::string& deep : {std::string(20000, '-') + "1", std::string(20000, '!') + ".T.", std::string(20000, '(') + "1",
                                  std::string(20000, '@') + "X"}) {
    const PrgRead r = read_text("CLS\n@ " + deep + ", 1 SAY \"x\"\n");
    ASSERT_TRUE(r);
    EXPECT_NE(prg_report(r).find("line 2: not understood: the row"), std::string::npos) << prg_report(r).substr(0, 200);
  }
}

// A field keeps its clauses as an Info file can hold them: on one line, 255 characters at most.
TEST(PrgReader, ClausesAreKeptOnOneLineWithinTheirPlace) {
  // Chr(1) in the picture becomes a blank, and the 300 digits of the VALID are cut to 255. In the
  // second line the text fills columns 70 to 79, so the GET after it would start beyond the right
  // edge and is dropped with a note.
  const PrgRead r = read_text("@ 1,1 GET X PICTURE Chr(1) + \"XX\" VALID " + std::string(300, '1') + "\n" +
                              "@ 2,70 SAY \"0123456789\" GET Y\n");
  ASSERT_TRUE(r);
  const InfoField& f = r.design.fields.at(0);
  EXPECT_EQ(f.picture.value_or(""), " XX");
  EXPECT_EQ(f.valid.value_or("").size(), 255u);
  EXPECT_EQ(decode_info(encode_info(r.design).data(), encode_info(r.design).size()).status, InfoStatus::kOk);
  EXPECT_NE(prg_report(r).find("line 1: a clause is cut to 255 characters"), std::string::npos);
  EXPECT_NE(prg_report(r).find("line 2: the GET after the SAY lies outside the screen"), std::string::npos);
  EXPECT_EQ(r.design.fields.size(), 1u);
}

// Nested boxes take what is written inside them, each field belongs to the
// innermost box that holds it, and the tables keep their limits.
TEST(PrgReader, BoxesTakeWhatIsPaintedInsideThemAndTheTablesKeepTheirLimits) {
  const PrgRead r = read_text(
      "@ 1,1 TO 20,60\n@ 3,3 TO 10,30 DOUBLE\n@ 4,5 SAY \"in\"\n@ 5,5 GET A\n@ 15,5 GET B\n@ 22,5 GET C\n@ 1,10 GET D\n");
  ASSERT_TRUE(r);
  const InfoDesign& d = r.design;
  ASSERT_EQ(d.layers.size(), 7u);
  // The background with C and D (D lies on the outer border), the outer box with B, the inner box with A.
  EXPECT_STREQ(d.fields[size_t(d.layers[1].field)].name, "D");
  EXPECT_STREQ(d.fields[size_t(d.layers[2].field)].name, "C");
  EXPECT_EQ(d.layers[3].style, kStyleSingle);
  EXPECT_STREQ(d.fields[size_t(d.layers[4].field)].name, "B");
  // Owner 3 is the layer index of the outer box, not a count of boxes. Each box is followed by its
  // own fields, so the inner box stands at 5 and its field at 6.
  EXPECT_EQ(d.fields[size_t(d.layers[4].field)].owner, 3);
  EXPECT_EQ(d.layers[5].style, kStyleDouble);
  EXPECT_STREQ(d.fields[size_t(d.layers[6].field)].name, "A");
  EXPECT_EQ(d.fields[size_t(d.layers[6].field)].owner, 5);
  const Layer& inner = d.layers[5];
  // A box keeps its own cells, counted from its corner. The inner box spans columns 3 to 30 and is
  // 28 wide, so the text at row 4, column 5 begins at (4 - 3) * 28 + 2 = 30.
  EXPECT_EQ(char(d.cells[size_t(inner.cells + (4 - 3) * 28 + 2)] & 0xFF), 'i');
  EXPECT_NE(prg_report(r).find("line 7: the field lies on the box of line 1"), std::string::npos) << prg_report(r);

  std::string many;
  // Asks for 100 fields and 100 full-screen boxes, more than the tables hold. The program must
  // still be read, with the surplus reported and the tables left within their limits.
  for (int i = 0; i < 100; i++) many += "@ " + std::to_string(i % 24) + "," + std::to_string(i % 70) + " GET V" + std::to_string(i) + "\n";
  for (int i = 0; i < 100; i++) many += "@ 0,0 TO 24,79\n";
  const PrgRead full = read_prg(reinterpret_cast<const uint8_t*>(many.data()), many.size(), PrgOptions{});
  ASSERT_TRUE(full);
  EXPECT_EQ(full.design.fields.size(), size_t(kInfoMaxFields));
  EXPECT_LE(full.design.layers.size(), size_t(kMaxLayers));
  EXPECT_LE(full.design.cells.size(), size_t(kHeapLimit));
  EXPECT_NE(prg_report(full).find("no room for another field"), std::string::npos);
  EXPECT_NE(prg_report(full).find("no room for another box"), std::string::npos);
}

// ------------------------------------------------------------- where users reach it ----
namespace {
InfoDesign shown_design() { return decoded(info_file_bytes()); }

// Looks at 25 rows, the height these sessions use, and finds the text at any column.
bool on_screen(const Session& s, const std::string& text) {
  for (int r = 0; r < 25; r++)
    if (s.row(r).find(text) != std::string::npos) return true;
  return false;
}
}  // namespace

TEST(PrgLoad, TheFileLoadMenuReadsAProgramAndUndoTakesItBack) {
  Session s;
  write_file(s.dir.path / "FORM.PRG",
             "SET COLOR TO W+/B\r\nCLEAR\r\n@ 2,2 TO 8,40 DOUBLE\r\n@ 4,4 SAY \"Name\" GET CNAME PICTURE \"@! AAAAAA\"\r\n"
             "IF .T.\r\nENDIF\r\nREAD\r\n");
  s.run("");
  const InfoDesign before = shown_design();
  // The list shows FORM.PRG after "new name/wc"; two lines were not taken,
  // which a message tells (answered by the blank).
  s.more("<Alt-G>P<Down><Enter> ");
  EXPECT_EQ(design_faults(), "");
  ASSERT_EQ(Display.lay.layer_count, 3);
  EXPECT_EQ(Display.lay.layers[1].style, kStyleDouble);
  const FieldDef& cname = Fields.defs[Display.lay.layers[2].field];
  EXPECT_STREQ(cname.name, "CNAME");
  // The one picture "@! AAAAAA" is split into function and template on loading, and the field's
  // length of 6 is that of the template.
  EXPECT_STREQ(string_text(cname.picture_function), "@!");
  EXPECT_STREQ(string_text(cname.picture), "AAAAAA");
  EXPECT_EQ(cname.length, 6);
  // The GET begins one column after the text: Name fills columns 4 to 7, and the field starts at
  // column 9. CNAME has five letters, so the last of the field's six cells is blank.
  EXPECT_EQ(design::text_at(4, 4, 11), "Name CNAME ");  // the field as wide as its picture
  EXPECT_EQ(s.attr(4, 4), 0x1F);
  EXPECT_STREQ(Files.prompt.current_name, "FORM.PRG");
  EXPECT_TRUE(design_modified());
  s.more("<Alt-BS>");
  // Comparing the encoded files covers layers, fields and cells at once, so anything the undo
  // failed to bring back would show.
  EXPECT_EQ(encode_info(shown_design()), encode_info(before));
  // Without the final blank the message is left waiting and can be read from the screen. The two
  // lines are the IF and the ENDIF.
  s.more("<Alt-G>P<Down><Enter>");
  EXPECT_TRUE(on_screen(s, "Program read; 2 lines not taken (solkaver-import lists them)...press any key"));
}

TEST(PrgLoad, AFileThatIsNoProgramChangesNothing) {
  Session s;
  write_file(s.dir.path / "LETTER.PRG", "Dear reader,\nthis is no program.\n");
  write_file(s.dir.path / "QUIET.PRG", "x := 1\nRETURN\n");
  // A menu keeps the cursor in the background's record: one has been open before.
  s.run("typed text<Alt-G><Esc>");
  // Both the design's tables and the screen are recorded after some typing, so a refused load that
  // cleared or redrew anything would be noticed.
  const Bytes tables = encode_info(capture_info_design());
  const std::string body = design::screen_body();
  const std::pair<const char*, const char*> cases[] = {
      {"<Alt-G>P<Home><Down><Enter>", "Not an xBase program, nothing loaded...press any key"},
      {"<Alt-G>P<Home><Down><Down><Enter>", "The program paints nothing, nothing loaded...press any key"}};
  for (const auto& [keys, message] : cases) {
    // The added blank answers the message, so the state is checked once the refusal is complete.
    s.more(std::string(keys) + " ");
    EXPECT_EQ(encode_info(capture_info_design()), tables) << message;
    EXPECT_EQ(design::screen_body(), body) << message;
    EXPECT_EQ(design_faults(), "");
  }
  // The message waits for its key (the keys end there).
  for (const auto& [keys, message] : cases) {
    s.more(keys);
    EXPECT_TRUE(on_screen(s, message)) << message;
    s.more("<Esc>N");
  }
}

// Over changes not saved the load asks first, once the program is read.
TEST(PrgLoad, OverChangesNotSavedItAsksFirst) {
  Session s;
  write_file(s.dir.path / "FORM.PRG", "CLEAR\r\n@ 2,2 TO 8,40 DOUBLE\r\n");
  s.run("typed text<Alt-G><Esc>");
  const std::vector<Cell> cells = capture_info_design().cells;
  // The keys stop at the question, so that it can be seen on the screen. The next call leaves it,
  // loads again and answers N, which must keep layers and cells as they were; only Y replaces the
  // design.
  s.more("<Alt-G>P<Home><Down><Enter>");
  EXPECT_TRUE(on_screen(s, "Changes not saved: load anyway? (Y/N)"));
  s.more("<Esc>N<Alt-G>P<Home><Down><Enter>N");
  EXPECT_EQ(Display.lay.layer_count, 1);
  EXPECT_EQ(capture_info_design().cells, cells);
  s.more("<Alt-G>P<Home><Down><Enter>Y");
  EXPECT_EQ(Display.lay.layer_count, 2);
  EXPECT_EQ(Display.lay.layers[1].style, kStyleDouble);
  EXPECT_EQ(design_faults(), "");
}

TEST(PrgImportTool, WritesTheInfoFileAndReportsOnStandardError) {
  TempDir dir;
  const fs::path prg = dir.path / "SCREEN.PRG";
  write_file(prg, "CLEAR\n@ 1,1 SAY \"hello\"\nx := Seconds()\n@ x,1 SAY \"where\"\nREAD\n@ 2,1 SAY \"after\"\n");
  const std::string tool = SOLKAVER_IMPORT;
  // Without -o the Info file is put beside the program under the same base name, which is where
  // SCREEN.INF is read from below.
  Ran r = run(tool + " " + prg.string());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(prg.string() + ":4: the row is not constant"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(prg.string() + ":6: after the first READ"), std::string::npos) << r.output;
  const InfoDesign d = decoded(read_file(dir.path / "SCREEN.INF"));
  // Cell 81 is row 1, column 1 of 80 columns. In the same way, cell 161 below is row 2, column 1,
  // which the program paints after the READ and which is therefore filled only with --all.
  EXPECT_EQ(char(composed_screen(d, 25)[81] & 0xFF), 'h');
  // --all reads past the READ; --rows gives the screen's rows; -o names the file.
  r = run(tool + " " + prg.string() + " --all --rows 43 -o " + (dir.path / "ALL.INF").string());
  EXPECT_EQ(r.status, 0) << r.output;
  const InfoDesign all = decoded(read_file(dir.path / "ALL.INF"));
  EXPECT_EQ(all.layers[0].rect.bottom, 42);
  EXPECT_EQ(char(composed_screen(all, 43)[161] & 0xFF), 'a');
  // Refusals write nothing: exit 1; wrong arguments: exit 2.
  write_file(dir.path / "NOTE.PRG", "just words here\nand more words\n");
  r = run(tool + " " + (dir.path / "NOTE.PRG").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("not an xBase program: nothing written"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(dir.path / "NOTE.INF"));
  EXPECT_EQ(run(tool + " " + (dir.path / "MISSING.PRG").string()).status, 1);
  // A file larger than any program is refused unread (a sparse 100 MiB).
  fs::resize_file((write_file(dir.path / "HUGE.PRG", "CLEAR\r\n"), dir.path / "HUGE.PRG"), 100u << 20);
  const Ran huge = run(tool + " " + (dir.path / "HUGE.PRG").string() + " -o " + (dir.path / "HUGE.INF").string());
  EXPECT_EQ(huge.status, 1);
  EXPECT_NE(huge.output.find("larger than 64 MiB"), std::string::npos) << huge.output;
  EXPECT_FALSE(fs::exists(dir.path / "HUGE.INF"));
  EXPECT_EQ(run(tool + " " + (dir.path / "ALL.INF").string() + " -o " + (dir.path / "NO" / "X.INF").string()).status, 1);
  // Status 2 is for a command line that cannot be carried out: no program named, a row count such
  // as 30 that is not offered, or an unknown option. Asking for help is no error and gives 0.
  EXPECT_EQ(run(tool).status, 2);
  EXPECT_EQ(run(tool + " " + prg.string() + " --rows 30").status, 2);
  EXPECT_EQ(run(tool + " " + prg.string() + " --bogus").status, 2);
  EXPECT_EQ(run(tool + " --help").status, 0);
}
