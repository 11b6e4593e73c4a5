// Reading the field descriptors of DBF headers, and picking fields from them
// with Pick Field(s).
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "boxes_shape/box_checks.h"
#include "fields/design.h"
#include "files/files.h"

using namespace design;
namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<uint8_t>;

// The path is built from this source file's own location, two directories up and then into
// data/dbf, so it does not depend on where the test binary lies.
const fs::path kData = fs::path(__FILE__).parent_path().parent_path() / "data" / "dbf";

// A file that cannot be opened gives an empty vector and no error, which is why the fixture test
// asserts that the bytes are not empty before it reads them.
Bytes load(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the file is complete on
// disk before the next line can read it. Binary mode keeps 0x0A and 0x0D bytes as they are.
void save(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The builders store length and decimals as one byte each. A character field longer than 255 is
// therefore described by both: length 44 with decimals 1 stands for 1 * 256 + 44 = 300.
struct Desc {
  std::string name;  // up to 11 bytes (dBASE 7: 32)
  char type;
  int length, decimals;
};

// Where each header kind keeps its descriptors: the file header's size,
// each descriptor's size, how long a name may be, and where the type, the
// length and the decimals stand in a descriptor.
struct Layout {
  size_t header, desc, name, type, length, decimals;
};
constexpr Layout kDbase2{8, 16, 11, 11, 12, 15}, kDbase3{32, 32, 11, 11, 16, 17}, kDbase7{68, 48, 32, 32, 33, 34};

// The file header of version `version` in the layout, the descriptors and
// the terminator; the header length at 8 unless `sized` is false.
Bytes header(const Layout& l, uint8_t version, const std::vector<Desc>& ds, bool sized = true) {
  Bytes b(l.header, 0);
  b[0] = version;
  for (const Desc& d : ds) {
    Bytes x(l.desc, 0);
    std::memcpy(x.data(), d.name.data(), std::min(d.name.size(), l.name));
    x[l.type] = uint8_t(d.type);
    x[l.length] = uint8_t(d.length);
    x[l.decimals] = uint8_t(d.decimals);
    b.insert(b.end(), x.begin(), x.end());
  }
  b.push_back(0x0D);
  if (sized) {
    b[8] = uint8_t(b.size() & 0xFF);
    b[9] = uint8_t(b.size() >> 8);
  }
  return b;
}

// A dBASE III header (`extra` bytes after the terminator inside it), then a blank record.
Bytes db3(const std::vector<Desc>& ds, uint8_t version = 0x03, int extra = 0) {
  Bytes b = header(kDbase3, version, ds);
  b.insert(b.end(), size_t(extra), 0);
  b[8] = uint8_t(b.size() & 0xFF);
  b[9] = uint8_t(b.size() >> 8);
  b.push_back(' ');
  return b;
}

Bytes db7(const std::vector<Desc>& ds) { return header(kDbase7, 0x04, ds); }

// A dBASE II header has no length: it is padded to 521 bytes.
Bytes db2(const std::vector<Desc>& ds) {
  Bytes b = header(kDbase2, 0x02, ds, false);
  b.resize(521, 0);
  return b;
}

// The list read, as "NAME T length.decimals" in list order.
std::vector<std::string> listed(const DbfList& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.count; i++) {
    const DbfField& f = l.fields[i];
    out.push_back(std::string(f.name) + " " + f.type + " " + std::to_string(f.length) + "." +
                  std::to_string(f.decimals));
  }
  return out;
}

// A refused header comes back as one marker string, so a test can tell it from a list that was
// read but is empty.
std::vector<std::string> read(const Bytes& b) {
  DbfList l;
  if (read_dbf_header(b.data(), b.size(), l) < 0) return {"nothing read"};
  return listed(l);
}

using V = std::vector<std::string>;
}  // namespace

