// The design as one value: the display's layer table and heap with the
// fields' FieldDef table and string storage. A captured Design installed
// again gives the same tables, the same current Layer and the same screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"
#include "fields/fields.h"

// The fields' part: the FieldDef records in use and the string storage's
// used bytes and handles.
// A text's owner is kept as its place among the FieldDef records (the byte
// offset of the reference from the first record; -1 for a freed handle).
struct FieldsDesign {
  std::vector<FieldDef> defs;
  std::vector<char> pool;
  std::vector<int16_t> handles;
  std::vector<int32_t> owners;
  int16_t used_bytes = 0;
  bool operator==(const FieldsDesign& o) const;
};
FieldsDesign capture_fields();
void install_fields(const FieldsDesign& d);

struct Design {
  LayerDesign display;
  FieldsDesign fields;
  bool operator==(const Design&) const = default;
};

Design capture_design();
// capture_design with what the screen shows absorbed into the copy's Layers
// (capture_absorbed_layers): the design itself stays as it is.
Design capture_absorbed_design();
// Puts the design in place of the one there: the tables, the current Layer
// entered again, and the screen composed from the Layers.
void install_design(const Design& d);
// The same without composing the screen, for a caller that repaints it
// itself once it is done (a load, after fitting the background).
void install_design_tables(const Design& d);
// The rules of the tables of a design value (`screen_rows`: the rows the
// screen shows): its Layer buffers in stacking order up to the heap top,
// every Layer on the screen, each field's Layer and FieldDef in agreement
// and (`settled`, between commands) each field just above its box, every
// text owned by the reference that names it. "" when none is broken.
std::string design_table_faults(const Design& d, int screen_rows, bool settled = true);
// Empties the design: a blank background in its colour, no box, no field,
// no text; the background current.
void empty_design();
