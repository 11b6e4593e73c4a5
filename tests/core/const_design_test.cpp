// The algorithms that read a design work on a value of it: the hit test on a
// table of Layers, the design's rules on a captured copy, and the programs
// on a copy with the screen absorbed, the design shown left as it was.
#include <string>
#include <vector>

#include "fields/design_value.h"
#include "files/design_builder.h"
#include "files/files.h"
#include "files/screens.h"
#include "harness.h"
#include "program/program.h"

TEST(HitTest, TheTopmostLayerThatHoldsThePosition) {
  DesignBuilder b;
  b.box(2, 2, 10, 30, kStyleSingle, 0x17);  // 1
  b.box(5, 20, 8, 50, kStyleDouble, 0x1F);  // 2, over 1's right part
  b.field("NAME", 6, 25, 10, 0x70, 'G');    // 3, inside 2
  const std::vector<Layer>& l = b.d.layers;
  const int n = int(l.size());
  struct Case {
    int row, col;
    bool skip_fields;
    int expected;
  } cases[] = {
      {0, 0, false, 0},    {2, 2, false, 1},   {10, 30, false, 1}, {11, 30, false, 0}, {5, 20, false, 2},
      {4, 25, false, 1},   {6, 25, false, 3},  {6, 34, false, 3},  {6, 35, false, 2},  {6, 25, true, 2},
      {8, 50, false, 2},   {8, 51, false, 0},  {24, 79, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(top_layer_in(l.data(), n, c.row, c.col, c.skip_fields), c.expected) << c.row << "," << c.col;
  // Below a limit the Layers above it are not seen.
  EXPECT_EQ(top_layer_in(l.data(), 2, 6, 25), 1);
  EXPECT_EQ(top_layer_in(l.data(), 1, 6, 25), 0);
}

TEST(DesignRules, ACopyIsCheckedWithoutTheDesignShown) {
  Session s;
  s.run("<Down><Down><Alt-B>S<Right><Right><Right><Right><Down><Down><Enter><Alt-M>NAME<Ctrl-W>");
  ASSERT_EQ(design_faults(), "");
  const Design shown = capture_design();
  EXPECT_EQ(design_table_faults(shown, Display.video.rows), "");

  Design d = shown;
  d.display.layers[1].cells += 1;
  EXPECT_NE(design_table_faults(d, Display.video.rows).find("Layer 1 cells"), std::string::npos);
  d = shown;
  d.fields.defs[0].row = 20;
  EXPECT_NE(design_table_faults(d, Display.video.rows).find("rectangle differs from its FieldDef"), std::string::npos);
  d = shown;
  d.display.layers[0].rect.bottom = 20;
  EXPECT_NE(design_table_faults(d, 25).find("the background does not cover the screen"), std::string::npos);
  // The design shown is as it was.
  EXPECT_TRUE(capture_design() == shown);
  EXPECT_EQ(design_faults(), "");
}

// In flat mode the typing over a box reaches the screen and the background
// only; a program shows the screen as it is, and leaves the box as it was.
TEST(Programs, GeneratingTwiceLeavesTheDesignAsItWas) {
  Session s;
  s.run("<Down><Down><Alt-B>S<Right><Right><Right><Right><Right><Right><Down><Down><Enter>"
        "<Alt-F><PgUp><Home><Down><Down><Down><Right>HI<Alt-F>");
  ASSERT_EQ(s.ch(3, 1), 'H');
  ASSERT_EQ(layer(1).rect, Rect(2, 0, 4, 6));
  const Cell box_cell = capture_layers().cells[size_t(layer(1).cells + 7 + 1)];
  ASSERT_EQ(box_cell & 0xFF, ' ');  // the box itself holds no H
  const std::vector<uint8_t> info = encode_info(capture_info_design());
  const Design before = capture_design();
  for (CodeStyle style : {CodeStyle::kDbase, CodeStyle::kHarbour}) {
    const std::string first = program_of_design(style, "FORM.PRG");
    EXPECT_NE(first.find("HI"), std::string::npos);
    EXPECT_EQ(program_of_design(style, "FORM.PRG"), first);
    EXPECT_EQ(encode_info(capture_info_design()), info);
  }
  EXPECT_TRUE(capture_design() == before);
  // The program is the one the absorbed design gives.
  const std::string from_copy = program_of_design(CodeStyle::kDbase, "FORM.PRG");
  EXPECT_EQ(from_copy, program_code(CodeStyle::kDbase, absorbed_design(), "FORM.PRG"));
}

// The screen files of a design value, without the screen: the same bytes as
// the screen gives once the design is loaded and shown.
TEST(ScreenFileBytes, WrittenFromADesignValue) {
  DesignBuilder b(0x17);
  b.text(0, 3, 5, "ON THE BACKGROUND", 0x1E);
  const int box = b.box(5, 10, 12, 40, kStyleDouble, 0x4F);
  b.text(box, 7, 12, "IN A BOX");
  b.field("AMOUNT", 9, 12, 8, 0x70, 'G', box);
  const std::vector<Cell> page = composed_screen(b.d, 25);
  const std::vector<uint8_t> text = text_bytes(page, 25, 80);
  const std::string row7(text.begin() + 7 * 82, text.begin() + 8 * 82);
  EXPECT_EQ(row7.substr(10, 11), "\xBA IN A BOX ");

  Session s;
  s.run("<F5>");  // no status line over the design
  const std::vector<uint8_t> info = encode_info(b.d);
  ASSERT_EQ(load_info_bytes(info.data(), info.size(), 0), 1);
  EXPECT_EQ(text_bytes(25, 80), text);
  EXPECT_EQ(ansi_bytes(25, 80), ansi_bytes(page, 25, 80));
  EXPECT_EQ(image_bytes(25, 80, true), image_bytes(page, 25, 80, true));
  EXPECT_EQ(mem_bytes("FORM.MEM"), mem_bytes(page, "FORM.MEM"));
  EXPECT_EQ(clipper_mem_bytes("FORM.MEM", 25, 80), clipper_mem_bytes(page, "FORM.MEM", 25, 80));
}