TEST(DbfHeader, FixturesOfEveryLayout) {
  struct Case {
    const char* file;
    int count;
    V some;  // first entries in list order
  };
  const Case cases[] = {
      {"dbase_03.dbf", 31, {"Circular_D C 20.0", "Comments C 60.0", "Condition C 20.0", "Corr_Type C 36.0"}},
      {"dbase_8b.dbf", 6,
       {"CHARACTER C 100.0", "DATE D 8.0", "FLOAT F 20.18", "LOGICAL L 1.0", "MEMO M 10.0", "NUMERICAL N 20.2"}},
      {"memotest.dbf", 3, {"BIRTHDATE D 8.0", "MEMO M 4.0", "NAME C 16.0"}},  // the backlink is not read
      {"dbase_02_dbaseII.dbf", 14, {"ADDR C 20.0", "CITY C 15.0", "CLASS C 3.0", "DEPT C 3.0", "EMP:NMBR N 3.0"}},
  };
  for (const Case& c : cases) {
    const Bytes b = load(kData / c.file);
    ASSERT_FALSE(b.empty()) << c.file;
    const V got = read(b);
    // The count is asserted first because the next line steps some.size() entries into the result
    // and would run past the end of a shorter list.
    ASSERT_EQ(int(got.size()), c.count) << c.file;
    EXPECT_EQ(V(got.begin(), got.begin() + long(c.some.size())), c.some) << c.file;
  }
  const V d3 = read(load(kData / "dbase_03.dbf"));
  EXPECT_EQ(d3.back(), "Vert_Prec N 16.1");
  // Both fields named Point_ID are offered.
  EXPECT_EQ(std::count(d3.begin(), d3.end(), "Point_ID C 12.0") + std::count(d3.begin(), d3.end(), "Point_ID N 9.0"),
            2);
  // Names in this layout may hold a colon, and the reader must pass it through unchanged.
  const V d2 = read(load(kData / "dbase_02_dbaseII.dbf"));
  EXPECT_EQ(d2.back(), "ZIP:CODE C 10.0");
  EXPECT_NE(std::find(d2.begin(), d2.end(), "PAYRATE N 8.3"), d2.end());
}

