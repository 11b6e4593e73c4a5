// The Info file: its bytes, the round trip, older versions, damaged files,
// the capacity checks and overlaying.
#include <cstring>
#include <tuple>

#include "fields/design.h"
#include "files/design_builder.h"
#include "files/info_bytes.h"
#include "files/files.h"

using infotest::Bytes;

namespace {

std::string as_string(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

std::string text_or_null(const std::optional<std::string>& t) { return t ? "[" + *t + "]" : "null"; }

// Everything a load may change: the tables, the texts, the heap and the screen.
std::string snapshot() {
  const InfoDesign d = capture_info_design();
  std::string s = as_string(encode_info(d));
  for (const InfoField& f : d.fields) {
    s += std::string(f.name, sizeof f.name) + f.dbf_name + "|" + f.alias + "|" + std::to_string(f.owner) + f.say_get +
         f.field_memvar + text_or_null(f.valid) + text_or_null(f.default_value) + text_or_null(f.picture) +
         text_or_null(f.picture_function) + text_or_null(f.range_low) + text_or_null(f.range_high);
    for (const auto& r : f.reserved) s += text_or_null(r);
  }
  s += headless::screen_text() + headless::screen_attrs();
  for (int v : {int(TheDisplay.heap.top), int(TheDisplay.lay.layer_count), int(Fields.field_count), int(Fields.used_bytes),
                int(Fields.handle_count)})
    s += " " + std::to_string(v);
  return s;
}

int load(const Bytes& b, int overlay) { return load_info_bytes(b.b.data(), b.b.size(), overlay); }
int load(const std::vector<uint8_t>& b, int overlay) { return load_info_bytes(b.data(), b.size(), overlay); }

// A field block of the current layout (version 105 on) with the given texts.
// The picture function is the first of the four reserved strings.
Bytes& field_block(Bytes& b, int length, const char* name, int owner, char say_get = 'G', char memvar = 'F',
                   const char* valid = nullptr, const char* function = nullptr) {
  b.byte(length).byte(0).byte('C');
  char raw[11] = {};
  std::strncpy(raw, name, sizeof raw);
  b.raw(std::string(raw, sizeof raw));
  b.counted("").counted("").counted(valid).counted(nullptr).counted(nullptr);
  b.counted(function);
  for (int i = 1; i < 4; i++) b.counted(i == 2 && function ? "other" : nullptr);
  b.counted(nullptr).counted(nullptr);
  return b.word(owner).byte(say_get).byte(memvar);
}

// A version-109 file: a 25-row background of colour 0x07, a single box at
// rows 2-6, columns 10-30, and a get field NAME at row 4, columns 12-16, in it.
// `spare` Cells that belong to no Layer follow the field's.
Bytes small_file(int version = 109, int spare = 0, const char* function = nullptr) {
  Bytes b;
  const int n = 2000 + 5 * 21 + 5 + spare;
  b.words({version, 3, n});
  b.cells(2000, 0x07).cells(5 * 21, 0x1F).raw("N\x70" "A\x70" "M\x70" "E\x70" " \x70").cells(spare, 0x07);
  b.record(0, 0, 24, 79, 4, 0x07, 0x07, 0).word(0);
  b.record(2, 10, 6, 30, 0, 0x1F, 0x1F, 2000).word(0);
  b.record(4, 12, 4, 16, 4, 0x70, 0x70, 2105).word(1);
  field_block(b, 5, "NAME", 1, 'G', 'F', nullptr, function);
  return b;
}

// A file of the Layers given, the background first: blank Cells in each
// Layer's colour (a field's show its name), consistent offsets.
struct Rec {
  Rect r;
  int style, colour;
  const char* field = nullptr;  // its name; the owner below
  int owner = 0;
};
Bytes file_of(const std::vector<Rec>& layers) {
  Bytes cells, records, b;
  int n = 0;
  for (const Rec& l : layers) {
    const int area = std::max(l.r.height(), 0) * std::max(l.r.width(), 0);
    const std::string text = l.field ? std::string(l.field) : "";
    for (int i = 0; i < area; i++) cells.byte(i < int(text.size()) ? text[size_t(i)] : ' ').byte(l.colour);
    records.record(l.r.top, l.r.left, l.r.bottom, l.r.right, l.style, l.colour, l.colour, n).word(l.field ? 1 : 0);
    if (l.field) field_block(records, l.r.width(), l.field, l.owner);
    n += area;
  }
  b.words({109, int(layers.size()), n}).raw(std::string(cells.b.begin(), cells.b.end()));
  return b.raw(std::string(records.b.begin(), records.b.end()));
}

// The small file's design with the background's and the box's rectangles
// given: a file that differs from the good one in its rectangles only.
Bytes shaped_file(Rect bg, Rect box) {
  return file_of({{bg, 4, 0x07}, {box, 0, 0x1F}, {{4, 12, 4, 16}, 4, 0x70, "NAME", 1}});
}

struct InfoFile : design::Design {
  // A design of boxes of all five styles, coloured text and fields of both
  // kinds with all their texts.
  void build() {
    design::write_into(0, 1, 0, "Title line");
    for (int c = 20; c < 26; c++) *own_cell(0, 1, c) = Cell(0x4E00 | 'x');
    repaint_rect(Rect{1, 0, 1, 79});
    const int styles[5][5] = {{2, 2, 6, 20, 0}, {2, 30, 6, 50, 1}, {8, 2, 12, 20, 2}, {8, 30, 12, 50, 3},
                              {14, 2, 18, 20, 4}};
    for (const auto& st : styles) {
      int box = design::make_box(st[0], st[1], st[2], st[3], st[4], uint8_t(0x10 + st[4]));
      design::write_into(box, st[0] + 1, st[1] + 1, "inside");
    }
    int get = design::make_field("AMOUNT", 4, 4, 8, 0x70);
    FieldDef& g = design::def(get);
    g.say_get = 'G';
    g.type = 'N';
    g.decimals = 2;
    g.field_memvar = 'M';
    std::strcpy(g.dbf_name, "CUSTOMER.DBF");
    std::strcpy(g.alias, "CUST");
    store_string(&g.valid, "AMOUNT>0");
    store_string(&g.default_value, "0");
    store_string(&g.picture, "99999.99");
    store_string(&g.picture_function, "@Z");
    store_string(&g.range_low, "1");
    store_string(&g.range_high, "500");
    int say = design::make_field("CUSTOMERNA", 20, 40, 14, 0x1E);
    design::def(say).say_get = 'S';
    store_string(&design::def(say).reserved[2], "kept");
    ASSERT_TRUE(design::consistent());
  }
};

}  // namespace

TEST_F(InfoFile, BackgroundAloneIsHeaderCellsAndOneRecord) {
  const Layer& bg = TheDisplay.lay.layers[0];
  const std::vector<uint8_t> b = info_file_bytes();
  ASSERT_EQ(b.size(), 6u + 2 * 2000 + 19);
  Bytes expected;
  expected.words({109, 1, 2000});
  for (int i = 0; i < 2000; i++) expected.word(TheDisplay.heap.cells[i]);
  expected.words({0, 0, 24, 79}).byte(4).byte(bg.inside_colour).byte(bg.frame_colour);
  expected.words({bg.saved_row, bg.saved_col, 0, 0});
  EXPECT_EQ(b, expected.b);
}

TEST_F(InfoFile, HandMadeFileLoadsAndIsWrittenBackByteForByte) {
  const Bytes file = small_file(109, 0, "@S20");
  s.keys("x");
  ASSERT_EQ(load(file, 0), 1);
  EXPECT_EQ(s.beeps(), 0);
  ASSERT_EQ(TheDisplay.lay.layer_count, 3);
  const FieldDef& f = design::def(2);
  EXPECT_STREQ(f.name, "NAME");
  EXPECT_EQ(f.owner, 1);
  EXPECT_EQ(f.row, 4);
  EXPECT_EQ(f.column, 12);
  EXPECT_EQ(f.colour, 0x70);
  EXPECT_EQ(f.say_get, 'G');
  EXPECT_STREQ(string_text(f.picture_function), "@S20");
  EXPECT_STREQ(string_text(f.reserved[2]), "other");  // kept as it was read
  EXPECT_EQ(s.row(4).substr(12, 4), "NAME");
  EXPECT_EQ(s.attr(4, 12), 0x70);
  EXPECT_EQ(s.attr(3, 11), 0x1F);
  EXPECT_EQ(info_file_bytes(), file.b);
}

TEST_F(InfoFile, SavedZappedLoadedAndSavedAgainIsTheSameFile) {
  build();
  const std::vector<uint8_t> first = info_file_bytes();
  InfoDesign before = capture_info_design();
  const std::string screen = design::screen_body();
  s.more("<Alt-Z>y");
  ASSERT_EQ(TheDisplay.lay.layer_count, 1);
  ASSERT_EQ(load(first, 0), 1);
  EXPECT_EQ(info_file_bytes(), first);
  EXPECT_EQ(design::screen_body(), screen);
  // Everything but the end of a long name.
  InfoDesign after = capture_info_design();
  ASSERT_EQ(after.layers.size(), before.layers.size());
  ASSERT_EQ(after.fields.size(), before.fields.size());
  for (size_t i = 0; i < after.layers.size(); i++) {
    const Layer &a = after.layers[i], &b = before.layers[i];
    EXPECT_EQ(std::tie(a.rect.top, a.rect.left, a.rect.bottom, a.rect.right, a.style, a.inside_colour, a.frame_colour, a.saved_row,
                       a.saved_col, a.cells),
              std::tie(b.rect.top, b.rect.left, b.rect.bottom, b.rect.right, b.style, b.inside_colour, b.frame_colour, b.saved_row,
                       b.saved_col, b.cells))
        << "Layer " << i;
    EXPECT_EQ(a.field == kNoField, b.field == kNoField) << "Layer " << i;
  }
  EXPECT_EQ(after.cells, before.cells);
  // The FieldDefs come back in the order of their Layers.
  auto field_at = [](const InfoDesign& d, int row) -> const InfoField& {
    for (const Layer& l : d.layers)
      if (l.field != kNoField && l.rect.top == row) return d.fields[size_t(l.field)];
    throw std::runtime_error("no field");
  };
  const InfoField &g = field_at(after, 4), &g0 = field_at(before, 4);
  EXPECT_EQ(g0.picture_function, "@Z");
  EXPECT_EQ(std::tie(g.length, g.decimals, g.type, g.dbf_name, g.alias, g.valid, g.default_value, g.picture, g.picture_function,
                     g.range_low, g.range_high, g.owner, g.say_get, g.field_memvar, g.row, g.column, g.colour),
            std::tie(g0.length, g0.decimals, g0.type, g0.dbf_name, g0.alias, g0.valid, g0.default_value, g0.picture, g0.picture_function,
                     g0.range_low, g0.range_high, g0.owner, g0.say_get, g0.field_memvar, g0.row, g0.column,
                     g0.colour));
  EXPECT_STREQ(g.name, "AMOUNT");
  const InfoField& say = field_at(after, 20);
  EXPECT_STREQ(say.name, "CUSTOMERNA");
  EXPECT_EQ(say.say_get, 'S');
  EXPECT_EQ(say.reserved[2], "kept");
}

TEST_F(InfoFile, OlderVersionsFillInWhatTheyLack) {
  // Version 101: no field flag, so no fields at all.
  {
    Bytes b;
    b.words({101, 2, 2000 + 12}).cells(2012, 0x07);
    b.record(0, 0, 24, 79, 4, 0x07, 0x07, 0);
    b.record(3, 3, 5, 6, 1, 0x1F, 0x1F, 2000);
    s.keys("x");
    ASSERT_EQ(load(b, 0), 1);
    EXPECT_EQ(TheDisplay.lay.layer_count, 2);
    EXPECT_EQ(Fields.field_count, 0);
    EXPECT_EQ(TheDisplay.lay.layers[1].style, 1);
  }
  // Version 102: no owner word (worked out: the box that holds the field) and no letters.
  // Version 104: the owner as written, no letters.
  for (int version : {102, 104}) {
    Bytes b;
    b.words({version, 4, 2000 + 5 + 105 + 5}).cells(2115, 0x07);
    b.record(0, 0, 24, 79, 4, 0x07, 0x07, 0).word(0);
    b.record(20, 0, 20, 4, 4, 0x70, 0x70, 2000).word(1);
    b.byte(5).byte(0).byte('C').raw(std::string("OUT\0\0\0\0\0\0\0\0", 11));
    b.counted("").counted("");
    for (int i = 0; i < 9; i++) b.counted(nullptr);
    if (version >= 103) b.word(0);
    b.record(2, 10, 6, 30, 0, 0x1F, 0x1F, 2005).word(0);
    b.record(4, 12, 4, 16, 4, 0x70, 0x70, 2110).word(1);
    b.byte(5).byte(0).byte('C').raw(std::string("IN\0\0\0\0\0\0\0\0\0", 11));
    b.counted("").counted("").counted("X>1").counted(nullptr).counted(nullptr);
    for (int i = 0; i < 6; i++) b.counted(nullptr);
    if (version >= 103) b.word(2);
    s.keys("x");
    ASSERT_EQ(load(b, 0), 1) << version;
    ASSERT_EQ(Fields.field_count, 2);
    EXPECT_EQ(design::def(1).owner, 0) << version;
    EXPECT_EQ(design::def(3).owner, 2) << version;
    EXPECT_STREQ(string_text(design::def(3).valid), "X>1");
    for (int k = 0; k < 2; k++) {
      EXPECT_EQ(Fields.defs[k].say_get, 'G');
      EXPECT_EQ(Fields.defs[k].field_memvar, 'F');
    }
    EXPECT_TRUE(design::consistent());
  }
  // Version 102 again: a field that ends on its box's last inside column
  // belongs to the box.
  {
    Bytes b;
    b.words({102, 3, 2000 + 105 + 5}).cells(2110, 0x07);
    b.record(0, 0, 24, 79, 4, 0x07, 0x07, 0).word(0);
    b.record(2, 10, 6, 30, 0, 0x1F, 0x1F, 2000).word(0);
    b.record(5, 25, 5, 29, 4, 0x70, 0x70, 2105).word(1);
    b.byte(5).byte(0).byte('C').raw(std::string("EDGE\0\0\0\0\0\0\0", 11));
    for (int i = 0; i < 11; i++) b.counted(nullptr);
    s.keys("x");
    ASSERT_EQ(load(b, 0), 1);
    EXPECT_EQ(design::def(2).owner, 1);
    EXPECT_TRUE(design::consistent());
  }
  // Version 105, the first with the letters: they are read, not filled in.
  {
    Bytes b = small_file(105);
    b.b[b.b.size() - 2] = 'S';
    b.b[b.b.size() - 1] = 'M';
    s.keys("x");
    ASSERT_EQ(load(b, 0), 1);
    EXPECT_EQ(design::def(2).say_get, 'S');
    EXPECT_EQ(design::def(2).field_memvar, 'M');
  }
}

TEST_F(InfoFile, UnknownVersionAsksAndTheSpaceBarReadsItAsTheNewest) {
  Bytes newer = small_file(110);
  const std::string before = snapshot();
  s.keys("n");
  EXPECT_EQ(load(newer, 0), 0);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(s.beeps(), 1);
  s.keys(" ");
  ASSERT_EQ(load(newer, 0), 1);
  EXPECT_EQ(TheDisplay.lay.layer_count, 3);
  EXPECT_EQ(design::def(2).owner, 1);
  // Below 100 the file is read by the rules of the oldest layout: no field flag.
  Bytes old;
  old.words({99, 1, 2000}).cells(2000, 0x17).record(0, 0, 24, 79, 4, 0x17, 0x17, 0);
  s.keys(" ");
  ASSERT_EQ(load(old, 0), 1);
  EXPECT_EQ(TheDisplay.lay.layer_count, 1);
  EXPECT_EQ(s.attr(10, 10), 0x17);
}

TEST_F(InfoFile, DamagedFilesLeaveTheDesignAsItWas) {
  build();
  const Bytes good = small_file();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto with = [&](size_t at, std::initializer_list<int> bytes) {
    std::vector<uint8_t> b = good.b;
    for (int v : bytes) b[at++] = uint8_t(v);
    return b;
  };
  auto cut = [&](size_t size) { return std::vector<uint8_t>(good.b.begin(), good.b.begin() + long(size)); };
  const size_t rec0 = 6 + 2 * 2110, rec1 = rec0 + 19, rec2 = rec1 + 19, block = rec2 + 19;
  std::vector<Case> cases = {
      {"empty", {}},
      {"header cut", cut(5)},
      {"Cells cut", cut(6 + 2 * 2110 - 1)},
      {"record cut", cut(rec1 + 10)},
      {"field block cut", cut(block + 20)},
      {"last byte missing", cut(good.b.size() - 1)},
      {"no Layers", with(2, {0, 0})},
      {"81 Layers", with(2, {81, 0})},
      {"bottom past row 49", with(rec1 + 4, {50, 0})},
      {"right past column 79", with(rec1 + 6, {80, 0})},
      {"negative top", with(rec1, {0xFF, 0xFF})},
      {"top below bottom", with(rec1, {7, 0})},
      {"left right of right", with(rec1 + 2, {31, 0})},
      {"border style 5", with(rec1 + 8, {5})},
      {"background narrower", with(rec0 + 6, {78, 0})},
      {"cell offset past N", with(rec2 + 15, {0x40, 0x08})},
      {"cell offset not in order", with(rec1 + 15, {0xCF, 0x07})},
      {"Cells left over", small_file(109, 1).b},
      {"dbf name of 32 characters", with(block + 14, {33, 0})},
      {"alias of 11 characters", with(block + 17, {12, 0})},
      {"owner above the field", with(block + 14 + 6 + 2 * 9, {3, 0})},
      {"the field as its own owner", with(block + 14 + 6 + 2 * 9, {2, 0})},
      {"negative owner", with(block + 14 + 6 + 2 * 9, {0xFF, 0xFF})},
      {"field wider than its length", with(block, {6})},
  };
  // Files that differ from the good one in one thing only, so that each is
  // refused by its own check: a box whose top is below its bottom, its Cell
  // offsets consistent with its empty rectangle; a field two rows tall with
  // all its Cells.
  const Rect screen{0, 0, 24, 79}, box{2, 10, 6, 30};
  ASSERT_EQ(shaped_file(screen, box).b, good.b);
  const struct {
    const char* what;
    Rect bg, box;
  } shapes[] = {
      {"negative top, Cells consistent", screen, {-1, 10, 6, 30}},
      {"negative left, Cells consistent", screen, {2, -1, 6, 30}},
      {"bottom on row 50, Cells consistent", screen, {2, 10, 50, 30}},
      {"right on column 80, Cells consistent", screen, {2, 10, 6, 80}},
      {"top below bottom, Cells consistent", screen, {7, 10, 6, 30}},
      {"left right of right, Cells consistent", screen, {2, 31, 6, 30}},
      {"background from row 1, Cells consistent", {1, 0, 24, 79}, box},
      {"background from column 1, Cells consistent", {0, 1, 24, 79}, box},
      {"background to column 78, Cells consistent", {0, 0, 24, 78}, box},
  };
  for (const auto& sh : shapes) cases.push_back({sh.what, shaped_file(sh.bg, sh.box).b});
  cases.push_back({"no Layers and no Cells", Bytes().words({109, 0, 0}).b});
  // A second field owned by the first; a box between a field and its owner.
  const Rec bg{screen, 4, 0x07}, boxed{box, 0, 0x1F};
  cases.push_back({"owner is a field", file_of({bg, boxed, {{4, 12, 4, 16}, 4, 0x70, "NAME", 1},
                                                {{5, 12, 5, 16}, 4, 0x70, "CITY", 2}}).b});
  cases.push_back({"a box between the field and its owner",
                   file_of({bg, boxed, {{20, 0, 21, 1}, 0, 0x2F}, {{4, 12, 4, 16}, 4, 0x70, "NAME", 1}}).b});
  // A DBF name of 32 characters, whose bytes, read as the rest of the field
  // block, would make a good file.
  {
    Bytes b = small_file();
    b.b.resize(block + 14);
    Bytes rest;
    for (int i = 0; i < 10; i++) rest.word(0);
    rest.word(1).byte('G').byte('F');
    rest.b.resize(33, 'x');
    b.word(33).raw(std::string(rest.b.begin(), rest.b.end()));
    cases.push_back({"dbf name of 32 characters, the rest readable", b.b});
  }
  {
    Bytes b;
    b.words({109, 3, 2000 + 105 + 10}).cells(2000, 0x07).cells(105, 0x1F).cells(10, 0x70);
    b.record(0, 0, 24, 79, 4, 0x07, 0x07, 0).word(0);
    b.record(2, 10, 6, 30, 0, 0x1F, 0x1F, 2000).word(0);
    b.record(4, 12, 5, 16, 4, 0x70, 0x70, 2105).word(1);
    field_block(b, 5, "NAME", 1);
    cases.push_back({"field two rows tall with all its Cells", b.b});
  }
  // A text of 256 characters.
  {
    Bytes b = small_file();
    b.b.resize(block + 14 + 6);
    b.counted(std::string(256, 'v').c_str());
    for (int i = 0; i < 8; i++) b.counted(nullptr);
    b.word(1).byte('G').byte('F');
    cases.push_back({"valid clause of 256 characters", b.b});
  }
  // Line breaks or other control characters in a text.
  for (const char* picture : {"X\r\nQUIT\r\n*", "99\x1A", "A\tB", "\x7F"}) {
    Bytes b = small_file();
    b.b.resize(block + 14 + 6);
    b.counted(nullptr).counted(nullptr).counted(picture);
    for (int i = 0; i < 6; i++) b.counted(nullptr);
    b.word(1).byte('G').byte('F');
    cases.push_back({"a control character in the picture", b.b});
  }
  // 61 fields.
  {
    Bytes b;
    b.words({109, 62, 2000 + 61}).cells(2061, 0x07).record(0, 0, 24, 79, 4, 0x07, 0x07, 0).word(0);
    for (int i = 0; i < 61; i++) {
      b.record(i / 80, i % 80, i / 80, i % 80, 4, 0x70, 0x70, 2000 + i).word(1);
      field_block(b, 1, "F", 0);
    }
    cases.push_back({"61 fields", b.b});
  }
  const std::string before = snapshot();
  for (const Case& c : cases) {
    for (int overlay : {0, 1}) {
      s.keys("x");
      EXPECT_EQ(load(c.bytes, overlay), 0) << c.what;
      EXPECT_EQ(snapshot(), before) << c.what << (overlay ? ", overlaid" : ", replacing");
    }
  }
  // The same checks after the space bar answered the version question.
  std::vector<uint8_t> newer = with(0, {110, 0});
  newer.pop_back();
  s.keys("  ");
  EXPECT_EQ(load(newer, 0), 0);
  EXPECT_EQ(snapshot(), before);
  // And the good file does load, also with a picture of its own.
  s.keys("x");
  EXPECT_EQ(load(good, 1), 1);
  Bytes pictured = small_file();
  pictured.b.resize(block + 14 + 6);
  pictured.counted(nullptr).counted(nullptr).counted("X\xB3QUIT*");
  for (int i = 0; i < 6; i++) pictured.counted(nullptr);
  pictured.word(1).byte('G').byte('F');
  s.keys("x");
  EXPECT_EQ(load(pictured, 1), 1);
}

// Size Box keeps the fields that now reach past the border (the program's own
// design check allows it; the stricter test helper does not, hence no fixture).
TEST(InfoFileOwners, AFieldItsBoxNoLongerHoldsIsSavedAndLoadedBack) {
  Session s;
  s.start();
  s.keys("x");
  ASSERT_EQ(load(small_file(), 0), 1);
  // The box's right border moves from column 30 to 13, across its field.
  move_cursor(3, 11);
  std::string keys = "<F4>";
  for (int i = 0; i < 17; i++) keys += "<Left>";
  s.more(keys + "<Enter>");
  ASSERT_EQ(TheDisplay.lay.layers[1].rect.right, 13);
  ASSERT_EQ(design::def(2).owner, 1);
  const std::vector<uint8_t> file = info_file_bytes();
  s.more("<Alt-Z>y");
  s.keys("x");
  ASSERT_EQ(load(file, 0), 1);
  EXPECT_EQ(design::def(2).owner, 1);
  EXPECT_EQ(info_file_bytes(), file);
  EXPECT_EQ(design_faults(), "");
}

// An old file whose field lies in box 1 but stands above box 3: the box that
// holds it cannot own it there, so it belongs to the box it stands on.
TEST(InfoFileOwners, OldFileFieldAboveAnotherBoxBelongsToTheBoxItStandsOn) {
  Session s;
  s.start();
  Bytes b;
  const int bg = 2000, a = 9 * 56, f = 5, box = 3 * 16;
  b.words({102, 5, bg + a + f + box + f}).cells(bg, 0x07).cells(a, 0x1F).cells(f, 0x70).cells(box, 0x2F).cells(f, 0x70);
  b.record(0, 0, 24, 79, 4, 0x07, 0x07, 0).word(0);
  b.record(2, 5, 10, 60, 0, 0x1F, 0x1F, bg).word(0);
  b.record(5, 10, 5, 14, 4, 0x70, 0x70, bg + a).word(1);
  field_block(b, 5, "F", 0);
  b.b.resize(b.b.size() - 4);  // no owner word and no letters before 103 and 105
  b.record(4, 40, 6, 55, 1, 0x2F, 0x2F, bg + a + f).word(0);
  b.record(8, 10, 8, 14, 4, 0x70, 0x70, bg + a + f + box).word(1);
  field_block(b, 5, "G", 0);
  b.b.resize(b.b.size() - 4);
  s.keys("x");
  ASSERT_EQ(load(b, 0), 1);
  EXPECT_EQ(design::def(2).owner, 1);
  EXPECT_EQ(design::def(4).owner, 3);
  EXPECT_EQ(design_faults(), "");
}

TEST_F(InfoFile, CellsThatDoNotFitLeaveTheDesignAsItWas) {
  build();
  // Four full Layers of 50 rows: 16000 Cells.
  Bytes big;
  big.words({109, 4, 16000}).cells(16000, 0x07);
  for (int i = 0; i < 4; i++) big.record(0, 0, 49, 79, 4, 0x07, 0x07, 4000 * i).word(0);
  const std::string before = snapshot();
  s.keys("x");
  EXPECT_EQ(load(big, 0), 0);
  EXPECT_EQ(snapshot(), before);
  // 12080 Cells fit alone but not above the design.
  Bytes large;
  large.words({109, 4, 12080}).cells(12080, 0x07);
  for (int i = 0; i < 3; i++) large.record(0, 0, 49, 79, 4, 0x07, 0x07, 4000 * i).word(0);
  large.record(0, 0, 0, 79, 4, 0x07, 0x07, 12000).word(0);
  ASSERT_GT(TheDisplay.heap.top + 12080, kHeapLimit);
  s.keys("x");
  EXPECT_EQ(load(large, 1), 0);
  EXPECT_EQ(snapshot(), before);
  s.keys("x");
  EXPECT_EQ(load(large, 0), 1);
  EXPECT_EQ(TheDisplay.heap.top, 12080);
}

TEST_F(InfoFile, OverlayStacksTheFileAboveAndShiftsItsOwners) {
  int box = design::make_box(15, 40, 19, 70, 1, 0x2F);
  design::make_field("OLD", 17, 45, 5, 0x70);
  ASSERT_EQ(design::def(box + 1).owner, box);
  const int layers = TheDisplay.lay.layer_count, heap = TheDisplay.heap.top, fields = Fields.field_count;
  const Bytes file = small_file();
  s.keys("x");
  ASSERT_EQ(load(file, 1), 1);
  EXPECT_EQ(TheDisplay.lay.layer_count, layers + 3);
  EXPECT_EQ(TheDisplay.heap.top, heap + 2110);
  EXPECT_EQ(Fields.field_count, fields + 1);
  EXPECT_EQ(design::def(box + 1).owner, box);
  EXPECT_EQ(design::def(layers + 2).owner, layers + 1);
  EXPECT_EQ(TheDisplay.lay.layers[layers].cells, heap);
  // The file's background is an ordinary full-screen Layer now: it covers the old design.
  EXPECT_EQ(s.attr(17, 45), 0x07);
  EXPECT_EQ(s.row(4).substr(12, 4), "NAME");
  EXPECT_TRUE(design::consistent());
  s.keys("x");
  ASSERT_EQ(load(file, 1), 1);
  EXPECT_EQ(TheDisplay.lay.layer_count, layers + 6);
  EXPECT_EQ(TheDisplay.heap.top, heap + 2 * 2110);
  EXPECT_EQ(design::def(layers + 5).owner, layers + 4);
}

TEST_F(InfoFile, OverlayBeyondTheTablesIsRefused) {
  // 75 Layers of one Cell each in the design already.
  for (int i = 1; i < 75; i++) design::make_box(i / 40 + 2, (i % 40) * 2, i / 40 + 2, (i % 40) * 2, 4, 0x07);
  ASSERT_EQ(TheDisplay.lay.layer_count, 75);
  const std::string before = snapshot();
  Bytes six;
  six.words({109, 6, 2005}).cells(2005, 0x07).record(0, 0, 24, 79, 4, 0x07, 0x07, 0).word(0);
  for (int i = 0; i < 5; i++) six.record(20, i, 20, i, 4, 0x07, 0x07, 2000 + i).word(0);
  s.keys("x");
  EXPECT_EQ(load(six, 1), 0);
  EXPECT_EQ(snapshot(), before);
  six.b.resize(six.b.size() - 19);
  six.b[2] = 5;
  six.b[4] = 0xD4;  // 2004 Cells
  six.b.erase(six.b.begin() + 6 + 2 * 2004, six.b.begin() + 6 + 2 * 2005);
  s.keys("x");
  EXPECT_EQ(load(six, 1), 1);
  EXPECT_EQ(TheDisplay.lay.layer_count, 80);
  // A file of exactly 80 Layers fills the table when it replaces the design.
  Bytes eighty;
  eighty.words({109, 80, 2079}).cells(2079, 0x07).record(0, 0, 24, 79, 4, 0x07, 0x07, 0).word(0);
  for (int i = 0; i < 79; i++) eighty.record(20, i, 20, i, 4, 0x07, 0x07, 2000 + i).word(0);
  s.keys("x");
  EXPECT_EQ(load(eighty, 0), 1);
  EXPECT_EQ(TheDisplay.lay.layer_count, 80);
}

TEST(InfoFileRows, FewerRowsThanTheScreenGetABackgroundAsTallAsTheScreen) {
  Session s(pc::Adapter::EGA, 43);
  s.start();
  ASSERT_EQ(TheDisplay.video.rows, 43);
  Bytes file = small_file();
  file.b[6 + 2 * 1999] = 'Z';  // the last Cell of row 24
  s.keys("x");
  ASSERT_EQ(load(file, 0), 1);
  EXPECT_EQ(TheDisplay.lay.layers[0].rect.bottom, 42);
  EXPECT_EQ(TheDisplay.heap.top, 43 * 80 + 110);
  EXPECT_EQ(s.ch(24, 79), 'Z');
  EXPECT_EQ(s.attr(42, 0), 0x07);
  EXPECT_EQ(s.ch(42, 0), ' ');
  EXPECT_EQ(s.row(4).substr(12, 4), "NAME");
  EXPECT_TRUE(design::consistent());
}

TEST_F(InfoFile, FullStringStorageLosesOnlyTheTextsThatDoNotFit) {
  Bytes b;
  b.words({109, 6, 2005}).cells(2005, 0x07).record(0, 0, 24, 79, 4, 0x07, 0x07, 0).word(0);
  const std::string text(250, 'v');
  for (int i = 0; i < 5; i++) {
    b.record(10 + i, 0, 10 + i, 0, 4, 0x70, 0x70, 2000 + i).word(1);
    field_block(b, 1, "F", 0, 'G', 'F', text.c_str());
  }
  s.keys("xx");
  ASSERT_EQ(load(b, 0), 1);
  EXPECT_EQ(s.beeps(), 2);
  ASSERT_EQ(Fields.field_count, 5);
  for (int k = 0; k < 5; k++) EXPECT_EQ(Fields.defs[k].valid == kNoString, k >= 3) << k;
  EXPECT_STREQ(string_text(Fields.defs[2].valid), text.c_str());
}

TEST_F(InfoFile, ReplacingWhileInsideABoxKeepsTheFilesLayers) {
  build();
  enter_layer(2);
  TheDisplay.lay.current_layer = 2;
  move_cursor(3, 31);
  s.keys("x");
  ASSERT_EQ(load(small_file(), 0), 1);
  EXPECT_EQ(TheDisplay.lay.current_layer, 0);
  EXPECT_EQ(TheDisplay.lay.layers[2].saved_row, 4);
  EXPECT_EQ(TheDisplay.lay.layers[2].saved_col, 12);
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 31);
}
