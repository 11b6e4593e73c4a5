// Designs made by hand, Layer by Layer, without the screen or the program's
// tables: for the tests, the fuzz targets, the benchmarks and the readers
// that turn other files into designs.
#pragma once
#include <cstdint>
#include <string>

#include "files/info.h"

// A Layer record of a rectangle, its cursor on the top-left corner, no
// field, no Cells yet.
Layer layer_record(const Rect& r, int style, uint8_t inside, uint8_t frame);

// An InfoDesign built Layer by Layer, every Cell a blank in its Layer's colour.
struct DesignBuilder {
  InfoDesign d;
  // The background alone, `rows` rows in `colour`.
  explicit DesignBuilder(uint8_t colour = 0x07, int rows = 25);

  // Appends a Layer (a framed one with its border drawn); its index.
  int add(int top, int left, int bottom, int right, int style, uint8_t inside, uint8_t frame);
  // The border Cells of a box as a committed box holds them: its style's
  // lines and corners in its frame colour.
  void draw_border(int index);
  int box(int top, int left, int bottom, int right, int style, uint8_t colour);
  // A field's Layer and its record, owned by the box at `owner`.
  InfoField& field(const char* name, int row, int col, int length, uint8_t colour, char say_get, int owner = 0);
  // Fills a Layer's Cells with words in two colours (its own and another),
  // so that the writers meet many runs.
  void words(int index);
  // Writes text into a Layer's Cells at a screen position; attr 0 keeps the colour.
  void text(int index, int row, int col, const std::string& s, uint8_t attr = 0);
};

// A design as large as the tables take: 80 Layers (the background, 60
// fields with texts that the string storage holds, 19 boxes, one of them
// below row 24) and 14560 Cells, all of them words.
InfoDesign full_design();
