// The string storage of the fields' texts, drawing a field and placing it.
#include <string>

#include "fields/design.h"

using namespace design;

namespace {
// A record that only holds texts: no Layer shows it.
FieldDef& rec(int k) {
  while (Fields.field_count <= k) Fields.defs[Fields.field_count++].owner = kOwnerDeleted;
  // This refers to the table entry itself, so a store through it changes the record in Fields.
  // Asking for rec(55) also appends each missing record below it, which raises field_count to 56.
  return Fields.defs[k];
}
}  // namespace

using Strings = Design;

// A text takes its characters plus a closing zero byte: "abcd" and "xy" use 5 + 3 = 8 bytes. The
// test follows these counts through a store in place, a store at the end and a compaction.
TEST_F(Strings, ShorterTextKeepsItsPlaceLongerTextMovesToTheEnd) {
  ASSERT_EQ(store_string(&rec(0).valid, "abcd"), 1);
  ASSERT_EQ(store_string(&rec(0).picture, "xy"), 1);
  const StringRef h = rec(0).valid;
  const int place = Fields.handles[h];
  ASSERT_EQ(store_string(&rec(0).valid, "abc"), 1);
  EXPECT_EQ(rec(0).valid, h);
  EXPECT_EQ(Fields.handles[h], place);
  EXPECT_STREQ(string_text(rec(0).valid), "abc");
  EXPECT_EQ(Fields.used_bytes, 8);

  // Eight bytes do not fit in the five that "abcd" had, so the text goes to offset 8 under the new
  // handle 2, and used_bytes grows to 16.
  ASSERT_EQ(store_string(&rec(0).valid, "abcdefg"), 1);
  EXPECT_EQ(rec(0).valid, 2);
  EXPECT_EQ(Fields.handles[2], 8);
  EXPECT_EQ(Fields.owners[h], nullptr);  // freed, kept until a compaction
  EXPECT_EQ(Fields.used_bytes, 16);
  // Compaction drops the five freed bytes, 16 - 5 = 11, and the freed handle. Handles may be
  // renumbered here, so the texts are read back through the records and not through h.
  compact_strings(0);
  EXPECT_EQ(Fields.handle_count, 2);
  EXPECT_EQ(Fields.used_bytes, 11);
  EXPECT_STREQ(string_text(rec(0).picture), "xy");
  EXPECT_STREQ(string_text(rec(0).valid), "abcdefg");
}

// Storing an empty or null text counts as success but changes nothing; only free_string takes a
// text away. It returns the handle it freed, or -1 when the record held none.
TEST_F(Strings, EmptyTextKeepsTheOldOne) {
  ASSERT_EQ(store_string(&rec(0).range_low, "10"), 1);
  EXPECT_EQ(store_string(&rec(0).range_low, ""), 1);
  EXPECT_EQ(store_string(&rec(0).range_low, nullptr), 1);
  EXPECT_STREQ(string_text(rec(0).range_low), "10");
  EXPECT_EQ(store_string(&rec(0).range_high, ""), 1);
  EXPECT_EQ(rec(0).range_high, kNoString);
  EXPECT_EQ(free_string(&rec(0).range_high), -1);
  EXPECT_EQ(free_string(&rec(0).range_low), 0);
  EXPECT_EQ(rec(0).range_low, kNoString);
}

TEST_F(Strings, FullStorageFailsWithAMessageUntilACompactionMakesRoom) {
  // Ten texts, 999 bytes in all.
  StringRef* refs[10] = {&rec(0).valid,         &rec(0).default_value, &rec(0).picture,   &rec(0).picture_function,
                         &rec(0).range_low,     &rec(0).range_high,    &rec(1).valid,     &rec(1).default_value,
                         &rec(1).picture,       &rec(1).range_high};
  // Nine texts of 99 characters and one of 98, each with its zero byte, make 9 * 100 + 99 = 999.
  for (int i = 0; i < 10; i++) ASSERT_EQ(store_string(refs[i], std::string(i == 9 ? 98 : 99, char('a' + i)).c_str()), 1);
  ASSERT_EQ(Fields.used_bytes, 999);
  const int beeps = s.beeps();
  // The key is queued before the store, ready for the message that the refusal shows.
  s.keys("<Space>");
  EXPECT_EQ(store_string(&rec(2).valid, "x"), 0);
  EXPECT_EQ(rec(2).valid, kNoString);
  EXPECT_EQ(s.beeps(), beeps + 1);
  EXPECT_EQ(s.row(0).substr(0, 20), std::string(20, ' '));  // the message row is restored

  // Picture was stored third, so its handle is 2. Freeing it lets the next store compact: 100
  // bytes go and "x" brings 2, while the handle count drops to 9 and returns to 10.
  EXPECT_EQ(free_string(&rec(0).picture), 2);
  EXPECT_EQ(store_string(&rec(2).valid, "x"), 1);
  EXPECT_EQ(Fields.used_bytes, 999 - 100 + 2);
  EXPECT_EQ(Fields.handle_count, 10);
  for (int i = 0; i < 10; i++)
    if (i != 2) {
      // The other texts have moved, so this shows that each record's handle still leads to its own
      // text.
      EXPECT_EQ(string_text(*refs[i]), std::string(i == 9 ? 98 : 99, char('a' + i))) << i;
    }
  EXPECT_STREQ(string_text(rec(2).valid), "x");
}

