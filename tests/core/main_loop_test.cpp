// The main loop's command keys: exit, Zap, the status-line switch, the
// toggles, the draw modes and the heap limit.
#include "core/box_fixture.h"
#include "display/keys.h"
#include "harness.h"

namespace {
std::string text(const Session& s, int r, int c, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += char(s.ch(r, c + i));
  return out;
}
}  // namespace

TEST(MainLoop, CommandKeyListHoldsEveryKeyWithAltDTwice) {
  Session s;
  s.start();
  const uint16_t* list = Core.command_keys;
  int n = 0, alt_d = 0;
  while (list[n]) alt_d += list[n++] == key::AltD;
  // The 37 keys looked up below and the two entries of AltD make 39, so a key added to the list
  // needs both this count and the lookup changed.
  EXPECT_EQ(n, 39);
  EXPECT_EQ(alt_d, 2);
  for (uint16_t k : {key::Esc, key::F2, key::F3, key::AltF3, key::F4, key::F5, key::F6, key::F8, key::F9,
                     key::GreyPlus, key::GreyMinus, key::AltA, key::AltB, key::AltC, key::AltE, key::AltF,
                     key::AltG, key::AltJ, key::AltM, key::AltO, key::AltP, key::AltS, key::AltT, key::AltU, key::AltX,
                     key::AltZ, key::CtrlA, key::CtrlB, key::CtrlD, key::CtrlJ, key::CtrlL, key::CtrlP,
                     key::CtrlQ, key::CtrlS, key::CtrlU, key::AltBackspace, key::AltR})
    EXPECT_NE(key_in_list(list, k), nullptr) << std::hex << k;
  // edit_step hands a key found in this list back to its caller, and F10 must not be one of them.
  EXPECT_EQ(key_in_list(list, key::F10), nullptr);
}

TEST(MainLoop, EscAsksTheExitQuestion) {
  // With changes not saved in an Info file the question says so.
  const std::string kModified = "Exit: are you sure? (changes not saved) N";
  // The mark follows the last Info save or load: typing c after the save brings the longer
  // question back, and so does a Zap alone, but loading the saved file after the Zap clears it
  // again.
  const struct {
    const char* keys;
    std::string question;
  } cases[] = {
      {"<Down><Esc>", "Exit: are you sure? N"},
      {"<Down>ab<Esc>", kModified},
      {"<Down>ab<F2>I<Ctrl-Y>X<Enter><Esc>", "Exit: are you sure? N"},
      {"<Down>ab<F2>I<Ctrl-Y>X<Enter>c<Esc>", kModified},
      {"<Down>ab<F2>I<Ctrl-Y>X<Enter><Alt-Z>Y<Alt-G>I<Down><Enter><Esc>", "Exit: are you sure? N"},
      {"<Down>ab<F2>I<Ctrl-Y>X<Enter><Alt-Z>Y<Esc>", kModified},
  };
  for (const auto& c : cases) {
    Session s;
    EXPECT_TRUE(s.run(c.keys)) << c.keys;
    // The last character is the preset answer, shown in 0x70 with the cursor on it. For the short
    // question of 21 characters that is column 20.
    const int end = int(c.question.size()) - 1;
    EXPECT_EQ(text(s, 0, 0, end + 1), c.question) << c.keys;
    EXPECT_EQ(s.attr(0, 0), 0x0F);
    EXPECT_EQ(s.attr(0, end), 0x70);
    EXPECT_EQ(s.cursor_row(), 0);
    EXPECT_EQ(s.cursor_col(), end);
  }
}

TEST(MainLoop, EscAnsweredNoReturnsToEditing) {
  // Enter accepts the preset N, and Esc at the question counts as no, not as a second request to
  // exit.
  for (const char* answer : {"n", "<Enter>", "<Esc>"}) {
    SCOPED_TRACE(answer);
    Session s;
    EXPECT_TRUE(s.run(std::string("<Down>ab<Esc>") + answer));
    EXPECT_EQ(s.exit_status, -1);
    EXPECT_EQ(text(s, 0, 0, 21), std::string(21, ' '));
    EXPECT_EQ(text(s, 1, 0, 2), "ab");
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(s.cursor_col(), 2);
    // Only the 25 * 80 = 2000 cells of the background are in use, so the question has given back
    // whatever it took from the heap.
    EXPECT_EQ(TheDisplay.heap.top, 25 * 80);
    EXPECT_TRUE(s.more("c"));
    EXPECT_EQ(text(s, 1, 0, 3), "abc");
  }
}

