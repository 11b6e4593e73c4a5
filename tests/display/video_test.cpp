// Video access, the cursor, the string writers and the adapter switches.
#include "harness.h"

namespace {
struct Started : ::testing::Test {
  Session s;
  void SetUp() override { s.start(); }
};
}  // namespace

using Video = Started;

TEST_F(Video, MoveCursorRefusesPositionsOffTheScreen) {
  ASSERT_EQ(move_cursor(3, 4), 1);
  // Rows run from 0 to 24 and columns from 0 to 79. A refused move returns 0 and leaves both the
  // stored and the screen cursor at (3,4).
  EXPECT_EQ(move_cursor(25, 0), 0);
  EXPECT_EQ(move_cursor(0, 80), 0);
  EXPECT_EQ(move_cursor(-1, 0), 0);
  EXPECT_EQ(TheDisplay.video.cursor_row, 3);
  EXPECT_EQ(TheDisplay.video.cursor_col, 4);
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 4);
}

TEST_F(Video, CursorStackPopsInReverseAndEmptyPopFails) {
  move_cursor(1, 1);
  push_cursor();
  move_cursor(2, 2);
  push_cursor();
  move_cursor(9, 9);
  EXPECT_EQ(pop_cursor(), 1);
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(pop_cursor(), 1);
  EXPECT_EQ(s.cursor_row(), 1);
  // Popping an empty stack returns 0 and leaves the cursor where the last pop put it.
  EXPECT_EQ(pop_cursor(), 0);
  EXPECT_EQ(s.cursor_row(), 1);
  // Pushes beyond ten positions still pair with their pops.
  for (int i = 0; i < 12; i++) push_cursor();
  for (int i = 0; i < 12; i++) EXPECT_EQ(pop_cursor(), 1);
  EXPECT_EQ(pop_cursor(), 0);
  EXPECT_EQ(s.cursor_row(), 1);
}

TEST_F(Video, StringRunsOnIntoTheNextRowAndTheCursorWraps) {
  // Five characters fit in columns 75 to 79 and five run on into row 4. The cursor goes to column
  // 0 of row 4, not to the column after the text.
  write_string_at(3, 75, "0123456789", 0x1F);
  EXPECT_EQ(s.row(3).substr(75), "01234");
  EXPECT_EQ(s.row(4).substr(0, 5), "56789");
  EXPECT_EQ(s.attr(4, 4), 0x1F);
  EXPECT_EQ(TheDisplay.video.cursor_row, 4);
  EXPECT_EQ(TheDisplay.video.cursor_col, 0);
  // On the last window row the cursor stays at window right; past the page
  // nothing is written.
  write_string_at(24, 75, "0123456789", 0x1F);
  EXPECT_EQ(TheDisplay.video.cursor_row, 24);
  EXPECT_EQ(TheDisplay.video.cursor_col, 79);
  EXPECT_EQ(s.row(24).substr(75), "01234");
}

TEST_F(Video, ModifyAttrsFlipsBits) {
  // The mask is XORed in: 0x0F ^ 0x77 = 0x78, and a second pass with the same mask gives 0x0F
  // again.
  modify_attrs(Rect{2, 2, 3, 4}, 0x77);
  EXPECT_EQ(s.attr(2, 2), 0x78);
  EXPECT_EQ(s.attr(3, 4), 0x78);
  EXPECT_EQ(s.attr(3, 5), 0x0F);
  modify_attrs(Rect{2, 2, 3, 4}, 0x77);
  EXPECT_EQ(s.attr(2, 2), 0x0F);
}

TEST_F(Video, ScrollWithBottomAboveTopDoesNothing) {
  write_string_at(5, 0, "keep", 0x0F);
  bios_scroll(kScrollUp, 0, 0x40, Rect{6, 0, 5, 79});
  // Here the right column, 9, comes before the left one, 10, so this rectangle is empty too and
  // must change nothing.
  bios_scroll(kScrollUp, 0, 0x40, Rect{0, 10, 24, 9});
  EXPECT_EQ(s.row(5).substr(0, 4), "keep");
  EXPECT_EQ(s.attr(5, 0), 0x0F);
  clear_screen(0x40);
  EXPECT_EQ(s.attr(5, 0), 0x40);
  EXPECT_EQ(s.ch(5, 0), ' ');
}

TEST_F(Video, MakeAttrNeverSetsBlink) {
  EXPECT_EQ(make_attr(15, 0), 0x0F);
  // Background 15 is cut to 7, because its top bit would land in bit 7 of the attribute, the blink
  // bit: 7 << 4 = 0x70.
  EXPECT_EQ(make_attr(0, 15), 0x70);
  EXPECT_EQ(make_attr(7, 1), 0x17);
}

