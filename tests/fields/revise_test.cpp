// The revision dialog (through Make New Field/Memvar and ZOOM): the form's
// layout, visiting order, number entries, Esc and acceptance.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "boxes_shape/box_checks.h"
#include "fields/design.h"

using namespace design;

namespace {
enum { kName, kType, kLength, kDecimals, kFieldMemvar, kDbfName, kAlias, kSayGet, kRow, kColumn,
       kRangeLow, kRangeHigh, kColour, kDefault, kPicture, kFunction, kValid, kEntryCount };
struct Entry {
  int row, col, width;
};
const Entry kEntries[] = {{4, 10, 21}, {4, 50, 1},   {4, 61, 3},   {4, 75, 2},   {6, 24, 1},  {6, 38, 31},
                          {8, 11, 10}, {8, 38, 1},   {8, 47, 3},   {8, 60, 3},   {10, 11, 25}, {10, 41, 25},
                          {12, 36, 3}, {12, 56, 10}, {14, 22, 20}, {14, 62, 15}, {16, 18, 50}};

// Keys that type each text into its entry (after clearing it), starting on
// "Name:": Down to the entry, the text, and Enter unless a letter entry
// moved on by itself.
std::string form_keys(const std::vector<std::pair<int, std::string>>& values) {
  std::string out;
  int cur = 0;
  for (const auto& [entry, text] : values) {
    out += times((entry - cur + kEntryCount) % kEntryCount, "<Down>") + "<Ctrl-Y>" + text;
    if (kEntries[entry].width != 1 || text.size() != 1) out += "<Enter>";
    cur = (entry + 1) % kEntryCount;
  }
  return out;
}

// Runs one command with the keys queued; the keys may end inside it.
template <typename Fn>
void run_queued(Session& s, const std::string& keys, Fn fn) {
  s.keys(keys);
  try {
    fn();
  } catch (const headless::KeysExhausted&) {
  }
}

using Revise = Design;
}  // namespace

TEST(ReviseForm, TheFormShowsItsLabelsAndEntries) {
  Session s;
  s.start();
  move_cursor(20, 5);
  s.more("<Alt-M>");
  EXPECT_EQ(text_at(1, 30, 18), "\x04 Revising Field \x04");
  EXPECT_EQ(text_at(2, 32, 14), std::string(14, char(0xC4)));
  EXPECT_EQ(text_at(4, 4, 32), "Name:                           ");
  EXPECT_EQ(text_at(4, 44, 34), "Type: C  Length:   8  Decimals: 0 ");
  EXPECT_EQ(text_at(6, 4, 25), "Field/Memvar (F/M): M    ");
  EXPECT_EQ(text_at(6, 29, 9), "DBFname: ");
  EXPECT_EQ(text_at(8, 4, 59), "Alias:             Say/Get (S/G):     Row:  20  Column:   5");
  EXPECT_EQ(text_at(10, 4, 36), "Range:                           to ");
  EXPECT_EQ(text_at(12, 4, 52), "Color attribute (F1 to choose): 112  Default value: ");
  EXPECT_EQ(text_at(14, 4, 58), "Picture template:                       Picture function: ");
  EXPECT_EQ(text_at(16, 4, 14), "Valid clause: ");
  EXPECT_EQ(s.attr(4, 4), 0x0F);
  for (const Entry& e : kEntries) {
    EXPECT_EQ(s.attr(e.row, e.col), 0x70) << e.row << "," << e.col;
    EXPECT_EQ(s.attr(e.row, e.col + e.width - 1), 0x70) << e.row << "," << e.col;
    EXPECT_EQ(s.attr(e.row, e.col + e.width), 0x0F) << e.row << "," << e.col;
  }
  EXPECT_EQ(s.ch(0, 0), 0xD5);  // double horizontal, single vertical lines
  EXPECT_EQ(s.ch(0, 1), 0xCD);
  EXPECT_EQ(s.ch(18, 79), 0xBE);
  EXPECT_EQ(s.ch(19, 0), ' ');
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 10);
  EXPECT_FALSE(s.cursor_hidden());
}