TEST(MainLoop, EscAnsweredYesExitsWithStatusOneInTheStartColour) {
  Session s;
  // Character and attribute bytes alternate in text memory, so byte 1 is the attribute of row 0,
  // column 0. It has to be set before run, because the exit paints the whole screen in the colour
  // found at the start.
  pc::machine().colour_mem[1] = 0x1E;  // attribute under the DOS cursor
  EXPECT_FALSE(s.run("hello<Esc>y"));
  EXPECT_EQ(s.exit_status, 1);
  EXPECT_EQ(s.ch(0, 0), ' ');
  EXPECT_EQ(s.attr(0, 0), 0x1E);
  EXPECT_EQ(s.attr(24, 79), 0x1E);
  EXPECT_EQ(s.cursor_row(), 0);
  EXPECT_EQ(s.cursor_col(), 0);
}

TEST(MainLoop, ZapEmptiesTheDesign) {
  Session s;
  s.run("<Down>hello");
  make_test_box(5, 10, 9, 30);
  Core.check_design = 0;  // FieldDefs without their Layers
  // No box stands behind these three fields; the count is there only so that its return to 0 can
  // be seen after the Zap.
  Fields.field_count = 3;
  s.more("<Alt-Z>n");
  EXPECT_EQ(TheDisplay.lay.layer_count, 2);
  EXPECT_EQ(text(s, 1, 0, 5), "hello");
  s.more("<Alt-Z>y");
  EXPECT_EQ(TheDisplay.lay.layer_count, 1);
  EXPECT_EQ(TheDisplay.lay.current_layer, 0);
  EXPECT_EQ(TheDisplay.heap.top, 25 * 80);
  EXPECT_EQ(Fields.field_count, 0);
  EXPECT_EQ(text(s, 1, 0, 5), "     ");
  EXPECT_EQ(s.ch(5, 10), ' ');
  EXPECT_EQ(s.attr(5, 10), 0x0F);
  EXPECT_EQ(layer_char(0, 1, 0), ' ');
  EXPECT_EQ(TheDisplay.lay.layers[0].rect.bottom, 24);
  // Typing goes on into the new, empty background.
  s.more("<PgUp><Home><Down><Down><Down><Down><Down><Down><Down><Right><Right><Right><Right><Right><Right>"
         "<Right><Right><Right><Right><Right><Right>z");
  // Row 7, column 12 was inside the box at rows 5 to 9 and columns 10 to 30. Had its layer
  // survived, it would cover this position and the key would beep.
  EXPECT_EQ(layer_char(0, 7, 12), 'z');
  EXPECT_EQ(s.beeps(), 0);
}

TEST(MainLoop, F5HidesTheStatusLineAndBringsItBack) {
  Session s;
  // A character typed inside the status area goes into the design unseen.
  s.run("<End><Left><Left><Left>Z<Home>");
  EXPECT_EQ(layer_char(0, 0, 76), 'Z');
  EXPECT_EQ(text(s, 0, 69, 11), " O*00 00,00");  // `*`: a change not saved
  s.more("<F5>");
  EXPECT_EQ(TheDisplay.modes.status_flag, 0);
  // The text starts at column 69, so the Z at column 76 is at index 76 - 69 = 7.
  EXPECT_EQ(text(s, 0, 69, 11), "       Z   ");
  EXPECT_EQ(s.attr(0, 70), 0x0F);
  s.more("<F5>");
  EXPECT_EQ(TheDisplay.modes.status_flag, 1);
  EXPECT_EQ(text(s, 0, 69, 11), " O*00 00,00");  // drawn at the key wait
  EXPECT_EQ(s.attr(0, 70), 0x70);
}

TEST(MainLoop, TogglesFlipBetweenZeroAndOne) {
  struct Case {
    const char* key;
    int16_t* flag;
  };
  Session s;
  s.run("");
  // All four cases share one session, so each flag has to be back at 0 before the next key is
  // tried.
  for (Case c : {Case{"<Alt-U>", &TheDisplay.modes.undertype}, Case{"<Alt-F>", &TheDisplay.modes.flat},
                 Case{"<Alt-A>", &TheDisplay.modes.autojoin}, Case{"<Alt-S>", &TheDisplay.video.snow}}) {
    SCOPED_TRACE(c.key);
    s.more(c.key);
    EXPECT_EQ(*c.flag, 1);
    s.more(c.key);
    EXPECT_EQ(*c.flag, 0);
  }
  // A flag switched on elsewhere (the menu) is switched off by its key.
  TheDisplay.modes.undertype = 1;
  s.more("<Alt-U>");
  EXPECT_EQ(TheDisplay.modes.undertype, 0);
  EXPECT_EQ(s.beeps(), 0);
}

