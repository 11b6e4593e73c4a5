// The dBASE program of a design, byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "files/design_builder.h"
#include "files/info.h"
#include "program/program.h"


namespace {
// Small designs are built in memory, turned into program text by dbase_code or harbour_code, and
// that text is checked against literals, down to its line ends and redundant-looking colour lines.
// A DesignBuilder collects boxes, text and fields in `b.d`; the number returned for a box is
// passed back to put text or fields on it, and 0 stands for the background. The dBASE text runs in
// a fixed order: field defaults, background colour and CLEAR, boxes and text, fields, the closing
// colour, and READ when there is a GET. CLEAR and READ end in a bare LF where other lines end in
// CR LF, so the literals must keep that difference.
const std::string kEmpty = "SET COLOR TO W/\r\nCLEAR\nSET COLOR TO W/\r\n";
// The lines of the background of colour 0x07 and the closing colour line around `body`.
std::string on_plain_background(const std::string& body) {
  // `body` must bring its own line ends. The frame fits only designs without field defaults, which
  // come before the first line, and without GETs, which add a READ after the last.
  return "SET COLOR TO W/\r\nCLEAR\n" + body + "SET COLOR TO W/\r\n";
}
}  // namespace

// The low four bits are the foreground, with bit 3 giving "+"; the next three are the background,
// and bit 7 gives "*" at the end. So 0xCF is bright white (F) on red (4) with blink: "W+/R*".
// Black is left empty, as in "/W" for 0x70, except as a blinking background, where it is spelled
// out: 0x80 gives "/N*".
TEST(ColourString, ForegroundIntensityBackgroundBlink) {
  const std::pair<uint8_t, const char*> cases[] = {
      {0x07, "W/"},  {0x1F, "W+/B"}, {0x70, "/W"},   {0x4E, "GR+/R"}, {0x00, "/"},    {0xCF, "W+/R*"},
      {0x03, "BG/"}, {0x05, "BR/"},  {0x06, "GR/"},  {0x01, "B/"},    {0x02, "G/"},   {0x04, "R/"},
      {0x80, "/N*"}, {0x87, "W/N*"}, {0x30, "/BG"},  {0x50, "/BR"},  {0x60, "/GR"},   {0xF8, "+/W*"},
  };
  // The cast makes a failure print the attribute as a number; a uint8_t would be streamed as a
  // character.
  for (auto [attr, text] : cases) EXPECT_EQ(colour_string(attr), text) << int(attr);
}

TEST(DbaseCode, EmptyDesignGivesThreeLines) {
  DesignBuilder b;
  EXPECT_EQ(dbase_code(b.d), kEmpty);
}

TEST(DbaseCode, DoubleBoxInItsOwnColour) {
  DesignBuilder b;
  // The arguments are top, left, bottom, right, border style and colour. The text below names no
  // colour and takes the box's 0x1F, so one colour line serves the clearing, the text and the
  // border, which is drawn after the text.
  int box = b.box(2, 10, 6, 30, 1, 0x1F);
  b.text(box, 4, 12, "Name");
  EXPECT_EQ(dbase_code(b.d), on_plain_background("SET COLOR TO W+/B\r\n"
                                                 "@2,10 CLEAR TO 6,30\r\n"
                                                 "@4,12 SAY \"Name\"\r\n"
                                                 "@2,10 TO 6,30 DOUBLE\r\n"));
}