TEST(ReviseForm, VisitingOrder) {
  struct Case {
    std::string keys;
    int entry;
  };
  const Case cases[] = {
      {"<Up>", kValid},                      // the first entry's previous is the last
      {"<Up><Enter>", kName},                // the last entry's next is the first
      {"<Up><Down>", kName},
      {"<Up><Up>", kFunction},
      {"<Left>", kValid},                    // Left at the first position
      {"<Right><Left><Left>", kValid},
      {"ABCDEFGHIJ<Right>", kType},          // Right past a full entry
      {"<Tab>", kType},
      {"<S-Tab>", kValid},
      {"<Down><Tab><Tab><S-Tab>", kLength},
      {"<Down>N", kLength},                  // a character typed into the last position
      {"<Down><BS>", kLength},               // Backspace at the first position goes on too
      {"<Down><Down>12<Enter>", kDecimals},
      {times(16, "<Enter>"), kValid},
      {times(17, "<Down>"), kName},
  };
  for (const Case& c : cases) {
    Session s;
    s.start();
    move_cursor(20, 5);
    s.more("<Alt-M>" + c.keys);
    EXPECT_EQ(s.cursor_row(), kEntries[c.entry].row) << c.keys;
    EXPECT_EQ(s.cursor_col(), kEntries[c.entry].col) << c.keys;
  }
}

TEST(ReviseForm, NumberEntriesAreShownRightAlignedWhenLeft) {
  struct Case {
    std::string keys;
    const char* shown;
  };
  // The first digit typed replaces the number offered; a cursor key first keeps it.
  const Case cases[] = {{"7<Enter>", "  7"},       {"300", "300"},       {"<Ctrl-Y><Enter>", "  0"},
                        {"1 2<Up>", "  1"},        {"<Right>5<Down>", " 58"}, {"25<Enter>", " 25"},
                        {"<Home>25<Enter>", "258"}, {"x25<Enter>", " 25"}, {"<Ins>25<Enter>", " 25"}};
  for (const Case& c : cases) {
    Session s;
    s.start();
    s.more("<Alt-M><Down><Down>" + c.keys);
    EXPECT_EQ(text_at(4, 61, 3), c.shown) << c.keys;
  }
}

