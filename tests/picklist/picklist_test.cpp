// The pick list and the name comparison its callers sort with.
#include <cstdlib>
#include <string>
#include <vector>

#include "display/keys.h"
#include "harness.h"

namespace {

const char* const kNames[30] = {
    "new name/wc", "ADDRESS", "AMOUNT", "BALANCE", "CITY",  "CLIENT", "CUSTNO", "CUSTOMER", "DATE",  "DISCOUNT",
    "EMAIL",       "FAX",     "GROUP",  "INVOICE", "ITEM",  "LIMIT",  "MEMO",   "NAME",     "NOTES", "ORDER",
    "PHONE",       "PRICE",   "QTY",    "REGION",  "SALES", "STATE",  "TAX",    "TOTAL",    "ZIP",   "ZONE",
};

// A list sized the way both callers size theirs.
PickList make_list(const char* const* entries, int count, int right = 14) {
  PickList l;
  l.count = int16_t(count);
  l.entries = entries;
  l.rect.top = 0;
  l.rect.left = 0;
  l.rect.bottom = int16_t(count + 1 < TheDisplay.video.rows - 1 ? count + 1 : TheDisplay.video.rows - 1);
  l.rect.right = int16_t(right);
  return l;
}

struct Result {
  bool finished = false;
  int index = -1;  // -1: nothing chosen
};

// Runs the list with these keys; when they run out the window is still open.
Result pick(Session& s, PickList& l, const std::string& keys) {
  s.keys(keys);
  Result r;
  try {
    r.index = pick_from_list(l).value_or(-1);
    r.finished = true;
  } catch (const headless::KeysExhausted&) {
  }
  return r;
}

std::string list_row(const Session& s, int row, int width = 13) {
  std::string t;
  for (int c = 1; c <= width; c++) t += char(s.ch(row, c));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

int bar_row(const Session& s, const PickList& l) {
  int found = -1;
  for (int r = l.rect.top + 1; r < l.rect.bottom; r++) {
    if (s.attr(r, l.rect.left + 1) == 0x70) {
      EXPECT_EQ(found, -1) << "two bars";
      found = r;
      EXPECT_EQ(s.attr(r, l.rect.right - 1), 0x70);
      EXPECT_EQ(s.attr(r, l.rect.left), 0x0F);
      EXPECT_EQ(s.attr(r, l.rect.right), 0x0F);
    }
  }
  return found;
}

// The window shows entries first.. on its list rows, the bar on the selected one.
void expect_view(const Session& s, const PickList& l, int first, int selected) {
  int v = l.rect.bottom - l.rect.top - 1;
  for (int i = 0; i < v; i++) EXPECT_EQ(list_row(s, l.rect.top + 1 + i), kNames[first + i]) << "row " << l.rect.top + 1 + i;
  EXPECT_EQ(bar_row(s, l), l.rect.top + 1 + selected - first);
}

struct Started {
  Session s;
  Started() { EXPECT_TRUE(s.run("")); }
};

// Keys played on the list of the thirty names, which stays open: where the
// window starts and the bar stands after them.
struct ViewCase {
  std::string keys;
  int first, selected;
};
void expect_views(const std::vector<ViewCase>& cases) {
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.keys);
    Started t;
    PickList l = make_list(kNames, 30);
    ASSERT_FALSE(pick(t.s, l, c.keys).finished);
    EXPECT_EQ(l.first, c.first);
    EXPECT_EQ(l.selected, c.selected);
    expect_view(t.s, l, c.first, c.selected);
  }
}

TEST(PickList, ThirtyNamesOnTwentyFiveRows) {
  Started t;
  Session& s = t.s;
  PickList l = make_list(kNames, 30);
  ASSERT_EQ(l.rect.bottom, 24);
  ASSERT_FALSE(pick(s, l, "").finished);
  EXPECT_EQ(s.ch(0, 0), 0xD5);
  EXPECT_EQ(s.ch(24, 14), 0xBE);
  EXPECT_EQ(s.ch(24, 1), 0xCD);
  EXPECT_EQ(s.ch(12, 0), 0xB3);
  expect_view(s, l, 0, 0);
  EXPECT_TRUE(s.cursor_hidden());
}

TEST(PickList, MovesScrollsAndPages) {
  std::string d22;
  for (int i = 0; i < 22; i++) d22 += "<Down>";
  expect_views({
      {d22, 0, 22},                        // the bar on the last list row
      {d22 + "<Down>", 1, 23},             // scrolls by one name
      {d22 + "<Right><Space>", 2, 24},
      {d22 + "<Down><Up>", 1, 22},
      {d22 + "<Down><PgUp><Up>", 0, 0},    // the first list row, then scrolls down
      {"<Up><Left>", 0, 0},                // nothing before the first
      {"<PgDn>", 0, 22},
      {"<PgDn><PgDn>", 7, 29},             // the last page ends on the last entry
      {"<PgDn><PgDn><PgDn>", 7, 29},
      {"<PgDn><PgDn><PgUp>", 7, 7},
      {"<PgDn><PgDn><PgUp><PgUp>", 0, 0},
      {"<End>", 7, 29},
      {"<End><Down>", 7, 29},
      {"<End><Home>", 0, 0},
      {"<End><PgUp><Up>", 6, 6},
  });
}