// Styles 0 and 1 need one TO statement. Styles 2 and 3 mix line kinds: TO draws all four sides in
// the kind of the vertical ones, then two SAY lines overwrite the top and bottom rows. Style 4
// draws nothing, but the frame's colour line is still written because it differs from the inside.
TEST(DbaseCode, BorderKeywordsCombinationLinesAndFrameColour) {
  struct Case {
    int style;
    const char* lines;
  } cases[] = {
      {0, "@1,2 TO 4,9 \r\n"},
      {1, "@1,2 TO 4,9 DOUBLE\r\n"},
      {2, "@1,2 TO 4,9 \r\n@1,2 SAY CHR(213)+REPLICATE(CHR(205),6)+CHR(184)\n"
          "@4,2 SAY CHR(212)+REPLICATE(CHR(205),6)+CHR(190)\n"},
      {3, "@1,2 TO 4,9 DOUBLE\r\n@1,2 SAY CHR(214)+REPLICATE(CHR(196),6)+CHR(183)\n"
          "@4,2 SAY CHR(211)+REPLICATE(CHR(196),6)+CHR(189)\n"},
      {4, ""},
  };
  for (const Case& c : cases) {
    DesignBuilder b;
    // The last two arguments are the inside colour and the frame colour. Columns 2 to 9 are 8
    // cells, less two corners, hence the 6 in REPLICATE.
    b.add(1, 2, 4, 9, c.style, 0x1F, 0x1E);
    EXPECT_EQ(dbase_code(b.d), on_plain_background(std::string("SET COLOR TO W+/B\r\n@1,2 CLEAR TO 4,9\r\n") +
                                                   "SET COLOR TO GR+/B\r\n" + c.lines))
        << "style " << c.style;
  }
}

// The two leading blanks move the start from column 5 to 7, the two inner ones stay in the
// literal, and the three at the end vanish. This holds for blanks in the background's colour,
// which CLEAR has already painted.
TEST(DbaseCode, TextRunsSkipLeadingAndDropTrailingBlanks) {
  DesignBuilder b;
  b.text(0, 3, 5, "  HELLO  WORLD   ");
  EXPECT_EQ(dbase_code(b.d), on_plain_background("@3,7 SAY \"HELLO  WORLD\"\r\n"));
}

// The box has the background's colour, so no colour line appears, yet its CLEAR TO is still
// written. Text in the first and last cells checks that both corners of the rectangle are reached.
TEST(DbaseCode, BlankBoxRunsCoverItsWholeRectangle) {
  DesignBuilder b;
  int box = b.box(5, 0, 6, 79, 4, 0x07);
  b.text(box, 5, 0, "A");
  b.text(box, 6, 79, "Z");
  EXPECT_EQ(dbase_code(b.d), on_plain_background("@5,0 CLEAR TO 6,79\r\n@5,0 SAY \"A\"\r\n@6,79 SAY \"Z\"\r\n"));
}

// A run ends where the colour changes, so one row becomes three SAYs at columns 0, 2 and 4. Blanks
// in 0x70 are visible on a 0x07 screen and must be said.
TEST(DbaseCode, ColouredWordSplitsTheRowAndColouredBlanksStay) {
  DesignBuilder b;
  b.text(0, 4, 0, "AB");
  b.text(0, 4, 2, "CD", 0x4E);
  b.text(0, 4, 4, "EF");
  // After these blanks the rest of the row returns to 0x07: that writes a colour line but no SAY.
  // The helper then adds the closing line, which is why "SET COLOR TO W/" stands twice at the end.
  b.text(0, 6, 10, "  ", 0x70);
  EXPECT_EQ(dbase_code(b.d), on_plain_background("@4,0 SAY \"AB\"\r\n"
                                                 "SET COLOR TO GR+/R\r\n"
                                                 "@4,2 SAY \"CD\"\r\n"
                                                 "SET COLOR TO W/\r\n"
                                                 "@4,4 SAY \"EF\"\r\n"
                                                 "SET COLOR TO /W\r\n"
                                                 "@6,10 SAY \"  \"\r\n"
                                                 "SET COLOR TO W/\r\n"));
}

TEST(DbaseCode, QuotesLineEndsEndOfFileAndZeroAreEscaped) {
  DesignBuilder b;
  // The zero is added as a char because a C string literal would end at it. Two escapes in a row
  // leave an empty literal between them, as in CHR(26)+""+CHR(0).
  b.text(0, 1, 0, std::string("a\"b\rc\nd\x1A") + '\0' + "e");
  EXPECT_EQ(dbase_code(b.d), on_plain_background("@1,0 SAY \"a\"+CHR(34)+\"b\"+CHR(13)+\"c\"+CHR(10)+\"d\"+CHR(26)+\"\"+"
                                                 "CHR(0)+\"e\"\r\n"));
}

