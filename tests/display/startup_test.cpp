// Start-up on the different adapters, and the exit path.
#include "harness.h"

// These tests run the program on simulated adapters and check the state that start-up leaves: the
// video settings, the background Layer, the heap, the status line and the cursor. Others follow
// the exit path and time the delay loop against the simulated clock. What the adapter shows at
// power-on must be set before the session starts, since start-up reads it.
TEST(Startup, EmptyDesignInWhiteOnBlackWithStatusLine) {
  Session s;
  EXPECT_TRUE(s.run(""));
  // The background Layer is the whole screen and the first block of the heap.
  const Layer& bg = Display.lay.layers[0];
  EXPECT_EQ(bg.rect.top, 0);
  EXPECT_EQ(bg.rect.bottom, 24);
  EXPECT_EQ(bg.rect.right, 79);
  EXPECT_EQ(bg.style, 4);
  EXPECT_EQ(bg.inside_colour, 0x0F);
  EXPECT_EQ(bg.cells, 0);
  EXPECT_EQ(Display.heap.top, 25 * 80);
  EXPECT_EQ(Display.lay.layer_count, 1);
  EXPECT_EQ(s.row(0), std::string(69, ' ') + " O 00 00,00");
  for (int c = 0; c < 69; c++) EXPECT_EQ(s.attr(0, c), 0x0F);
  for (int c = 69; c < 80; c++) EXPECT_EQ(s.attr(0, c), 0x70);
  EXPECT_EQ(s.attr(24, 79), 0x0F);
  EXPECT_EQ(layer_attr(0, 0, 75), 0x0F);  // the status line never enters the design
  EXPECT_EQ(pc::machine().cursor_shape, 0x0607);
  EXPECT_EQ(s.beeps(), 0);
}

TEST(Startup, MonochromeAdapter) {
  Session s(pc::Adapter::Mono);
  s.start();
  EXPECT_EQ(Display.video.segment, 0xB000);
  EXPECT_EQ(Display.video.status_port, 0x3BA);
  EXPECT_EQ(Display.video.mono_at_start, 1);
  EXPECT_EQ(Display.video.ega, 0);
  cursor_normal();
  EXPECT_EQ(pc::machine().cursor_shape, 0x0B0C);
}

// A screen already in 43 or 50 lines keeps them, and the background is sized to match: 50 rows
// take 4000 Cells.
TEST(Startup, RowsFromTheAdapter) {
  struct Case {
    pc::Adapter adapter;
    int rows_at_power_on;
    int rows;
    int ega;
  } cases[] = {
      {pc::Adapter::CGA, 25, 25, 0},
      {pc::Adapter::EGA, 25, 25, 1},
      {pc::Adapter::EGA, 43, 43, 1},  // already in 43-line mode
      {pc::Adapter::VGA, 50, 50, 1},
  };
  for (const Case& c : cases) {
    Session s(c.adapter, c.rows_at_power_on);
    s.start();
    EXPECT_EQ(Display.video.rows, c.rows);
    EXPECT_EQ(Display.video.ega, c.ega);
    EXPECT_EQ(Display.lay.layers[0].rect.bottom, c.rows - 1);
    EXPECT_EQ(Display.heap.top, c.rows * 80);
  }
}

TEST(Startup, ExitClearsInTheColourFoundUnderTheDosCursor) {
  Session s;
  // Character and attribute bytes alternate in screen memory, so byte 1 is the colour of 0,0.
  pc::machine().colour_mem[1] = 0x1E;  // yellow on blue under the DOS cursor at 0,0
  EXPECT_FALSE(s.run("abc<Esc>y"));
  EXPECT_EQ(s.exit_status, 1);
  for (int r = 0; r < 25; r++)
    for (int c = 0; c < 80; c++) {
      EXPECT_EQ(s.ch(r, c), ' ');
      EXPECT_EQ(s.attr(r, c), 0x1E);
    }
  EXPECT_EQ(s.cursor_row(), 0);
  EXPECT_EQ(s.cursor_col(), 0);
}

TEST(Startup, DelayIsCalibratedToAboutTenMilliseconds) {
  Session s;
  s.start();
  uint64_t before = pc::machine().clock_us;
  delay(10);
  uint64_t spent = pc::machine().clock_us - before;
  // Ten units of about 10 ms are 100000 microseconds; the bounds allow 20 percent either way.
  EXPECT_GT(spent, 80000u);
  EXPECT_LT(spent, 120000u);
}