TEST(ReviseForm, ARefusedAcceptanceSaysWhyAndGoesBackToTheEntry) {
  struct Case {
    std::vector<std::pair<int, std::string>> typed;
    int entry;
    const char* why;
  };
  const Case cases[] = {
      {{{kLength, "5"}}, kName, "Name must not be blank"},
      {{{kName, "N"}, {kLength, "300"}}, kLength, "Length must be 1 to 255 and fit on the row"},  // not 8 bits
      {{{kName, "N"}, {kLength, "0"}}, kLength, "Length must be 1 to 255 and fit on the row"},
      {{{kName, "N"}, {kLength, "76"}}, kLength, "Length must be 1 to 255 and fit on the row"},   // column 5 + 76 > 80
      {{{kName, "N"}, {kRow, "24"}, {kColumn, "78"}}, kLength, "Length must be 1 to 255 and fit on the row"},
      {{{kName, "N"}, {kRow, "25"}}, kRow, "Row must be 0 to 24"},
      {{{kName, "N"}, {kColumn, "80"}}, kColumn, "Column must be 0 to 79"},
      {{{kName, "N"}, {kColour, "256"}}, kColour, "Color attribute must be 0 to 255"},
      // Each entry that is wrong says so itself, whatever else is wrong too.
      {{{kName, "N"}, {kLength, "255"}, {kColumn, "99"}}, kColumn, "Column must be 0 to 79"},
      {{{kName, "1AB"}}, kName, "Name must be a letter, then letters, digits or _ (10 at most)"},
      {{{kName, "AB<Right>C"}}, kName, "Name must be a letter, then letters, digits or _ (10 at most)"},
      {{{kName, "_X"}}, kName, "Name must be a letter, then letters, digits or _ (10 at most)"},
  };
  for (const Case& c : cases) {
    for (const char* accept : {"<Ctrl-W>", "<Ctrl-End>"}) {
      Session s;
      s.start();
      move_cursor(20, 5);
      s.more("<Alt-M>" + form_keys(c.typed) + accept);
      EXPECT_EQ(s.beeps(), 1) << c.why;
      EXPECT_EQ(text_at(17, 4, int(std::strlen(c.why)) + 1), std::string(c.why) + " ") << accept;
      EXPECT_EQ(s.ch(17, 0), 0xB3) << "inside the frame";
      EXPECT_EQ(s.cursor_row(), kEntries[c.entry].row) << c.why;
      EXPECT_EQ(s.cursor_col(), kEntries[c.entry].col) << c.why;
      EXPECT_EQ(Fields.field_count, 0);
      // Moving on to mend it takes the reason away; the frame stays.
      Session mend;
      mend.start();
      move_cursor(20, 5);
      mend.more("<Alt-M>" + form_keys(c.typed) + accept + "<Down>");
      EXPECT_EQ(text_at(17, 1, 78), std::string(78, ' ')) << c.why;
      EXPECT_EQ(mend.ch(17, 0), 0xB3);
    }
  }
}

TEST_F(Revise, AFieldMadeByHandGoesWhereItsRowAndColumnSayInItsColour) {
  move_cursor(20, 5);
  const int beeps = s.beeps();
  // Refused once (78 + 9 > 80), then corrected.
  s.more("<Alt-M>" + form_keys({{kName, "N"}, {kLength, "9"}, {kRow, "24"}, {kColumn, "78"}, {kColour, "7"}}) + "<Ctrl-W>" +
         times(kColumn - kLength + kEntryCount, "<Down>") + "<Ctrl-Y>70<Enter><Ctrl-W>");
  EXPECT_EQ(s.beeps(), beeps + 1);
  ASSERT_EQ(Fields.field_count, 1);
  const FieldDef& f = Fields.defs[0];
  EXPECT_EQ(f.length, 9);
  EXPECT_EQ(f.colour, 7);
  EXPECT_EQ(f.row, 24);
  EXPECT_EQ(f.column, 70);
  EXPECT_EQ(text_at(24, 70, 9), "N" + std::string(8, ' '));
  EXPECT_EQ(s.attr(24, 70), 7);
  EXPECT_EQ(s.attr(24, 78), 7);
  EXPECT_EQ(s.attr(20, 5), TheDisplay.lay.layers[0].inside_colour) << "not at the cursor";
  // Untouched (but for its name), the entries offer the cursor's place and the highlight colour.
  move_cursor(3, 4);
  s.more("<Alt-M>M<Ctrl-W>");
  ASSERT_EQ(Fields.field_count, 2);
  EXPECT_EQ(Fields.defs[1].row, 3);
  EXPECT_EQ(Fields.defs[1].column, 4);
  EXPECT_EQ(Fields.defs[1].colour, 0x70);

  // The largest values that are not refused: 255 in a number entry, and a
  // field that ends on the last column.
  move_cursor(22, 5);
  s.more("<Alt-M>" + form_keys({{kName, "BIG"}, {kLength, "75"}, {kColour, "255"}}) + "<Ctrl-W>");
  EXPECT_EQ(s.beeps(), beeps + 1);
  ASSERT_EQ(Fields.field_count, 3);
  EXPECT_EQ(Fields.defs[2].length, 75);
  EXPECT_EQ(Fields.defs[2].colour, 255);
  EXPECT_EQ(Fields.defs[2].column, 5);  // to column 79
  EXPECT_EQ(design_faults(), "");
}

