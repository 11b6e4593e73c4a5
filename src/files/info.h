// The Info file (the program's own project file) and the dBASE code
// generator, at the level of bytes: they work on an InfoDesign, a copy of the
// design that needs neither the screen nor the program's tables, so that
// batch tools can read Info files and write programs without a terminal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "fields/fields.h"  // kDbfNameChars, kOwnerDeleted

constexpr int16_t kInfoVersion = 109;     // written in every file
constexpr int16_t kInfoOldestVersion = 100;
constexpr int16_t kInfoFieldFlagSince = 102;
constexpr int16_t kInfoOwnerSince = 103;
constexpr int16_t kInfoLettersSince = 105;

// What a design can hold: the screen it is drawn on and its tables.
constexpr int kDesignRows = 50;
constexpr int kDesignCols = 80;
constexpr int kInfoMaxFields = 60;
constexpr int kAliasChars = 10;
constexpr int kTextChars = 255;
constexpr int kInfoNameBytes = 11;  // the file keeps the first 11 bytes of a name
// The largest Info file the design's limits allow: every Cell the heap may
// give the design, every Layer's record, every field's block with the
// longest texts (the string storage may refuse texts; the file holds them).
constexpr size_t kInfoLayerBytes = 19;
constexpr size_t kInfoCountedMost = 2 + kTextChars + 1;
constexpr size_t kInfoFieldMost = 3 + kInfoNameBytes + (2 + kDbfNameChars + 1) + (2 + kAliasChars + 1) +
                                  9 * kInfoCountedMost + 2 + 2;
constexpr size_t kInfoMaxBytes =
    6 + 2 * size_t(kHeapLimit) + size_t(kMaxLayers) * kInfoLayerBytes + size_t(kInfoMaxFields) * kInfoFieldMost;

// One field: the items of its FieldDef with its texts. A text that is absent
// (a null string reference) is nullopt.
struct InfoField {
  uint8_t length = 0;
  uint8_t decimals = 0;
  char type = 'C';
  char name[22] = {};
  std::string dbf_name;
  std::string alias;
  // The file keeps the picture function in the place of the first reserved
  // string: reserved[0] has no place of its own and is never read.
  std::optional<std::string> valid, default_value, picture, picture_function, reserved[4], range_low, range_high;
  int16_t owner = 0;  // Layer index of the box that holds the field; kOwnerDeleted
  char say_get = 'G';
  char field_memvar = 'F';
  // Not kept in the file: a loaded field takes them from its Layer.
  int16_t row = 0, column = 0;
  uint8_t colour = 0;
};

struct InfoDesign {
  int16_t version = kInfoVersion;
  std::vector<Cell> cells;  // every Layer's Cells, one block after another
  // `cells` of a Layer is an offset into `cells` above; `field` an index into
  // `fields`, or kNoField for a box or the background.
  std::vector<Layer> layers;
  // In FieldDef table order; a design's table may hold deleted records
  // (owner -1) that no Layer refers to.
  std::vector<InfoField> fields;
};

std::vector<uint8_t> encode_info(const InfoDesign& design);

// The version word of a file, or nullopt when the file is too short to hold one.
std::optional<int16_t> info_version(const uint8_t* data, size_t size);
bool info_version_known(int16_t version);

enum class InfoStatus { kOk, kDamaged };
struct InfoReadResult {
  InfoStatus status = InfoStatus::kDamaged;
  InfoDesign design;
  std::string why;  // what is wrong with a damaged file (for tools and tests)
};

// Reads a whole file and checks it. A version outside 100..109 is read by the
// rules of the nearest known one (a file newer than 109 as a 109 file).
InfoReadResult decode_info(const uint8_t* data, size_t size);

// What the screen shows of a design: each Cell from the top Layer that holds
// it (`rows` rows of 80 Cells).
std::vector<Cell> composed_screen(const InfoDesign& design, int rows);