TEST(DbaseCode, LongRunGoesOnInFurtherStatementsAtTheirColumns) {
  DesignBuilder b;
  b.text(0, 2, 0, std::string(80, '\r'));
  const std::string cr = "\"+CHR(13)+\"";
  // Builds the literal for n carriage returns. Each costs 11 characters, quotes and plus signs
  // included, so the length is 11n + 2. The source text has one cell per CR, so the next statement
  // starts n columns further on: 0, 21, 42, 63, and the last 17 fill the row to 80.
  auto run = [&](int n) {
    std::string s = "\"";
    for (int i = 0; i < n; i++) s += cr;
    return s + "\"";
  };
  // 21 escapes and both quotes are 233 characters: a 22nd would pass the 241 a run may hold.
  EXPECT_EQ(dbase_code(b.d), on_plain_background("@2,0 SAY " + run(21) + "\r\n@2,21 SAY " + run(21) + "\r\n@2,42 SAY " +
                                                 run(21) + "\r\n@2,63 SAY " + run(17) + "\r\n"));
  // Nine letters first: a 21st escape would make the literal 242 characters,
  // one more than a run holds.
  DesignBuilder nine;
  // Nine letters and 20 escapes make 2 + 9 + 220 = 231 characters. They cover 29 cells, so the
  // next statement starts at column 29, and the last, at 71, holds 9.
  nine.text(0, 2, 0, "ABCDEFGHI" + std::string(71, '\r'));
  std::string first = "\"ABCDEFGHI";
  for (int i = 0; i < 20; i++) first += cr;
  EXPECT_EQ(dbase_code(nine.d), on_plain_background("@2,0 SAY " + first + "\"\r\n@2,29 SAY " + run(21) +
                                                    "\r\n@2,50 SAY " + run(21) + "\r\n@2,71 SAY " + run(9) + "\r\n"));
}

// SAY and GET colours are remembered apart: a GET sets the part after the comma, a SAY the part
// before it. QTY therefore needs no colour line after CITY, since the GET colour is still the one
// AMOUNT set, while NOTE changes it.
TEST(DbaseCode, FieldsWithTheirClausesAndTwoColourMemories) {
  DesignBuilder b;
  // Set the clauses through the reference before adding another field: if growing `b.d.fields`
  // moves its elements, the reference dangles.
  InfoField& get = b.field("AMOUNT", 5, 10, 8, 0x70, 'G');
  get.picture = "999.99";
  get.range_low = "1";
  get.range_high = "10";
  get.valid = "AMOUNT>0";
  get.default_value = "0";
  // A SAY keeps its PICTURE, but the range and the condition set here must not show up in its
  // statement.
  InfoField& say = b.field("CITY", 6, 10, 10, 0x70, 'S');
  say.picture = "@!";
  say.range_low = "1";
  say.valid = "X";
  InfoField& low_only = b.field("QTY", 7, 10, 3, 0x70, 'G');
  // With no upper bound the clause keeps its comma: "RANGE 5,".
  low_only.range_low = "5";
  low_only.default_value = "";
  low_only.picture = "";
  b.field("NOTE", 8, 10, 3, 0x1E, 'G').valid = "";
  EXPECT_EQ(dbase_code(b.d), "AMOUNT=0\r\n"
                             "QTY=\r\n"
                             "SET COLOR TO W/\r\n"
                             "CLEAR\n"
                             "SET COLOR TO ,/W\r\n"
                             "@5,10 GET AMOUNT PICTURE [999.99] RANGE 1,10 VALID AMOUNT>0\r\n"
                             "SET COLOR TO /W\r\n"
                             "@6,10 SAY CITY PICTURE [@!]\r\n"
                             "@7,10 GET QTY RANGE 5,\r\n"
                             "SET COLOR TO ,GR+/B\r\n"
                             "@8,10 GET NOTE\r\n"
                             "SET COLOR TO W/\r\n"
                             "READ\n");
}