TEST_F(Strings, AtMost199TextsAtATime) {
  // Four texts go into each record, so the last, i = 198, lands in rec(49).reserved[2]. They use
  // only 398 bytes, so it is the number of texts that refuses the next one, not the space.
  for (int i = 0; i < 199; i++) {
    FieldDef& d = rec(i / 4);
    ASSERT_EQ(store_string(&d.reserved[i % 4], "z"), 1) << i;
  }
  s.keys("<Space>");
  EXPECT_EQ(store_string(&rec(55).valid, "z"), 0);
  EXPECT_EQ(rec(55).valid, kNoString);
  free_string(&rec(0).reserved[0]);
  EXPECT_EQ(store_string(&rec(55).valid, "z"), 1);
  EXPECT_EQ(Fields.handle_count, 199);
  // Drops the 56 helper records before TearDown checks the design.
  Fields.field_count = 0;
}

using ShowField = Design;

TEST_F(ShowField, ShortNamesArePaddedLongNamesWrittenInFull) {
  struct {
    int length;
    std::string shown;
  } cases[] = {{12, "CUSTNAME    ."}, {5, "CUSTNAME....."}, {8, "CUSTNAME....."}};
  int row = 3;
  for (auto& c : cases) {
    write_string_at(row, 10, ".............", 0x07);
    FieldDef f;
    std::strcpy(f.name, "CUSTNAME");
    f.row = int16_t(row);
    f.column = 10;
    f.length = uint8_t(c.length);
    f.colour = 0x4E;
    show_field(f);
    EXPECT_EQ(s.row(row).substr(10, 13), c.shown) << c.length;
    // Column 17 holds the last letter of the name, so it has the field's colour even when the
    // length of 5 ends at column 14.
    EXPECT_EQ(s.attr(row, 17), 0x4E);
    EXPECT_EQ(s.attr(row, 10 + c.length - 1), 0x4E);
    EXPECT_EQ(layer_char(0, row, 10), ' ');  // the screen only
    row++;
  }
  // At the right edge the padding never runs onto the next row.
  FieldDef f;
  std::strcpy(f.name, "ABCDEFGH");
  f.row = 10;
  f.column = 72;
  f.length = 8;
  f.colour = 0x4E;
  show_field(f);
  EXPECT_EQ(s.row(10).substr(72), "ABCDEFGH");
  EXPECT_EQ(s.row(11), std::string(80, ' '));
}

using PlaceField = Design;