TEST_F(Revise, AcceptanceStoresEveryEntryAndEscNothing) {
  move_cursor(3, 10);
  const std::string typed =
      form_keys({{kName, "custname"}, {kType, "n"}, {kLength, "12"}, {kDecimals, "2"}, {kDbfName, "cust.dbf"},
                 {kAlias, "cu"}, {kSayGet, ""}, {kRangeLow, "1"}, {kRangeHigh, "99"}, {kColour, "31"},
                 {kDefault, "0"}, {kPicture, "@!"}, {kFunction, "XY"}, {kValid, "custname > 0"}});
  // Esc after every entry has been typed stores nothing and makes nothing.
  const Snapshot before = Snapshot::take(false);
  const int beeps = s.beeps();
  s.more("<Alt-M>" + typed + "<Esc>");
  EXPECT_EQ(s.beeps(), beeps);
  EXPECT_EQ(Fields.field_count, 0);
  EXPECT_EQ(Fields.handle_count, 0);
  expect_same(before, Snapshot::take(false));

  s.more("<Alt-M>" + typed + "<Ctrl-End>");
  ASSERT_EQ(Fields.field_count, 1);
  const FieldDef& f = Fields.defs[0];
  EXPECT_STREQ(f.name, "CUSTNAME");
  EXPECT_EQ(f.type, 'N');
  EXPECT_EQ(f.length, 12);
  EXPECT_EQ(f.decimals, 2);
  EXPECT_EQ(f.field_memvar, 'M');
  EXPECT_STREQ(f.dbf_name, "CUST.DBF");
  EXPECT_STREQ(f.alias, "CU");
  EXPECT_EQ(f.say_get, ' ');  // left blank
  EXPECT_STREQ(string_text(f.range_low), "1");
  EXPECT_STREQ(string_text(f.range_high), "99");
  EXPECT_EQ(f.colour, 31);  // as typed
  EXPECT_STREQ(string_text(f.default_value), "0");
  EXPECT_STREQ(string_text(f.picture), "@!");
  EXPECT_STREQ(string_text(f.picture_function), "XY");
  EXPECT_STREQ(string_text(f.valid), "custname > 0");
  EXPECT_EQ(f.row, 3);
  EXPECT_EQ(f.column, 10);
  EXPECT_EQ(text_at(3, 10, 12), "CUSTNAME    ");
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 10);
  EXPECT_EQ(TheDisplay.lay.context_depth, 0);
  EXPECT_EQ(TheDisplay.video.cursor_depth, 0);
  EXPECT_TRUE(heap_in_order());
}

TEST_F(Revise, ExpressionEntriesTakeEveryPrintableCharacterAndNamesTheirOwnSet) {
  move_cursor(3, 10);
  s.more("<Alt-M>" + form_keys({{kName, "a\"b,c$"}, {kRangeLow, "CToD('1/2')"}, {kRangeHigh, "[z]; #%~^|{}"},
                                {kDefault, "\"AB\" & 1"}, {kPicture, "999,999.99"}, {kFunction, "@R $#"},
                                {kValid, "MOK $ \"YN\" .AND. X <<> 'q'"}}) +
         "<Ctrl-W>");
  ASSERT_EQ(Fields.field_count, 1);
  const FieldDef& f = Fields.defs[0];
  EXPECT_STREQ(f.name, "ABC");  // quote, comma and dollar are no part of a name
  EXPECT_STREQ(string_text(f.range_low), "CToD('1/2')");
  EXPECT_STREQ(string_text(f.range_high), "[z]; #%~^|{}");
  EXPECT_STREQ(string_text(f.default_value), "\"AB\" & 1");
  EXPECT_STREQ(string_text(f.picture), "999,999.99");
  EXPECT_STREQ(string_text(f.picture_function), "@R $#");
  EXPECT_STREQ(string_text(f.valid), "MOK $ \"YN\" .AND. X <> 'q'");
}