// A Say/Get letter that is neither S nor G: blanked (Ctrl-Y), a GET with its
// clauses; any other letter, a GET without RANGE or VALID.
TEST(DbaseCode, FieldMarkedNeitherSayNorGetIsAGet) {
  const struct {
    char letter;
    const char* get;
  } cases[] = {
      {'X', "@1,1 GET N PICTURE [99]"},
      {' ', "@1,1 GET N PICTURE [99] RANGE 1,9 VALID N>0"},
  };
  for (const auto& c : cases) {
    DesignBuilder b;
    // The field has the background's colour, but ",W/" is still expected: the colour line at the
    // start sets only the SAY part, so the first GET has to write its own.
    InfoField& f = b.field("N", 1, 1, 2, 0x07, c.letter);
    f.range_low = "1";
    f.range_high = "9";
    f.valid = "N>0";
    f.picture = "99";
    EXPECT_EQ(dbase_code(b.d), std::string("SET COLOR TO W/\r\nCLEAR\nSET COLOR TO ,W/\r\n") + c.get +
                                   "\r\nSET COLOR TO W/\r\nREAD\n")
        << "letter '" << c.letter << "'";
  }
}

// An owner of -1 marks the deleted field. It is pushed between A and B to show that it is passed
// over without ending the list. B also shows that a SAY field gets its default line, and that the
// GET colour before it leaves the SAY colour W/ in force.
TEST(DbaseCode, DeletedFieldDefWritesNoDefault) {
  DesignBuilder b;
  b.field("A", 1, 1, 2, 0x07, 'G').default_value = "1";
  InfoField gone;
  std::strcpy(gone.name, "GONE");
  gone.owner = -1;
  gone.default_value = "2";
  b.d.fields.push_back(gone);
  b.field("B", 2, 1, 2, 0x07, 'S').default_value = "3";
  EXPECT_EQ(dbase_code(b.d), "A=1\r\nB=3\r\nSET COLOR TO W/\r\nCLEAR\nSET COLOR TO ,W/\r\n@1,1 GET A\r\n@2,1 SAY B\r\n"
                             "SET COLOR TO W/\r\nREAD\n");
}

// Given a screen and its row count, the generator works from the cells and not from the design.
// The box and the field are in the design only to show that no CLEAR TO, border, GET or READ comes
// of them.
TEST(DbaseCode, FlatModeWritesTheScreenAsShownAndNoFields) {
  DesignBuilder b;
  int box = b.box(1, 1, 3, 5, 0, 0x1F);
  b.text(box, 2, 2, "IN");
  b.field("F", 4, 0, 2, 0x70, 'G');
  // A cell holds the attribute in its high byte and the character in its low byte, and sits at row
  // * 80 + column. 0x0720 is a blank in the background's colour.
  std::vector<Cell> screen(25 * 80, Cell(0x0720));
  screen[2 * 80 + 2] = Cell(0x1F00 | 'I');
  screen[2 * 80 + 3] = Cell(0x1F00 | 'N');
  screen[4 * 80 + 0] = Cell(0x7000 | 'F');
  screen[4 * 80 + 1] = Cell(0x7020);  // the field's padding, coloured
  EXPECT_EQ(dbase_code(b.d, screen.data(), 25), on_plain_background("SET COLOR TO W+/B\r\n"
                                                                    "@2,2 SAY \"IN\"\r\n"
                                                                    "SET COLOR TO W/\r\n"
                                                                    "SET COLOR TO /W\r\n"
                                                                    "@4,0 SAY \"F \"\r\n"
                                                                    "SET COLOR TO W/\r\n"));
}

// ------------------------------------------------------------------ mends ----

TEST(DbaseCodeMends, ColourZeroIsWrittenForTheFirstSayAndTheFirstGet) {
  DesignBuilder b(0x00);
  b.text(0, 1, 0, "hidden");
  b.field("DARK", 3, 0, 4, 0x00, 'G');
  EXPECT_EQ(dbase_code(b.d), "SET COLOR TO /\r\nCLEAR\n@1,0 SAY \"hidden\"\r\nSET COLOR TO ,/\r\n@3,0 GET DARK\r\n"
                             "SET COLOR TO /\r\nREAD\n");
}