TEST(PickList, TypedLettersFindEveryNameTheyBegin) {
  expect_views({
      {"C", 0, 4},           // CITY
      {"CU", 0, 6},          // CUSTNO
      {"CUX", 0, 6},         // X finds nothing: the selection stays ...
      {"CUXZ", 6, 28},       // ... and CU is forgotten: Z alone finds ZIP
      {"cu", 0, 6},          // either case
      {"CC", 0, 5},          // the same letter again: the next name it begins
      {"CCCCC", 0, 4},       // CLIENT, CUSTNO, CUSTOMER, round to CITY
      {"CU<Down>S", 2, 24},  // Down forgets CU: S finds SALES below the window, on the last row
      {"N", 0, 17},          // NAME, after the selected "new name/wc"
      {"NNN", 0, 0},         // NOTES, then round to "new name/wc"
      {"ZO", 7, 29},         // ZONE, the last entry
      {"ZZ", 7, 29},
      {"<End>A", 1, 1},      // above the window: on the first list row
      {"<Down><Down><Down><Down><Down>CL", 0, 5},  // in the window: only the bar moves
  });
}

TEST(PickList, AKeyThatFindsNothingToDoKeepsTheTypedLettersAndOneThatFindsNoNameBeeps) {
  const char* const names[] = {"ALPHA", "AMBER", "BETA", "LIMA", "END"};
  Started t;
  PickList l = make_list(names, 5);
  // E: END, the last; Down has nothing to do; N then makes EN.
  Result r = pick(t.s, l, "<End>E<Down>N<Enter>");
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.index, 4);
  EXPECT_EQ(t.s.beeps(), 0);
  // Moving forgets them: after Down and Up, M alone finds nothing and beeps.
  r = pick(t.s, l, "<Home>A<Down><Up>M<Enter>");
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.index, 1);
  EXPECT_EQ(t.s.beeps(), 1);
  // Space moves when no name begins with a blank.
  r = pick(t.s, l, "<Home><Space><Space><Enter>");
  EXPECT_EQ(r.index, 2);
  EXPECT_EQ(t.s.beeps(), 1);
}

// The Code Style's list: two entries, the second the last.
TEST(PickList, ALetterFindsTheLastEntryAndALowerCaseOne) {
  const char* const names[] = {"dBASE III", "Harbour / Clipper"};
  const struct {
    const char* keys;
    int index;
  } cases[] = {{"h<Enter>", 1}, {"H<Enter>", 1}, {"<Down>d<Enter>", 0}, {"hh<Enter>", 1}, {"dh<Enter>", 1}};
  for (const auto& c : cases) {
    Started t;
    PickList l = make_list(names, 2, 20);
    Result r = pick(t.s, l, c.keys);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.index, c.index) << c.keys;
    EXPECT_EQ(t.s.beeps(), 0) << c.keys;
  }
}

TEST(PickList, RemembersTheSelectionAndRestoresTheScreen) {
  Started t;
  Session& s = t.s;
  move_cursor(7, 40);
  const std::string screen = headless::screen_text(), attrs = headless::screen_attrs();
  const int heap = TheDisplay.heap.top, cursor_depth = TheDisplay.video.cursor_depth, context_depth = TheDisplay.lay.context_depth;
  const int values = Ui.line.value_count;
  PickList l = make_list(kNames, 30);
  std::string keys;
  for (int i = 0; i < 12; i++) keys += "<Down>";
  Result r = pick(s, l, keys + "<Enter>");
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.index, 12);
  EXPECT_EQ(s.hl.next_key, s.hl.keys.size());  // ended by the Enter
  EXPECT_EQ(headless::screen_text(), screen);
  EXPECT_EQ(headless::screen_attrs(), attrs);
  EXPECT_EQ(TheDisplay.heap.top, heap);
  EXPECT_EQ(TheDisplay.video.cursor_depth, cursor_depth);
  EXPECT_EQ(TheDisplay.lay.context_depth, context_depth);
  EXPECT_EQ(Ui.line.value_count, values);
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.cursor_col(), 40);

  ASSERT_FALSE(pick(s, l, "").finished);
  expect_view(s, l, 0, 12);

  // Esc: nothing chosen, but the position is kept too.
  Started u;
  PickList m = make_list(kNames, 30);
  r = pick(u.s, m, "<End><Up><Esc>");
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.index, -1);
  EXPECT_EQ(u.s.hl.next_key, u.s.hl.keys.size());  // ended by the Esc
  EXPECT_EQ(m.first, 7);
  EXPECT_EQ(m.selected, 28);
  ASSERT_FALSE(pick(u.s, m, "").finished);
  expect_view(u.s, m, 7, 28);
}