TEST_F(Revise, AcceptanceRefusesAnEmptyNameWithTheCursorOnIt) {
  move_cursor(3, 10);
  const int beeps = s.beeps();
  // Refused twice (blanks are no name either); what is typed then goes to "Name:".
  s.more("<Alt-M>" + form_keys({{kLength, "5"}}) + "<Ctrl-W><Ctrl-Y>   <Ctrl-W>QTY<Ctrl-W>");
  EXPECT_EQ(s.beeps(), beeps + 2);
  ASSERT_EQ(Fields.field_count, 1);
  EXPECT_STREQ(Fields.defs[0].name, "QTY");
  EXPECT_EQ(Fields.defs[0].length, 5);
}

TEST_F(Revise, ANewFieldInsideABoxBelongsToIt) {
  const int box = make_box(5, 5, 12, 40);
  move_cursor(7, 8);
  s.more("<Grey+><Alt-M>" + form_keys({{kName, "city"}}) + "<Ctrl-W>");
  const int i = field_layer("CITY");
  ASSERT_EQ(i, box + 1);
  EXPECT_EQ(def(i).owner, box);
  EXPECT_EQ(text_at(7, 8, 8), "CITY    ");
}

// The menu parks the box being edited; a new field on the background goes in
// below it, and the box must stay the one being edited.
TEST_F(Revise, ANewFieldFromTheMenuKeepsTheBoxBeingEdited) {
  make_box(2, 0, 5, 10);              // A
  const int b = make_box(5, 10, 10, 30);  // B
  move_cursor(7, 25);  // a field of 8 from here reaches past B's right border
  s.more("<Grey+><F10><Right>P<Home><Enter>" + form_keys({{kName, "fld"}}) + "<Ctrl-W>zz");
  ASSERT_EQ(field_layer("FLD"), 1);
  EXPECT_EQ(def(1).owner, 0);
  EXPECT_EQ(TheDisplay.lay.current_layer, b + 1);
  EXPECT_EQ(layer_char(b + 1, 7, 25), 'z');
  EXPECT_EQ(layer_char(b + 1, 7, 26), 'z');
  EXPECT_EQ(layer_char(b, 4, 9), ' ');
}

TEST_F(Revise, ZoomRevisesAFieldAndItsLayerFollows) {
  make_box(10, 10, 16, 50);
  ASSERT_GE(make_field("AMOUNT", 2, 5, 8), 0);
  ASSERT_TRUE(store_string(&def(field_layer("AMOUNT")).valid, "AMOUNT > 0"));
  const int beeps = s.beeps();
  move_cursor(12, 12);
  s.more("<F9>");  // a box
  move_cursor(22, 70);
  s.more("<F9>");  // the background
  EXPECT_EQ(s.beeps(), beeps + 2);

  // Into the box: length 12, row 12, column 20, colour 0x1E; the valid clause
  // blanked keeps its text.
  move_cursor(2, 7);
  s.more("<F9>" + form_keys({{kLength, "12"}, {kRow, "12"}, {kColumn, "20"}, {kColour, "30"}, {kValid, ""}}) +
         "<Ctrl-W>");
  const int i = field_layer("AMOUNT");
  ASSERT_GT(i, 0);
  const FieldDef& f = def(i);
  EXPECT_EQ(f.length, 12);
  EXPECT_EQ(f.row, 12);
  EXPECT_EQ(f.column, 20);
  EXPECT_EQ(f.colour, 0x1E);
  EXPECT_EQ(f.owner, 1);
  EXPECT_STREQ(string_text(f.valid), "AMOUNT > 0");
  EXPECT_EQ(text_at(12, 20, 12), "AMOUNT      ");
  EXPECT_EQ(s.attr(12, 31), 0x1E);
  EXPECT_EQ(s.attr(12, 32), 0x1F);
  EXPECT_EQ(text_at(2, 5, 8), std::string(8, ' '));  // the old place shows the background
  EXPECT_EQ(s.attr(2, 5), TheDisplay.lay.layers[0].inside_colour);
  EXPECT_EQ(layer_char(i, 12, 31), ' ');
  EXPECT_EQ(layer_attr(i, 12, 31), 0x1E);
  EXPECT_TRUE(heap_in_order());

  // Shorter again, back on the background.
  move_cursor(12, 25);
  s.more("<F9>" + form_keys({{kLength, "4"}, {kRow, "1"}}) + "<Ctrl-W>");
  const int j = field_layer("AMOUNT");
  EXPECT_EQ(def(j).owner, 0);
  EXPECT_EQ(text_at(1, 20, 6), "AMOU  ");
  EXPECT_EQ(text_at(12, 20, 12), std::string(12, ' '));
  EXPECT_TRUE(heap_in_order());
  // Esc changes nothing and beeps.
  move_cursor(1, 21);
  const Snapshot before = Snapshot::take(false);
  const int b = s.beeps();
  s.more("<F9>" + form_keys({{kName, "xyz"}, {kLength, "9"}}) + "<Esc>");
  EXPECT_EQ(s.beeps(), b + 1);
  expect_same(before, Snapshot::take(false));
  EXPECT_STREQ(def(j).name, "AMOUNT");
}