// In dBASE an & before a name starts a macro even inside a string, so it becomes CHR(38) before a
// letter or an underscore. Before a digit, a blank or another &, or at the end of the text, it
// stays as it is.
TEST(DbaseCodeMends, AnAmpersandThatWouldStartAMacroIsEscaped) {
  const std::pair<const char*, const char*> cases[] = {
      {"R&D", "\"R\"+CHR(38)+\"D\""},  {"a &_x", "\"a \"+CHR(38)+\"_x\""}, {"&1 & &&", "\"&1 & &&\""},
      {"end&", "\"end&\""},            {"&z", "\"\"+CHR(38)+\"z\""},
  };
  for (auto [text, said] : cases) {
    DesignBuilder b;
    b.text(0, 1, 0, text);
    EXPECT_EQ(dbase_code(b.d), on_plain_background(std::string("@1,0 SAY ") + said + "\r\n")) << text;
  }
  // Followed by a letter of another colour it ends its statement: no macro.
  DesignBuilder b;
  b.text(0, 1, 0, "&");
  b.text(0, 1, 1, "X", 0x1F);
  EXPECT_EQ(dbase_code(b.d), on_plain_background("@1,0 SAY \"&\"\r\nSET COLOR TO W+/B\r\n@1,1 SAY \"X\"\r\n"
                                                 "SET COLOR TO W/\r\n"));
}

// After the border statement, frame cells that differ from what it drew are said one run at a
// time. They come in screen order, not in the order of the calls here, so row 3 precedes row 4.
TEST(DbaseCodeMends, BorderCellsTheStatementDoesNotDrawAreSaid) {
  DesignBuilder b;
  const int box = b.add(1, 2, 4, 9, 1, 0x1F, 0x1E);
  // Without a colour of its own the text takes that of the frame cell it lands on, 0x1E, so no
  // colour line precedes it.
  b.text(box, 1, 4, "\xD1");        // a tee on the top border
  b.text(box, 2, 2, "\xC7", 0x1E);  // on the left
  // These are the very characters the double border draws here; the different colour alone makes
  // them worth a SAY.
  b.text(box, 4, 5, "\xCD\xCD", 0x4E);  // painted
  b.text(box, 3, 9, "x", 0x1E);
  EXPECT_EQ(dbase_code(b.d), on_plain_background("SET COLOR TO W+/B\r\n@1,2 CLEAR TO 4,9\r\nSET COLOR TO GR+/B\r\n"
                                                 "@1,2 TO 4,9 DOUBLE\r\n@1,4 SAY \"" "\xD1" "\"\r\n"
                                                 "@2,2 SAY \"" "\xC7" "\"\r\n@3,9 SAY \"x\"\r\nSET COLOR TO GR+/R\r\n"
                                                 "@4,5 SAY \"" "\xCD\xCD" "\"\r\n"));
  // A combination border drawn as its statements draw it needs nothing more.
  for (int style : {2, 3}) {
    DesignBuilder c;
    c.add(1, 2, 4, 9, style, 0x1F, 0x1F);
    // The border's own line starts with "@1,2 SAY CHR(", so a quote right after SAY can only come
    // from an extra statement for the corner.
    EXPECT_EQ(dbase_code(c.d).find("@1,2 SAY \""), std::string::npos) << style;
  }
}

// On a flat screen the border is ordinary characters. Frame and inside share 0x1F, so the left
// edge and the text beside it join in one literal starting at column 0.
TEST(DbaseCodeMends, FlatScreenIncludesTheTopRowsAsComposed) {
  DesignBuilder b;
  const int box = b.box(0, 0, 2, 20, 0, 0x1F);
  b.text(box, 1, 1, "top box");
  const std::vector<Cell> screen = composed_screen(b.d, 25);
  const std::string code = dbase_code(b.d, screen.data(), 25);
  EXPECT_NE(code.find("@0,0 SAY \"\xDA\xC4"), std::string::npos) << code;
  EXPECT_NE(code.find("@1,0 SAY \"\xB3top box"), std::string::npos) << code;
}

// ---------------------------------------------------------- Harbour style ----

// The form's own function, up to the helpers every form carries.
std::string form_function(const std::string& code) { return code.substr(0, code.find("\r\n\r\n// ")); }