TEST_F(PlaceField, MakesALayerOwnedByTheBoxThatHoldsIt) {
  const int heap = TheDisplay.heap.top;
  int f0 = make_field("BACK", 20, 5, 6);
  ASSERT_EQ(f0, 1);
  // A field takes one heap Cell per column of its length, starting at the old top.
  EXPECT_EQ(TheDisplay.heap.top, heap + 6);
  EXPECT_EQ(TheDisplay.lay.layers[1].cells, heap);
  EXPECT_EQ(def(1).owner, 0);
  EXPECT_EQ(layer_char(1, 20, 5), 'B');
  EXPECT_EQ(layer_attr(1, 20, 10), 0x70);
  EXPECT_EQ(TheDisplay.lay.layers[1].style, 4);

  int box = make_box(3, 10, 12, 50);
  // Placed out of reading order: they end up sorted above their box.
  make_field("SECOND", 8, 20, 10);
  // FIRST comes earlier in reading order, so it goes in at layer 3 and pushes SECOND up to 4.
  make_field("FIRST", 5, 20, 10);
  make_field("THIRD", 8, 35, 6);
  EXPECT_EQ(box, 2);
  EXPECT_EQ(field_layer("FIRST"), 3);
  EXPECT_EQ(field_layer("SECOND"), 4);
  EXPECT_EQ(field_layer("THIRD"), 5);
  EXPECT_EQ(def(3).owner, 2);
  EXPECT_EQ(text_at(5, 20, 10), "FIRST     ");
  // A field on a box's border is not held by it.
  // Background fields stand just above the background, in reading order.
  make_field("EDGE", 12, 20, 4);
  // Row 12 is the box's bottom border, so the background, layer 0, owns EDGE. Going in at layer 1,
  // it moves BACK to 2, the box to 3 and FIRST to 4.
  EXPECT_EQ(def(field_layer("EDGE")).owner, 0);
  EXPECT_EQ(field_layer("EDGE"), 1);
  EXPECT_EQ(field_layer("BACK"), 2);
  EXPECT_EQ(field_layer("FIRST"), 4);
  // The last Cell on the right border: outside; one column further in: inside.
  make_field("RIM", 10, 47, 4);
  EXPECT_EQ(def(field_layer("RIM")).owner, 0);
  make_field("NEAR", 11, 46, 4);
  // RIM has moved the layers up once more, so the box is found as the layer just below FIRST, its
  // first field.
  EXPECT_EQ(def(field_layer("NEAR")).owner, field_layer("FIRST") - 1);
}

TEST_F(PlaceField, RefusedWhenATableIsFullOrTheFieldLeavesTheScreen) {
  make_box(3, 10, 12, 50);
  const int layers = TheDisplay.lay.layer_count, heap = TheDisplay.heap.top;
  struct {
    int row, col, length, field_count, layer_count;
  } cases[] = {{5, 20, 6, 60, layers}, {5, 20, 6, 0, kMaxLayers}, {5, 76, 6, 0, layers}, {25, 0, 6, 0, layers},
               {5, 20, 0, 0, layers}};
  for (auto& c : cases) {
    const int beeps = s.beeps();
    // Full tables are imitated by setting the counts alone. The other cases fail on their own
    // values: 76 + 6 passes column 80, row 25 is below the screen, and a length of 0 shows
    // nothing.
    Fields.field_count = int16_t(c.field_count);
    TheDisplay.lay.layer_count = int16_t(c.layer_count);
    EXPECT_EQ(make_field("X", c.row, c.col, c.length), -1);
    EXPECT_EQ(s.beeps(), beeps + 1);
    EXPECT_EQ(Fields.field_count, c.field_count);
    EXPECT_EQ(TheDisplay.lay.layer_count, c.layer_count);
    EXPECT_EQ(TheDisplay.heap.top, heap);
  }
  Fields.field_count = 0;
  // The true counts must be back before TearDown, which walks the layers up to layer_count.
  TheDisplay.lay.layer_count = int16_t(layers);
}

TEST_F(PlaceField, TheNextRecordIsTakenWithItsTextsOthersLendCopies) {
  // With field_count at 0 this is the very record that place_field would fill next, so its text
  // keeps handle 0 and its owner pointer.
  FieldDef& next = Fields.defs[0];
  next = FieldDef{};
  std::strcpy(next.name, "AMOUNT");
  next.row = 4;
  next.column = 4;
  next.length = 8;
  next.colour = 0x70;
  ASSERT_EQ(store_string(&next.picture, "999.99"), 1);
  ASSERT_EQ(place_field(next), 1);
  EXPECT_EQ(Fields.field_count, 1);
  EXPECT_EQ(next.picture, 0);
  EXPECT_EQ(Fields.owners[0], &next.picture);

  FieldDef other = Fields.defs[0];
  other.row = 6;
  // The struct copy also copied the picture handle, whose owner is still the first record.
  // Clearing it keeps two records from sharing one text.
  other.picture = kNoString;
  ASSERT_EQ(store_string(&other.valid, "AMOUNT > 0"), 1);
  ASSERT_EQ(place_field(other), 2);  // below AMOUNT in reading order
  const FieldDef& placed = Fields.defs[1];
  EXPECT_NE(placed.valid, other.valid);
  EXPECT_STREQ(string_text(placed.valid), "AMOUNT > 0");
  // The storage keeps the address of the member that owns a text, so the local record must give
  // its text up before it goes out of scope.
  free_string(&other.valid);
}
