// Keys that run out inside a dialog end the run by an exception: the stacks
// and flags the dialog saved come back balanced, while the screen and the
// cursor stay as the last key wait showed them.
#include "harness.h"

TEST(Guards, KeysRunningOutInADialogLeaveTheStacksBalanced) {
  for (const char* keys : {"<Alt-C>", "<Ctrl-A>", "<Alt-P>", "<Alt-Z>", "<Alt-C><Right>"}) {
    SCOPED_TRACE(keys);
    Session s;
    ASSERT_TRUE(s.run("<Down>ab"));
    const int row = s.cursor_row(), col = s.cursor_col();
    const std::string before = headless::screen_text();
    EXPECT_TRUE(s.more(keys));
    EXPECT_NE(headless::screen_text(), before);  // the dialog is still on the screen
    EXPECT_EQ(Display.video.cursor_depth, 0);
    EXPECT_EQ(Display.lay.context_depth, 0);
    EXPECT_EQ(Ui.line.value_count, 0);
    // The hardware cursor is where the dialog put it, not back at the design's.
    EXPECT_FALSE(s.cursor_row() == row && s.cursor_col() == col && !s.cursor_hidden());
  }
}

TEST(Guards, KeptPutsTheValueBackOnEveryWayOut) {
  int16_t flag = 0;
  try {
    Kept<int16_t> k(flag, 1);
    EXPECT_EQ(flag, 1);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(flag, 0);
  {
    Kept<int16_t> k(flag, 1);
    k.restore();
    EXPECT_EQ(flag, 0);
    flag = 5;
  }
  EXPECT_EQ(flag, 0);
}