// The two kinds of field take different paths. NAME has a table, so it is edited in the copy
// _NAME, filled from the record or with blanks, and stored by REPLACE only after READ ends without
// Esc (27) and the lock succeeds. QTY and DAY have none and live in PRIVATE variables, created
// only if the caller has not made them. Early exits go through FormLeave too, which gets back what
// FormEnter returned.
TEST(HarbourCode, AFunctionThatKeepsOpensEditsCopiesPaintsReadsAndWrites) {
  DesignBuilder b(0x17);
  const int box = b.add(2, 2, 6, 30, 2, 0x1F, 0x1E);
  // Here the & is written as Chr(38) even before a blank, unlike in the dBASE style.
  b.text(box, 3, 4, "Name & \"x\"");
  InfoField& name = b.field("NAME", 4, 4, 10, 0x70, 'G', box);
  // The expected table entry keeps only the file name, without drive or directories.
  name.dbf_name = "C:\\DATA\\CUST.DBF";
  name.alias = "CU";
  // Width 6 with 2 decimals gives the picture "999.99". The lower bound becomes a condition joined
  // to the field's own one: (QTY >= 1) .AND. (QTY<>5).
  InfoField& qty = b.field("QTY", 5, 4, 6, 0x70, 'G', box);
  qty.type = 'N';
  qty.decimals = 2;
  qty.range_low = "1";
  qty.valid = "QTY<>5";
  InfoField& day = b.field("DAY", 5, 12, 8, 0x4F, 'S', box);
  day.type = 'D';
  // The function's name comes from the path: directory and extension go, letters are raised and
  // the hyphen becomes an underscore, giving MY_FORM.
  EXPECT_EQ(form_function(harbour_code(b.d, "sub/my-form.prg")),
            "#include \"box.ch\"\r\n#include \"dbinfo.ch\"\r\n\r\n"
            "FUNCTION MY_FORM( lNew )\r\n\r\n"
            "   LOCAL aKept, lDone := .F.\r\n"
            "   LOCAL aTable := { ;\r\n"
            "      { \"CUST.DBF\", \"CU\", .F., .F., .F., .T. } }\r\n"
            "   LOCAL _NAME\r\n"
            "   MEMVAR GetList\r\n"
            "   MEMVAR QTY\r\n"
            "   MEMVAR DAY\r\n"
            "   PRIVATE GetList := {}\r\n\r\n"
            "   IF ValType( lNew ) != \"L\"  // run on its own: ./MY_FORM or ./MY_FORM --new\r\n"
            "      lNew := ValType( lNew ) == \"C\" .AND. Lower( lNew ) == \"--new\"\r\n"
            "   ENDIF\r\n"
            "   aKept := FormEnter( 25 )\r\n"
            "   IF MaxRow() + 1 < 25 .OR. MaxCol() + 1 < 80\r\n"
            "      FormSay( \"This form needs a screen of 25 rows and 80 columns\" )\r\n"
            "      RETURN FormLeave( aKept, aTable, .F. )\r\n"
            "   ENDIF\r\n"
            "   IF Type( \"M->QTY\" ) == \"U\"\r\n"
            "      PRIVATE QTY := 0\r\n"
            "   ENDIF\r\n"
            "   IF Type( \"M->DAY\" ) == \"U\"\r\n"
            "      PRIVATE DAY := CToD( \"\" )\r\n"
            "   ENDIF\r\n"
            "   IF ! FormUse( aTable, lNew )\r\n"
            "      RETURN FormLeave( aKept, aTable, .F. )\r\n"
            "   ENDIF\r\n"
            "   IF aTable[ 1 ][ 4 ]\r\n"
            "      _NAME := Space( 10 )\r\n"
            "   ELSE\r\n"
            "      _NAME := CU->NAME\r\n"
            "   ENDIF\r\n\r\n"
            "   SET COLOR TO W/B\r\n"
            "   CLEAR SCREEN\r\n"
            "   SET COLOR TO W+/B\r\n"
            "   @ 2, 2 CLEAR TO 6, 30\r\n"
            "   @ 3, 4 SAY \"Name \"+Chr(38)+\" \"+Chr(34)+\"x\"+Chr(34)\r\n"
            "   SET COLOR TO GR+/B\r\n"
            "   @ 2, 2, 6, 30 BOX B_DOUBLE_SINGLE\r\n"
            "   @ 4, 4 GET _NAME PICTURE \"@S10\" COLOR \"N/W,N/W\"\r\n"
            "   @ 5, 4 GET QTY PICTURE \"999.99\" VALID (QTY >= 1) .AND. (QTY<>5) COLOR \"N/W,N/W\"\r\n"
            "   @ 5, 12 SAY DAY COLOR \"W+/R\"\r\n"
            "   SET COLOR TO W/B\r\n"
            "   READ\r\n"
            "   IF LastKey() != 27 .AND. FormLock( aTable )\r\n"
            "      SELECT CU\r\n"
            "      REPLACE NAME WITH _NAME\r\n"
            "      lDone := .T.\r\n"
            "   ENDIF\r\n\r\n"
            "   RETURN FormLeave( aKept, aTable, lDone )");
}