TEST(DbfHeader, LayoutsAndConventions) {
  struct Case {
    const char* what;
    Bytes bytes;
    V expect;
  };
  std::vector<Desc> many;
  // The numbers run from 100 to 164, all three digits wide, so order by name equals order in the
  // file and the 60 entries expected are simply F100 to F159.
  for (int i = 0; i < 65; i++) many.push_back({"F" + std::to_string(100 + i), 'C', 1, 0});
  V first60;
  for (int i = 0; i < 60; i++) first60.push_back("F" + std::to_string(100 + i) + " C 1.0");
  // Visual FoxPro, plain and with autoincrement or varchar fields.
  auto vfp = [](uint8_t version) {
    Bytes b = db3({{"NAME", 'C', 10, 0}, {"_NullFlags", '0', 1, 0}}, version, 263);
    // The second descriptor starts at 32 + 32 = 64, and byte 18 within it holds the field flags.
    // The field must vanish from the list although its name and type are otherwise acceptable.
    b[32 + 32 + 18] = 0x05;  // a hidden system field
    return b;
  };
  Bytes no_terminator = db3({{"A", 'C', 1, 0}, {"B", 'C', 2, 0}});
  // Offsets 0 to 95 hold the file header and two descriptors, and 96 held the terminator. With the
  // length set to 96 the reader has to stop by length alone and must not take the 'x' for a third
  // field. Byte 9 is already 0, since the old length was 97.
  no_terminator[32 + 64] = 'x';  // the header ends with the second descriptor's last byte
  no_terminator[8] = 32 + 64;
  const Case cases[] = {
      {"NAME CITY AGE", db3({{"NAME", 'C', 20, 0}, {"CITY", 'C', 15, 0}, {"AGE", 'N', 3, 0}}),
       {"AGE N 3.0", "CITY C 15.0", "NAME C 20.0"}},
      {"FoxPro", db3({{"B", 'N', 5, 2}, {"A", 'I', 4, 0}}, 0xF5), {"A I 4.0", "B N 5.2"}},
      {"dBASE IV", db3({{"X", 'F', 20, 10}}, 0x8B), {"X F 20.10"}},
      {"VFP backlink and system field", vfp(0x30), {"NAME C 10.0"}},
      {"VFP 0x31 backlink and system field", vfp(0x31), {"NAME C 10.0"}},
      {"VFP 0x32 backlink and system field", vfp(0x32), {"NAME C 10.0"}},
      {"long character field", db3({{"BIG", 'C', 44, 1}, {"N", 'N', 10, 1}}), {"BIG C 300.0", "N N 10.1"}},
      {"name of 11 bytes", db3({{"ABCDEFGHIJK", 'C', 5, 0}}), {"ABCDEFGHIJ C 5.0"}},
      {"more than 60", db3(many), first60},
      {"no terminator", no_terminator, {"A C 1.0", "B C 2.0"}},
      {"dBASE 7", db7({{"CUSTOMER_NUMBER_LONG", 'I', 4, 0}, {"NAME", 'C', 40, 0}, {"STAMP", '@', 8, 0}}),
       {"CUSTOMER_N I 4.0", "NAME C 40.0", "STAMP @ 8.0"}},
      {"dBASE II", db2({{"EMP:NO", 'N', 5, 0}, {"LAST", 'C', 12, 0}}), {"EMP:NO N 5.0", "LAST C 12.0"}},
      {"FoxBASE header with version byte 2", db3({{"ACCT", 'N', 6, 0}, {"OWNER", 'C', 30, 0}}, 0x02),
       {"ACCT N 6.0", "OWNER C 30.0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.bytes), c.expect) << c.what;
}

// A dBASE 7 table header as dBASE 7 writes it, byte by byte: the 68-byte
// file header (version 4, date, record count, header and record lengths,
// the language driver's name), three 48-byte descriptors with 32-byte names
// that hold blanks, the terminator.
Bytes dbase7_table() {
  Bytes b = {0x04, 126, 12, 25, 0, 0, 0, 0, 0, 0, 0, 0};  // lengths at 8 and 10 follow
  b.resize(68, 0);
  const char driver[] = "DBWINUS0";
  std::memcpy(&b[32], driver, 8);
  const std::vector<Desc> fields = {{"Length CM", 'N', 10, 2}, {"OLE Graphic", 'B', 10, 0}, {"Customer No.", 'I', 4, 0}};
  const Bytes descriptors = header(kDbase7, 0x04, fields);
  b.insert(b.end(), descriptors.begin() + long(kDbase7.header), descriptors.end());
  int record = 1;
  for (const Desc& f : fields) record += f.length;
  b[8] = uint8_t(b.size() & 0xFF), b[9] = uint8_t(b.size() >> 8);
  b[10] = uint8_t(record), b[11] = 0;
  return b;
}

TEST(DbfHeader, DBase7NamesMayHoldBlanksAndAreCutToTen) {
  const Bytes table = dbase7_table();
  ASSERT_EQ(table.size(), size_t(68 + 3 * 48 + 1));
  // The list is ordered by name, not as in the file, and names are cut to ten characters:
  // "Customer No." loses its last two, while "Length CM" has nine and stays whole.
  EXPECT_EQ(read(table), (V{"Customer N I 4.0", "Length CM N 10.2", "OLE Graphi B 10.0"}));
  // A name cut at a blank loses it.
  EXPECT_EQ(read(db7({{"Short name here", 'C', 5, 0}})), V{"Short name C 5.0"});
  // "Qty (pcs) " is exactly ten characters long, so nothing is cut, yet its closing blank is still
  // dropped. The blank inside the name stays.
  EXPECT_EQ(read(db7({{"Order Date", 'D', 8, 0}, {"Qty (pcs) ", 'N', 5, 0}})), (V{"Order Date D 8.0", "Qty (pcs) N 5.0"}));
  // Still refused: bytes no writer puts in a name or a type.
  auto with = [&](size_t at, uint8_t v) {
    Bytes b = table;
    b[at] = v;
    return b;
  };
  // Offset 68 is the first byte of the first name and 68 + 32 its type byte. A blank is accepted
  // inside a name but not as its first character, and not as a type. One bad byte in the first
  // descriptor refuses the whole table, not just that field.
  for (const Bytes& bad : {with(68, ' '), with(68 + 3, 0x07), with(68 + 4, 0x7F), with(68 + 32, 0x01), with(68 + 32, ' ')})
    EXPECT_EQ(read(bad), V{"nothing read"});
}

TEST(DbfHeader, DamagedHeadersReadNothing) {
  // This header is 32 + 2 * 32 + 1 = 97 bytes long and the data 98 with the blank record. The
  // cases below mostly change a single byte of it, so the refusal can be put down to that byte.
  const Bytes good = db3({{"NAME", 'C', 20, 0}, {"CITY", 'C', 15, 0}});
  auto with = [&](size_t at, uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  // Taken as a header length, bytes 8 and 9 of this text, 'a' and a blank, give 0x2061 = 8289, far
  // past its end.
  std::string text = "This is a text file, not a table.\r\nIt has several lines of words in it.\r\n";
  // Setting byte 9 to 4 makes the length 4 * 256 + 97 = 1121, more than the 98 bytes there are.
  // Setting byte 8 to 74 ends the header inside the second descriptor, which spans 64 to 95; a
  // missing terminator is accepted only when the header ends on a descriptor boundary, as in the
  // test above.
  const struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty file", {}},
      {"shorter than a file header", Bytes(good.begin(), good.begin() + 20)},
      {"header length below 33", with(8, 32)},
      {"header length 0", with(8, 0)},
      {"header length past the end", with(9, 4)},
      {"no descriptor", db3({})},
      {"empty name", with(32, 0)},
      {"blank in a name", with(34, ' ')},
      {"control byte in a name", with(33, 0x07)},
      {"type byte 0", with(32 + 11, 0)},
      {"descriptor cut off by the header length", with(8, 32 + 32 + 10)},
      {"a text file", Bytes(text.begin(), text.end())},
      {"dBASE II cut short", [] {
         Bytes b = db2({{"A", 'C', 1, 0}, {"B", 'C', 1, 0}});
         // Thirty bytes hold the 8-byte header, the first descriptor up to 23 and only six bytes
         // of the second.
         b.resize(30);
         return b;
       }()},
      {"dBASE 7 header length too small", [] {
         Bytes b = db7({{"A", 'C', 1, 0}});
         // 40 is above the general minimum of 33 but cannot even cover the 68-byte file header of
         // this layout.
         b[8] = 40;
         b[9] = 0;
         return b;
       }()},
  };
  for (const Case& c : cases) {
    DbfList l;
    // The list is filled beforehand to show that a failed read leaves the caller's list untouched.
    // The pick list relies on this to go on showing the old fields after a bad file. For the empty
    // case data() may be null, so the size has to be checked before any byte is read.
    l.count = 1;
    std::strcpy(l.fields[0].name, "KEPT");
    EXPECT_EQ(read_dbf_header(c.bytes.data(), c.bytes.size(), l), -1) << c.what;
    EXPECT_EQ(l.count, 1) << c.what;
    EXPECT_STREQ(l.fields[0].name, "KEPT") << c.what;
  }
}

TEST(DbfHeader, FilesOfOtherWriters) {
  TempDir dir;
  const std::string py = "/usr/bin/python3";
  // The import is tried in a separate process; any exit status but 0 skips the whole test,
  // including the Perl part further down.
  if (!fs::exists(py) || std::system((py + " -c 'import dbf' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "python3-dbf is not installed";
  const std::string script =
      "import dbf, sys\n"
      "d = sys.argv[1]\n"
      "for t in ['db3', 'clp', 'fp', 'vfp']:\n"
      "    spec = 'NAME C(10); AGE N(3,0); PRICE N(9,2); NOTE M' + ('; BIG C(300)' if t == 'clp' else '')\n"
      "    tb = dbf.Table(d + '/' + t + '.dbf', spec, dbf_type=t)\n"
      "    tb.open(dbf.READ_WRITE)\n"
      "    tb.append(('ANN', 30, 1.5) + (('x',) if t == 'clp' else ()))\n"
      "    tb.close()\n";
  std::ofstream(dir.path / "make.py") << script;
  ASSERT_EQ(std::system((py + " " + (dir.path / "make.py").string() + " " + dir.str()).c_str()), 0);
  // The memo field is 10 long in three of the four tables; the vfp table below has 4, so it needs
  // its own list. Only clp gets BIG, whose 300 does not fit in the length byte alone.
  const V common = {"AGE N 3.0", "NAME C 10.0", "NOTE M 10.0", "PRICE N 9.2"};
  EXPECT_EQ(read(load(dir.path / "db3.dbf")), common);
  EXPECT_EQ(read(load(dir.path / "clp.dbf")), V({"AGE N 3.0", "BIG C 300.0", "NAME C 10.0", "NOTE M 10.0", "PRICE N 9.2"}));
  EXPECT_EQ(read(load(dir.path / "fp.dbf")), common);
  EXPECT_EQ(read(load(dir.path / "vfp.dbf")), V({"AGE N 3.0", "NAME C 10.0", "NOTE M 4.0", "PRICE N 9.2"}));

  // This second skip comes after the Python tables were checked, so a failure among them is still
  // reported when the Perl module is absent.
  if (std::system("perl -MXBase -e 1 2>/dev/null") != 0) GTEST_SKIP() << "libdbd-xbase-perl is not installed";
  const std::string perl =
      "perl -MXBase -e 'XBase->create(name => \"" + (dir.path / "px.dbf").string() +
      "\", field_names => [\"ID\",\"LONGNAME\",\"PRICE\",\"MEMO\"], field_types => [\"N\",\"C\",\"N\",\"M\"],"
      " field_lengths => [5,254,10,10], field_decimals => [0,0,2,0], version => 4) or die; '";
  ASSERT_EQ(std::system(perl.c_str()), 0);
  EXPECT_EQ(read(load(dir.path / "px.dbf")), V({"ID N 5.0", "LONGNAME C 254.0", "MEMO M 10.0", "PRICE N 10.2"}));
}

// ------------------------------------------------------------- picking ----
namespace {
// Design::SetUp has to run first, since the files go into the directory of its session. They cover
// a table that fits, a field too wide for the screen, a real fixture and a file that is no table.
struct Pick : Design {
  void SetUp() override {
    Design::SetUp();
    save(s.dir.path / "PEOPLE.DBF", db3({{"NAME", 'C', 20, 0}, {"CITY", 'C', 15, 0}, {"AGE", 'N', 3, 0}}));
    save(s.dir.path / "LONG.DBF", db3({{"LONGNAME", 'C', 254, 0}, {"ID", 'N', 5, 0}}));
    save(s.dir.path / "MEMO.DBF", load(kData / "memotest.dbf"));
    std::string junk = "not a table at all, only text\r\n";
    save(s.dir.path / "JUNK.DBF", Bytes(junk.begin(), junk.end()));
  }
  // The directory list: "new name/wc", JUNK.DBF, LONG.DBF, MEMO.DBF, PEOPLE.DBF.
  static std::string file(int n) { return "<Home>" + times(n, "<Down>") + "<Enter>"; }
};
}  // namespace

TEST(FieldList, TheFirstListHoldsNewFieldAndNewDbf) {
  Session s;
  s.start();
  move_cursor(10, 30);
  s.more("<Ctrl-P>");
  // The frame has double horizontal and single vertical lines. Ten name columns plus two borders
  // make columns 0 to 11, and two entries plus two borders make rows 0 to 3.
  EXPECT_EQ(s.ch(0, 0), 0xD5);
  EXPECT_EQ(s.ch(0, 11), 0xB8);
  EXPECT_EQ(text_at(1, 1, 10), "new field ");
  EXPECT_EQ(text_at(2, 1, 10), "new DBF   ");
  EXPECT_EQ(s.ch(3, 0), 0xD4);
  EXPECT_EQ(s.ch(3, 11), 0xBE);
  // The Cells just below and just right of the frame are still blank, so the list is no larger
  // than its two entries need.
  EXPECT_EQ(s.ch(4, 0), ' ');
  EXPECT_EQ(s.ch(0, 12), ' ');
  EXPECT_EQ(s.attr(1, 1), 0x70);  // "new field" is selected
}

TEST_F(Pick, AFieldPickedFromADbfIsPlacedAtTheCursor) {
  move_cursor(10, 5);
  // The first Down goes to "new DBF" and file(4) picks PEOPLE.DBF. The list then reads new field,
  // new DBF, AGE, CITY, NAME with the selection still on the second entry, so two more Downs reach
  // CITY.
  s.more("<Ctrl-P><Down><Enter>" + file(4) + "<Down><Down><Enter>");
  const int i = field_layer("CITY");
  // Layer 0 is the background, so a field that was placed must have a higher number.
  ASSERT_GT(i, 0);
  const FieldDef& f = def(i);
  EXPECT_EQ(f.type, 'C');
  EXPECT_EQ(f.length, 15);
  EXPECT_EQ(f.decimals, 0);
  EXPECT_EQ(f.say_get, 'G');
  EXPECT_EQ(f.field_memvar, 'F');
  EXPECT_STREQ(f.dbf_name, "PEOPLE.DBF");
  EXPECT_EQ(f.colour, 0x70);
  EXPECT_EQ(f.row, 10);
  EXPECT_EQ(f.column, 5);
  EXPECT_EQ(f.valid, kNoString);
  // Sixteen Cells are read for a field of 15: the name padded to the field's length in columns 5
  // to 19, then one Cell of background at column 20. The two colour checks mark the same edge.
  EXPECT_EQ(text_at(10, 5, 16), "CITY           " + std::string(1, ' '));
  EXPECT_EQ(s.attr(10, 19), 0x70);
  EXPECT_EQ(s.attr(10, 20), Display.lay.layers[0].inside_colour);
  EXPECT_EQ(s.cursor_row(), 10);
  EXPECT_EQ(s.cursor_col(), 5);

  // The list keeps its file and its position: Enter takes CITY again.
  move_cursor(12, 5);
  s.more("<Ctrl-P><Enter>");
  EXPECT_EQ(Fields.field_count, 2);
  EXPECT_STREQ(Fields.defs[1].name, "CITY");
  EXPECT_EQ(Fields.defs[1].row, 12);
  // A field that ends on the last column fits.
  move_cursor(13, 65);
  // The count is kept so that a refusal would show: 65 + 15 - 1 = 79 is the last column that still
  // fits.
  const int beeps = s.beeps();
  s.more("<Ctrl-P><Enter>");
  EXPECT_EQ(s.beeps(), beeps);
  ASSERT_EQ(Fields.field_count, 3);
  EXPECT_EQ(Fields.defs[2].column, 65);
  EXPECT_EQ(Fields.defs[2].length, 15);  // to column 79
  EXPECT_EQ(s.row(1).find("too long"), std::string::npos);
  // The list as it is shown: AGE, CITY, NAME after the two first entries.
  EXPECT_EQ(Fields.pick.list.count, 5);
  // Five entries fill rows 1 to 5 and the lower border lies on row 6.
  EXPECT_EQ(Fields.pick.list.rect.bottom, 6);
  EXPECT_STREQ(Fields.pick.list.entries[2], "AGE");
  EXPECT_STREQ(Fields.pick.list.entries[4], "NAME");

  // "new DBF" switches files; a field in a box belongs to the box.
  const int box = make_box(14, 2, 20, 40);
  move_cursor(16, 4);
  // Home is needed because the list remembers CITY from the last pick. file(3) is MEMO.DBF, and
  // after Home two Downs pass the fixed entries to its first field, BIRTHDATE.
  s.more("<Grey+><Ctrl-P><Home><Down><Enter>" + file(3) + "<Home><Down><Down><Enter>");
  const int b = field_layer("BIRTHDATE");
  ASSERT_GT(b, 0);
  EXPECT_EQ(def(b).owner, box);
  EXPECT_EQ(def(b).type, 'D');
  EXPECT_EQ(def(b).length, 8);
  EXPECT_STREQ(def(b).dbf_name, "MEMO.DBF");
  EXPECT_TRUE(heap_in_order());
}

TEST(FieldList, ADBase7TableListsItsFields) {
  Session s;
  s.start();
  save(s.dir.path / "PARTS.DBF", dbase7_table());
  move_cursor(10, 30);
  // The directory list starts with "new name/wc", so one Down reaches PARTS.DBF.
  s.more("<Ctrl-P><Down><Enter><Down><Enter>");  // "new DBF", then the only file
  EXPECT_EQ(text_at(3, 1, 10), "Customer N");
  EXPECT_EQ(text_at(4, 1, 10), "Length CM ");
  EXPECT_EQ(text_at(5, 1, 10), "OLE Graphi");
  EXPECT_EQ(Fields.pick.list.count, 5);
}

TEST_F(Pick, EscAndFilesThatCannotBeReadChangeNothing) {
  move_cursor(10, 60);
  s.more("<Ctrl-P><Down><Enter>" + file(4) + "<Esc>");  // PEOPLE.DBF read, the list left
  ASSERT_EQ(Fields.pick.dbf.count, 3);
  // Every step that follows is compared with this one snapshot, so a change left by an early step
  // would also fail the later comparisons.
  const Snapshot before = Snapshot::take(false);
  int beeps = s.beeps();
  // Esc at the directory list of "new DBF" ends the command.
  s.more("<Ctrl-P><Home><Down><Enter><Esc>");
  EXPECT_EQ(s.beeps(), beeps + 1);
  expect_same(before, Snapshot::take(false));
  // Not a DBF file: the message, then the list again with the old fields.
  s.more("<Ctrl-P><Home><Down><Enter>" + file(1) + "<Space><Esc>");
  EXPECT_EQ(Fields.pick.dbf.count, 3);
  EXPECT_STREQ(Fields.pick.dbf.fields[0].name, "AGE");
  EXPECT_STREQ(Fields.pick.dbf_name, "PEOPLE.DBF");
  expect_same(before, Snapshot::take(false));
  // A name that does not open: the message, the list again; the directory
  // list keeps where it was left ("new name/wc"), as only Esc forgets it.
  ASSERT_EQ(Files.prompt.dbf_load.selected, 1);
  s.more("<Ctrl-P><Home><Down><Enter><Home><Enter><Ctrl-Y>MISSING<Enter><Space><Esc>");
  EXPECT_EQ(Files.prompt.dbf_load.selected, 0);
  EXPECT_EQ(Fields.pick.dbf.count, 3);
  expect_same(before, Snapshot::take(false));
  // A 254-character field does not fit right of column 60: refused with a message.
  s.more("<Ctrl-P><Home><Down><Enter>" + file(2) + "<End><Enter><Space><Esc>");
  EXPECT_EQ(Fields.pick.dbf.count, 2);
  EXPECT_EQ(Fields.field_count, 0);
  expect_same(before, Snapshot::take(false));
  // "new field" opens the revision dialog; Esc there makes nothing.
  s.more("<Ctrl-P><Home><Enter><Esc>");
  EXPECT_EQ(Fields.field_count, 0);
  expect_same(before, Snapshot::take(false));
  // ID fits.
  s.more("<Ctrl-P><Home><Down><Down><Enter>");
  EXPECT_EQ(Fields.field_count, 1);
  EXPECT_STREQ(Fields.defs[0].name, "ID");
  EXPECT_STREQ(Fields.defs[0].dbf_name, "LONG.DBF");
}

TEST_F(Pick, MessagesOnTheWay) {
  struct Recorder : headless::Headless {
    std::vector<std::string> row0;
    Input wait_input() override {
      row0.push_back(headless::row_text(0));
      return Headless::wait_input();
    }
  } rec;
  pc::set_backend(&rec);
  std::string error;
  move_cursor(10, 60);
  ASSERT_TRUE(headless::parse_keys("<Ctrl-P><Down><Enter>" + file(1) + "<Space><Down><Enter>" + file(2) +
                                       "<End><Enter><Space><Esc>",
                                   rec.keys, error));
  try {
    main_loop();
  } catch (const headless::KeysExhausted&) {
  }
  pc::set_backend(&s.hl);
  auto seen = [&](const std::string& t) {
    for (const std::string& r : rec.row0)
      if (r.compare(0, t.size(), t) == 0) return true;
    return false;
  };
  EXPECT_TRUE(seen("not a readable DBF file...any key to continue"));
  EXPECT_TRUE(seen("field too long for the room right of the cursor...any key to continue"));
}