TEST_F(Revise, ZoomGrowsIntoTheRoomTheDialogGivesBack) {
  const int i = make_field("NAME", 2, 5, 8);
  ASSERT_GE(i, 0);
  const int top = TheDisplay.heap.top;
  // A command that starts on a heap with room for the dialog and nothing more.
  const int fill = kHeapCells - top - (19 * 80 + 4);
  ASSERT_TRUE(shift_heap(top, fill));
  move_cursor(2, 6);
  run_queued(s, form_keys({{kLength, "40"}}) + "<Ctrl-W>", [&] { zoom_field(i); });
  EXPECT_EQ(def(i).length, 40);
  EXPECT_EQ(TheDisplay.heap.top, top + fill + 32);
  EXPECT_EQ(TheDisplay.lay.layers[i].rect.right, 44);
  EXPECT_EQ(text_at(2, 5, 40), "NAME" + std::string(36, ' '));
  EXPECT_EQ(TheDisplay.video.cursor_depth, 0);
  TheDisplay.heap.top = top + 32;
}

TEST_F(Revise, FullTablesOrAFullHeapRefuseBeforeAnythingChanges) {
  const int i = make_field("NAME", 2, 5, 8);
  const int top = TheDisplay.heap.top;
  // With no room for the dialog nothing opens and nothing changes.
  ASSERT_TRUE(shift_heap(top, kHeapCells - top - 100));
  move_cursor(2, 6);
  Snapshot before = Snapshot::take(false);
  run_queued(s, "<Space>", [&] { zoom_field(i); });
  expect_same(before, Snapshot::take(false));
  run_queued(s, "<Space>", [] { make_field(); });
  expect_same(before, Snapshot::take(false));
  EXPECT_EQ(Fields.field_count, 1);
  EXPECT_EQ(TheDisplay.video.cursor_depth, 0);
  EXPECT_EQ(TheDisplay.lay.context_depth, 0);
  TheDisplay.heap.top = top;

  for (int k = 1; k < kMaxFields; k++) Fields.defs[Fields.field_count++].owner = kOwnerDeleted;
  const int beeps = s.beeps();
  before = Snapshot::take(false);
  s.more("<Alt-M><Ctrl-P>");
  EXPECT_EQ(s.beeps(), beeps + 2);
  expect_same(before, Snapshot::take(false));
  EXPECT_EQ(Fields.field_count, kMaxFields);
  Fields.field_count = 1;
}