// The lone field is a SAY on a design without boxes, so READ, GetList and the box.ch include must
// all be absent. Row 40 would not fit a 25-row screen; the 43 comes from the design.
TEST(HarbourCode, TallDesignsAskForTheirRowsAndNoReadWithoutGets) {
  DesignBuilder b(0x07, 43);
  b.field("SHOWN", 40, 0, 5, 0x70, 'S');
  const std::string code = harbour_code(b.d, "TALL.PRG");
  EXPECT_NE(code.find("   aKept := FormEnter( 43 )\r\n   IF MaxRow() + 1 < 43 .OR. MaxCol() + 1 < 80\r\n"), std::string::npos)
      << code;
  EXPECT_EQ(code.find("   READ\r\n"), std::string::npos) << code;
  EXPECT_EQ(code.find("GetList"), std::string::npos) << code;
  EXPECT_EQ(code.find("box.ch"), std::string::npos) << code;
  EXPECT_NE(code.find("PRIVATE SHOWN := Space( 5 )"), std::string::npos) << code;
}

namespace {
// Each line of the program is a statement of the generator's forms, with a
// CR only at its end; the program has `lines` lines.
void expect_statement_lines(const std::string& code, const std::string& assignment, size_t lines) {
  size_t seen = 0;
  for (size_t at = 0; at < code.size(); seen++) {
    const size_t end = code.find('\n', at);
    // On a last line without LF, `end` is npos and the length is huge, which substr cuts to what
    // is left.
    const std::string line = code.substr(at, end - at);
    // rfind with position 0 tests for a prefix.
    EXPECT_TRUE(line.rfind("@", 0) == 0 || line.rfind("SET COLOR TO ", 0) == 0 || line.rfind("CLEAR", 0) == 0 ||
                line.rfind("READ", 0) == 0 || line.rfind(assignment, 0) == 0)
        << line;
    EXPECT_TRUE(line.find('\r') == std::string::npos || line.find('\r') == line.size() - 1) << line;
    at = end == std::string::npos ? code.size() : end + 1;
  }
  EXPECT_EQ(seen, lines) << code;
}
}  // namespace

// A design that did not come through the Info reader's checks: a line
// break in a field's name or clauses never makes a statement of its own.
TEST(DbaseCode, NoLineBreakInsideAStatement) {
  DesignBuilder b;
  InfoField& f = b.field("X", 5, 10, 3, 0x70, 'G');
  f.picture = "X\r\nQUIT\r\n*";
  f.valid = "X>0\r\nRUN rm -rf x";
  f.range_low = "1\n";
  // The literal is split because "\x1A9" would be read as one longer hex escape.
  f.range_high = "\x1A" "9";
  f.default_value = "0\rRUN x";
  // The seven lines are the default, the opening colour, CLEAR, the GET colour, the GET, the
  // closing colour and READ.
  expect_statement_lines(dbase_code(b.d), "X=0", 7);

  DesignBuilder named;
  InfoField& g = named.field("A\rB", 1, 1, 3, 0x07, 'G');
  g.valid = "A\n>0";
  g.picture = "9\r9";
  g.default_value = "1\r\n";
  const std::string code = dbase_code(named.d);
  // The name is written as its identifier.
  expect_statement_lines(code, "A_B=1", 7);
  // Each break character turns into one blank: the CR LF after the default leaves two, and "9\r9"
  // becomes [9 9]. In the name the CR becomes an underscore instead, the same in the assignment
  // and the GET.
  EXPECT_EQ(code, "A_B=1  \r\nSET COLOR TO W/\r\nCLEAR\nSET COLOR TO ,W/\r\n@1,1 GET A_B PICTURE [9 9] VALID A >0\r\n"
                  "SET COLOR TO W/\r\nREAD\n");
}