TEST_F(Video, SoundsAndSilence) {
  beep();
  ASSERT_EQ(s.hl.tones.size(), 1u);
  EXPECT_EQ(s.hl.tones[0].first, 1760);
  sound(1, 5);  // a silent pause
  EXPECT_EQ(s.hl.tones.size(), 1u);
  siren();
  // 195 tones fit steps of 5 from 25 to 995: 970 / 5 + 1. The one before them is the beep.
  ASSERT_EQ(s.hl.tones.size(), 1u + 195u);
  EXPECT_EQ(s.hl.tones[1].first, 25);
  EXPECT_EQ(s.hl.tones.back().first, 995);
}

TEST_F(Video, SnowSuppressionStillReadsAndWrites) {
  TheDisplay.video.snow = 1;
  set_cursor_vars(1, 1);
  // The low byte is the character, 0x41 or 'A', and the high byte the attribute, 0x1E.
  write_cell(0x1E41);
  EXPECT_EQ(read_cell(), 0x1E41);
  EXPECT_EQ(s.ch(1, 1), 'A');
}

TEST(EgaLines, SwitchGrowsTheBackgroundAndBack) {
  Session s(pc::Adapter::EGA);
  s.start();
  put_char_at(3, 3, 'X', design_pen());
  toggle_ega_lines();
  EXPECT_EQ(TheDisplay.video.rows, 43);
  EXPECT_EQ(pc::machine().rows, 43);
  EXPECT_EQ(TheDisplay.lay.layers[0].rect.bottom, 42);
  EXPECT_EQ(TheDisplay.heap.top, 43 * 80);
  EXPECT_EQ(s.ch(3, 3), 'X');  // the design is repainted
  EXPECT_EQ(TheDisplay.video.win_bottom, 42);
  // Going back to 25 rows shrinks the window but not the background, so rows 25 to 42 stay stored
  // off the screen.
  toggle_ega_lines();
  EXPECT_EQ(TheDisplay.video.rows, 25);
  EXPECT_EQ(TheDisplay.lay.layers[0].rect.bottom, 42);  // the background keeps its rows
  EXPECT_EQ(TheDisplay.video.win_bottom, 24);
  EXPECT_EQ(s.ch(3, 3), 'X');
  EXPECT_EQ(s.beeps(), 0);
}

TEST(EgaLines, CursorBelowTheLastRowComesBackOnTheScreen) {
  Session s(pc::Adapter::EGA);
  std::string down;
  for (int i = 0; i < 30; i++) down += "<Down>";
  // The second <Alt-E> comes with the cursor on row 30 of 43. Back at 25 rows it is held to row
  // 24, and column 2 is kept.
  EXPECT_TRUE(s.run("<Alt-E>" + down + "<Right><Right><Alt-E>"));
  EXPECT_EQ(TheDisplay.video.rows, 25);
  EXPECT_EQ(TheDisplay.video.cursor_row, 24);
  EXPECT_EQ(TheDisplay.video.cursor_col, 2);
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.cursor_col(), 2);
}

TEST(EgaLines, RefusedOnCgaAndMonochrome) {
  for (pc::Adapter a : {pc::Adapter::CGA, pc::Adapter::Mono}) {
    Session s(a);
    s.start();
    toggle_ega_lines();
    EXPECT_EQ(TheDisplay.video.rows, 25);
    EXPECT_EQ(s.beeps(), 1);
  }
}

TEST(MonitorSwitch, MovesTheScreenToTheOtherAdapter) {
  Session s;
  s.start();
  put_char_at(2, 2, 'M', design_pen());
  switch_monitor();
  EXPECT_EQ(TheDisplay.video.segment, 0xB000);
  EXPECT_EQ(pc::machine().mode, 7);
  EXPECT_EQ(s.ch(2, 2), 'M');
  // Both bits of 0x30 set in the equipment byte stand for a monochrome display, in step with mode
  // 7 and segment 0xB000.
  EXPECT_EQ(pc::equipment_byte() & 0x30, 0x30);
  EXPECT_EQ(TheDisplay.heap.top, 25 * 80);
  switch_monitor();
  EXPECT_EQ(TheDisplay.video.segment, 0xB800);
  EXPECT_EQ(pc::machine().mode, 3);
  EXPECT_EQ(s.ch(2, 2), 'M');
}