TEST_F(Revise, AFullLayerTableRefusesANewFieldBeforeAnyDialogOrList) {
  while (TheDisplay.lay.layer_count < kMaxLayers) {
    const int k = TheDisplay.lay.layer_count - 1;
    ASSERT_GT(make_box(10 + 2 * (k / 20), 4 * (k % 20), 11 + 2 * (k / 20), 4 * (k % 20) + 1), 0);
  }
  move_cursor(2, 5);
  const Snapshot before = Snapshot::take(false);
  const int beeps = s.beeps();
  s.more("<Alt-M><Ctrl-P>");
  EXPECT_EQ(s.beeps(), beeps + 2);
  expect_same(before, Snapshot::take(false));
  EXPECT_EQ(Fields.field_count, 0);
  EXPECT_EQ(TheDisplay.lay.layer_count, kMaxLayers);
}

// A text that holds a line break (from a design that did not pass the Info
// reader's checks) loses it as soon as the dialog stores the entry.
TEST_F(Revise, NoControlCharacterEntersAText) {
  ASSERT_GE(make_field("AMOUNT", 2, 5, 8), 0);
  ASSERT_TRUE(store_string(&def(field_layer("AMOUNT")).picture, "A\r\nB\x01"));
  move_cursor(2, 7);
  s.more("<F9>" + times(kPicture, "<Down>") + "<Home>X<Enter><Ctrl-W>");
  EXPECT_STREQ(string_text(def(field_layer("AMOUNT")).picture), "XB");
}

// The six texts hold 255 characters each and scroll inside their entries; a
// character that does not fit beeps and stays out of the next entry.
TEST(ReviseForm, TextEntriesScrollAndKeepWhatDoesNotFit) {
  const std::string long_valid = "LEN(TRIM(CUSTNAME)) > 0 .AND. " + std::string(225, 'X');  // 255
  const std::string typed = "<Alt-M>" + form_keys({{kName, "custname"}, {kRangeLow, std::string(30, 'a') + "bc"},
                                                   {kDefault, "\"Smith, J.\""}, {kValid, long_valid + "YZ"}});
  const std::string range = times(kRangeLow, "<Down>");
  struct Case {
    std::string keys;
    std::string shown;  // the Range entry and the cell after it
    int cursor_col;
  };
  const Case cases[] = {
      {"", std::string(25, 'a') + " ", 10},                         // left, it shows its start
      {range, std::string(25, 'a') + " ", 11},
      {range + "<End>", std::string(22, 'a') + "bc  ", 11 + 24},   // the end, the cursor past it
      {range + "<End><Home>", std::string(25, 'a') + " ", 11},
      {range + "<End><Left><Left><Left><BS>", std::string(21, 'a') + "bc   ", 11 + 20},
  };
  for (const Case& c : cases) {
    Session s;
    s.start();
    move_cursor(3, 10);
    s.more(typed + c.keys);
    EXPECT_EQ(s.beeps(), 2) << "Y and Z do not fit";
    EXPECT_EQ(text_at(10, 11, 26), c.shown) << c.keys;
    EXPECT_EQ(text_at(10, 37, 2), "to");
    EXPECT_EQ(s.cursor_col(), c.cursor_col) << c.keys;
  }
  // In insert mode a full entry takes nothing in: its last character would be lost.
  Session s;
  s.start();
  move_cursor(3, 10);
  s.more(typed + times(kValid, "<Down>") + "<Right><Ins>Q<Ins><Ctrl-W>");
  EXPECT_EQ(s.beeps(), 3);
  ASSERT_EQ(Fields.field_count, 1);
  const FieldDef& f = Fields.defs[0];
  EXPECT_STREQ(string_text(f.range_low), (std::string(30, 'a') + "bc").c_str());
  EXPECT_STREQ(string_text(f.default_value), "\"Smith, J.\"");
  EXPECT_EQ(f.picture, kNoString);
  EXPECT_STREQ(string_text(f.valid), long_valid.c_str());

  // ZOOM offers them whole again.
  move_cursor(3, 11);
  s.more("<F9>" + times(kValid, "<Down>") + "<End>");
  EXPECT_EQ(text_at(16, 18, 50), long_valid.substr(255 - 49) + " ");
}