TEST(PickList, RememberedPositionIsBroughtIntoAShorterList) {
  struct Case {
    int count, first, selected;
    int want_first, want_selected;
  };
  const Case cases[] = {
      {5, 7, 29, 0, 4},    // both beyond the end
      {30, 28, 3, 3, 3},   // first past the last page, selected above it
      {30, 0, 29, 7, 29},  // selected below the window
      {30, -2, -5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count * 1000 + c.first * 100 + c.selected);
    Started t;
    PickList l = make_list(kNames, c.count);
    l.first = int16_t(c.first);
    l.selected = int16_t(c.selected);
    ASSERT_FALSE(pick(t.s, l, "").finished);
    EXPECT_EQ(l.first, c.want_first);
    EXPECT_EQ(l.selected, c.want_selected);
    int v = l.rect.bottom - l.rect.top - 1;
    for (int i = 0; i < v; i++) EXPECT_EQ(list_row(t.s, 1 + i), kNames[c.want_first + i]);
    EXPECT_EQ(bar_row(t.s, l), 1 + c.want_selected - c.want_first);
  }
}

TEST(PickList, ShortListAndLongTexts) {
  const char* const names[] = {"new field", "new DBF", "A_VERY_LONG_NAME_INDEED"};
  Started t;
  PickList l = make_list(names, 3, 11);
  ASSERT_EQ(l.rect.bottom, 4);
  ASSERT_FALSE(pick(t.s, l, "<Down><Down><Down>").finished);
  EXPECT_EQ(l.selected, 2);
  EXPECT_EQ(list_row(t.s, 3, 10), "A_VERY_LON");
  EXPECT_EQ(t.s.ch(3, 11), 0xB3);  // the frame stays whole
  EXPECT_EQ(t.s.ch(4, 0), 0xD4);
  EXPECT_EQ(t.s.ch(5, 0), ' ');
}

TEST(PickList, EmptyListEndsAtOnceAsIfEscWerePressed) {
  Started t;
  const std::string screen = headless::screen_text();
  const int heap = TheDisplay.heap.top;
  PickList l = make_list(kNames, 0);
  l.selected = 4;
  l.first = 2;
  Result r = pick(t.s, l, "");  // no key is read
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.index, -1);
  EXPECT_EQ(l.selected, 0);
  EXPECT_EQ(l.first, 0);
  EXPECT_EQ(t.s.beeps(), 1);
  EXPECT_EQ(headless::screen_text(), screen);
  EXPECT_EQ(TheDisplay.heap.top, heap);
}

TEST(PickList, FullHeapShowsTheMessageAndChoosesNothing) {
  Started t;
  TheDisplay.heap.top = kHeapCells - 200;
  PickList l = make_list(kNames, 30);
  l.selected = 3;
  const std::string screen = headless::screen_text();
  Result r = pick(t.s, l, "<Enter>");  // the key for the message
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.index, -1);
  EXPECT_EQ(l.selected, 3);
  EXPECT_EQ(TheDisplay.heap.top, kHeapCells - 200);
  EXPECT_EQ(Ui.line.value_count, 0);
  EXPECT_EQ(headless::screen_text(), screen);
}

TEST(CompareNames, ComparesTheFirstThirteenBytes) {
  struct Case {
    const char *a, *b;
    int sign;
  };
  const Case cases[] = {
      {"ABC", "ABD", -1},
      {"ABC", "ABC", 0},
      {"AB", "ABC", -1},
      {"ABC", "AB", 1},
      {"ABCDEFGHIJKLMX", "ABCDEFGHIJKLMY", 0},  // only 13 count
      {"ABCDEFGHIJKLX", "ABCDEFGHIJKLY", -1},
      {"\x80", "Z", 1},                         // bytes are unsigned
      {"new name/wc", "ZIP", 1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    int r = compare_names(&c.a, &c.b);
    EXPECT_EQ(r < 0 ? -1 : r > 0 ? 1 : 0, c.sign);
  }
  const char* names[] = {"ZIP", "CITY", "new DBF", "AMOUNT", "CITIES"};
  std::qsort(names, 5, sizeof names[0], compare_names);
  EXPECT_EQ(std::string(names[0]), "AMOUNT");
  EXPECT_EQ(std::string(names[1]), "CITIES");
  EXPECT_EQ(std::string(names[2]), "CITY");
  EXPECT_EQ(std::string(names[3]), "ZIP");
  EXPECT_EQ(std::string(names[4]), "new DBF");
}

}  // namespace