TEST(MainLoop, DrawModeKeys) {
  struct Case {
    const char* keys;
    int16_t single, dbl, blank;
    uint8_t ch;
  };
  const Case cases[] = {
      {"<Ctrl-S>", 1, 0, 0, 0xC4},
      {"<Ctrl-D>", 0, 1, 0, 0xCD},
      {"<Ctrl-B>", 0, 0, 1, 0x20},
      {"<Ctrl-S><Ctrl-Q>", 0, 0, 0, 0},
      {"<0x2004>", 0, 1, 0, 0xCD},  // the KeyCode the DRAW MENU hands back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s;
    // A nonzero colour set beforehand shows which keys clear it: Ctrl-Q, the one case with
    // draw_char 0, resets it, and the others leave it at 0x4E.
    TheDisplay.modes.paint_colour = 0x4E;
    s.run(c.keys);
    EXPECT_EQ(TheDisplay.modes.draw_single, c.single);
    EXPECT_EQ(TheDisplay.modes.draw_double, c.dbl);
    EXPECT_EQ(TheDisplay.modes.draw_blank, c.blank);
    EXPECT_EQ(TheDisplay.modes.draw_char, c.ch);
    EXPECT_EQ(TheDisplay.modes.paint_colour, c.ch == 0 ? 0 : 0x4E);
  }
}

TEST(MainLoop, GreyPlusEntersAndGreyMinusLeaves) {
  Session s;
  s.run("<Grey+><Grey->");
  EXPECT_EQ(s.beeps(), 2);  // no box here, already on the background
  make_test_box(2, 2, 6, 20);
  s.more("<Down><Down><Down><Right><Right><Right><Grey+>");
  EXPECT_EQ(TheDisplay.lay.current_layer, 1);
  // The window lies inside the border, so a box with its left edge at column 2 gives 3.
  EXPECT_EQ(TheDisplay.video.win_left, 3);
  // Grey+ with the box already current is accepted silently, which is why the beep count stays at
  // 2.
  s.more("<Grey+><Grey->");
  EXPECT_EQ(TheDisplay.lay.current_layer, 0);
  EXPECT_EQ(TheDisplay.video.win_left, 0);
  EXPECT_EQ(s.beeps(), 2);
}

TEST(HeapLimit, MessagesAfterACommandWithTheHeapFull) {
  Session s;
  s.run("<Down>ab");
  // Alt-A serves only as a harmless command after which the limit is checked. The keys end there,
  // so the messages are still waiting for a key when the rows are read.
  TheDisplay.heap.top = kHeapLimit;  // as if many boxes had been made
  s.more("<Alt-A>");
  EXPECT_EQ(s.row(0).substr(0, 79),
            "You have exceeded the max heap size and hosed the online help--congratulations!");
  EXPECT_EQ(text(s, 1, 0, 74), "The last box you created will now be deleted (get out now)...press any key");
  int siren = 0;
  for (auto& t : s.hl.tones) siren += t.first >= 25 && t.first < 1000;
  EXPECT_EQ(siren, 195);
}

TEST(HeapLimit, AfterTheKeyTheRowsComeBackAndTheNewestBoxGoes) {
  Session s;
  s.run("<Down>ab");
  Core.check_design = 0;  // the heap is filled by hand
  TheDisplay.heap.top = kHeapLimit;
  // The first Space answers the messages raised by Alt-A. The heap is still full, so typing c
  // raises them again and needs the second Space.
  s.more("<Alt-A><Space>c<Space>");  // the limit is checked after every key
  EXPECT_EQ(text(s, 1, 0, 3), "abc");
  EXPECT_EQ(text(s, 0, 0, 10), std::string(10, ' '));
  EXPECT_EQ(TheDisplay.heap.top, kHeapLimit);
  EXPECT_GE(s.beeps(), 1);  // no box to delete
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(TheDisplay.video.cursor_depth, 0);
}

TEST(HeapLimit, DeletesTheNewestBoxEvenBelowTheLastRow) {
  Session s(pc::Adapter::EGA, 43);
  s.start();
  // Rows 30 to 40 lie wholly below row 24, the last one left after Alt-E switches to 25 rows.
  make_test_box(30, 10, 40, 40, 0);  // made while 43 rows were shown
  s.more("<Alt-E>");
  ASSERT_EQ(TheDisplay.video.rows, 25);
  TheDisplay.heap.top = kHeapLimit;  // as if many more boxes had been made
  const int heap = TheDisplay.heap.top;
  move_cursor(5, 5);
  s.more("x<Space>");
  EXPECT_EQ(TheDisplay.lay.layer_count, 1);
  // The box covers 11 rows by 31 columns, so deleting it frees 341 cells and no more.
  EXPECT_EQ(TheDisplay.heap.top, heap - 11 * 31);
  EXPECT_EQ(s.ch(5, 5), 'x');
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_EQ(s.cursor_col(), 6);
}