// In every entry the first character typed replaces what is offered; a
// cursor key first keeps it for editing.
TEST_F(Revise, TheFirstCharacterTypedReplacesTheOffer) {
  ASSERT_GE(make_field("CITY", 2, 5, 8), 0);
  FieldDef& d = def(field_layer("CITY"));
  ASSERT_TRUE(store_string(&d.valid, "!EMPTY(NAME)"));
  std::strcpy(d.alias, "CUST");
  move_cursor(2, 6);
  s.more("<F9>ZIP<Enter>" + times(kAlias - 1, "<Down>") + "<End>X<Enter>" + times(kValid - kAlias - 1, "<Down>") +
         "LEN(<Ctrl-W>");
  const FieldDef& f = def(field_layer("ZIP"));
  EXPECT_STREQ(f.alias, "CUSTX");
  EXPECT_STREQ(string_text(f.valid), "LEN(");
  move_cursor(2, 6);
  s.more("<F9><Right>A" + times(kValid, "<Down>") + "<Right>=<Ctrl-W>");
  const FieldDef& g = def(field_layer("ZAP"));
  EXPECT_STREQ(string_text(g.valid), "L=N(");
}

// Names are xBase names: only their characters are taken, ten at most.
TEST(ReviseForm, TheNameTakesTenCharactersOfAnXbaseName) {
  const std::string typed = "<Alt-M>a b-c.d_e1fghij";
  {
    Session s;
    s.start();
    s.more(typed);
    EXPECT_EQ(s.beeps(), 2) << "i and j do not fit";
    EXPECT_EQ(text_at(4, 10, 21), "ABCD_E1FGH" + std::string(11, ' '));
  }
  Session s;
  s.start();
  s.more(typed + "<Down>d<Ctrl-W>");
  ASSERT_EQ(Fields.field_count, 1);
  EXPECT_STREQ(Fields.defs[0].name, "ABCD_E1FGH");
  EXPECT_EQ(Fields.defs[0].type, 'D');  // a date memory variable
}

// F1 in "Color attribute" opens the colour grid on the colour typed and
// writes the choice into the entry; Esc there keeps the entry's number.
TEST(ReviseForm, F1OnTheColourPicksItAndElsewhereShowsTheHelp) {
  const std::string to_colour = "<Alt-M>QTY<Enter>" + times(kColour - kType, "<Down>");
  struct Case {
    std::string keys;
    const char* shown;
    int colour;
  };
  const Case cases[] = {
      {"<F1><Right><Enter>", "113", 113},  // the grid starts on 112, the highlight colour offered
      {"<F1><Up><Enter>", " 96", 96},
      {"<F1><Esc>", "112", 112},
      {"31<F1><Enter>", " 31", 31},         // on the number typed
      {"<F1><Right><Enter>7", "7  ", 7},    // the choice is offered: a digit typed replaces it
  };
  for (const Case& c : cases) {
    Session s;
    s.start();
    s.more(to_colour + c.keys);
    EXPECT_EQ(text_at(12, 36, 3), c.shown) << c.keys;
    EXPECT_EQ(text_at(0, 0, 2), "\xD5\xCD") << "the grid has closed";
    Session t;
    t.start();
    t.more(to_colour + c.keys + "<Enter><Ctrl-W>");
    ASSERT_EQ(Fields.field_count, 1) << c.keys;
    EXPECT_EQ(Fields.defs[0].colour, c.colour) << c.keys;
  }
  Session s;
  s.start();
  s.more("<Alt-M><F1>");
  EXPECT_NE(s.row(0).find("SOLKAVER HELP"), std::string::npos) << s.row(0);
}
