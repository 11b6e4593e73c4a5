// The one-line editor, the yes/no question and the value stack.
#include <cstring>

#include "core/box_fixture.h"
#include "display/keys.h"
#include "harness.h"

namespace {
uint16_t code_of(const std::string& notation) {
  std::vector<Input> k;
  std::string error;
  EXPECT_TRUE(headless::parse_keys(notation, k, error)) << error;
  return k.empty() ? 0 : k.back().key;
}

std::string text(const Session& s, int r, int c, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += char(s.ch(r, c + i));
  return out;
}

const uint16_t kEnterEsc[] = {key::Enter, key::Esc, 0};
const uint16_t kForm[] = {key::CtrlEnd, key::CtrlW, key::Esc, key::Down, key::Up, key::Enter, 0};

// A text edited at row 10, column 5 of a fresh program (Enter and Esc end
// it): what it holds and shows then, and the key that ended it.
struct Edited {
  std::string text, shown;
  uint16_t key = 0;
};

Edited edit(const char* before, char mode, const char* set, char insert, const char* keys, bool offered = false) {
  Session s;
  s.start();
  TheDisplay.modes.insert_mode = uint8_t(insert);
  char buf[16];
  std::strcpy(buf, before);
  s.keys(keys);
  Edited e;
  EXPECT_NO_THROW(e.key = edit_line(10, 5, buf, kEnterEsc, mode, set, offered));
  e.text = buf;
  e.shown = text(s, 10, 5, int(e.text.size()));
  return e;
}
}  // namespace

TEST(EditLine, Cases) {
  struct Case {
    const char* before;
    char mode;
    const char* set;
    char insert;
    const char* keys;
    const char* after;
    const char* ended_by;
  };
  const Case cases[] = {
      {"AB ", '&', nullptr, 'O', "X<Enter>", "XB ", "<Enter>"},
      {"AB ", '&', nullptr, 'O', "<End>Z", "ABZ", "Z"},  // typing at the last position ends
      {"AB ", '&', nullptr, 'I', "X<Enter>", "XAB", "<Enter>"},  // the trailing blank is lost
      {"ONE TWO  ", '&', nullptr, 'O', "<Ctrl-T><Enter>", "TWO      ", "<Enter>"},
      {"AB ", '&', nullptr, 'O', "<BS>", "AB ", "<BS>"},
      {"AB ", '&', nullptr, 'O', "<Left>", "AB ", "<Left>"},
      {"AB ", '&', nullptr, 'O', "<End><Right>", "AB ", "<Right>"},
      {"ABC", '&', nullptr, 'O', "<End><Home>X<Enter>", "XBC", "<Enter>"},
      {"ABCD", '&', nullptr, 'O', "<Right><Ctrl-Y><Enter>", "A   ", "<Enter>"},
      {"ABCD", '&', nullptr, 'O', "<Right><Del><Enter>", "ACD ", "<Enter>"},
      {"ABCD", '&', nullptr, 'O', "<Right><Ctrl-G><Ctrl-G><Enter>", "AD  ", "<Enter>"},
      {"ABCD", '&', nullptr, 'O', "<Right><Right><BS><Enter>", "ACD ", "<Enter>"},
      {"ABCD", '&', nullptr, 'O', "<Right><Right><Ins>x<Enter>", "ABxC", "<Enter>"},  // Ins flips the mode
      {"AB ", '&', nullptr, 'O', "<F5><PgDn><Up><Enter>", "AB ", "<Enter>"},
      {"   ", '9', nullptr, 'O', "a1b 2", "1 2", "2"},
      {"   ", '9', "abc", 'O', "a1<Enter>", "1  ", "<Enter>"},  // the caller's set is not used
      {"   ", '!', nullptr, 'O', "a<Enter>", "A  ", "<Enter>"},
      {"   ", 'b', nullptr, 'O', "a<Enter>", "A  ", "<Enter>"},
      {"   ", '&', nullptr, 'O', "a<Enter>", "a  ", "<Enter>"},
      {"   ", '&', nullptr, 'O', ",;#$%&<Esc>", "   ", "<Esc>"},  // not in the default set
      {"F", 'b', "FM", 'O', "xm", "M", "m"},
      {"N", 'Y', nullptr, 'O', "xay", "Y", "y"},
      {"N", 'Y', nullptr, 'O', "<Right>", "N", "<Right>"},
      {"ABC", '!', nullptr, 'O', "<Right>\\<Esc>", "A\\C", "<Esc>"},
      {"", '&', nullptr, 'O', "x", "", "x"},  // a field without width ends at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " " + c.mode + " " + c.keys);
    const Edited e = edit(c.before, c.mode, c.set, c.insert, c.keys);
    EXPECT_EQ(e.text, c.after);
    EXPECT_EQ(e.key, code_of(c.ended_by));
    EXPECT_EQ(e.shown, c.after);
  }
}

TEST(EditLine, AnOfferedTextIsReplacedByTheFirstCharacterTyped) {
  struct Case {
    const char* before;
    char mode, insert;
    const char* keys;
    const char* after;
  };
  const Case cases[] = {
      {" 30", '9', 'O', "25<Enter>", "25 "},
      {"112", '9', 'O', "30<Enter>", "30 "},
      {"112", '9', 'I', "30<Enter>", "30 "},        // in insert mode too
      {"112", '9', 'O', "<Ins><Ins>3<Enter>", "3  "},  // Ins is no editing
      {"112", '9', 'O', "x3<Enter>", "3  "},        // nor a character the entry refuses
      {"112", '9', 'O', "<Right>3<Enter>", "132"},  // a cursor key first keeps it
      {"112", '9', 'O', "<End>3", "113"},
      {"112", '9', 'O', "<Del>3<Enter>", "32 "},    // so does an editing key
      {"*.INF ", '!', 'O', "cust<Enter>", "CUST  "},
      {"*.INF ", '!', 'O', "<Ctrl-Y>cust<Enter>", "CUST  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " " + c.keys);
    const Edited e = edit(c.before, c.mode, nullptr, c.insert, c.keys, true);
    EXPECT_EQ(e.text, c.after);
    EXPECT_EQ(e.shown, c.after);
  }
}

// An entry that keeps its cursor, 8 characters shown in 4 cells: it
// scrolls, and what does not fit beeps instead of ending the editing.
TEST(EditLine, AnEntryThatKeepsItsCursorScrollsAndBeepsWhenFull) {
  struct Case {
    const char* before;
    char insert;
    const char* keys;
    const char* after;
    const char* shown;  // the 4 cells and the one after them
    int cursor, beeps;
  };
  const Case cases[] = {
      {"        ", 'O', "ABCDEFGHI", "ABCDEFGH", "FGH  ", 3, 1},  // the cursor past the end
      {"        ", 'O', "ABCDEFGHI<Home>", "ABCDEFGH", "ABCD ", 0, 1},
      {"ABC     ", 'O', "<End>", "ABC     ", "ABC  ", 3, 0},           // End: past the text
      {"ABCDEFGH", 'O', "<End><BS>", "ABCDEFG ", "FG   ", 2, 0},
      {"ABCDEFG ", 'I', "<Home>XY", "XABCDEFG", "XABC ", 1, 1},       // insert: nothing is pushed out
      {"ABCDEFGH", 'O', "<End><Right>", "ABCDEFGH", "FGH  ", 3, 0},   // Right past the end leaves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " " + c.keys);
    Session s;
    s.start();
    TheDisplay.modes.insert_mode = uint8_t(c.insert);
    char buf[16];
    std::strcpy(buf, c.before);
    s.keys(c.keys);
    LineView view;
    view.shown = 4;
    view.keep = true;
    uint16_t k = 0;
    try {
      k = edit_line(10, 5, buf, kEnterEsc, '&', nullptr, false, view);
    } catch (const headless::KeysExhausted&) {
    }
    EXPECT_STREQ(buf, c.after);
    EXPECT_EQ(text(s, 10, 5, 5), c.shown);
    EXPECT_EQ(s.attr(10, 8), 0x70);
    EXPECT_EQ(s.attr(10, 9), 0x0F);
    EXPECT_EQ(s.beeps(), c.beeps);
    if (std::string(c.keys).find("<Right>") != std::string::npos) EXPECT_EQ(k, key::Right);
    else EXPECT_EQ(s.cursor_col(), 5 + c.cursor);
  }
}

TEST(EditLine, PositionAndHighlight) {
  Session s;
  s.start();
  char buf[] = "AB ";
  s.keys("X");
  EXPECT_THROW(edit_line(10, 5, buf, kForm, '&', nullptr), headless::KeysExhausted);
  EXPECT_STREQ(buf, "XB ");
  EXPECT_EQ(s.cursor_row(), 10);
  EXPECT_EQ(s.cursor_col(), 6);  // position 1
  EXPECT_FALSE(s.cursor_hidden());
  for (int c = 5; c < 8; c++) EXPECT_EQ(s.attr(10, c), 0x70);
  EXPECT_EQ(s.attr(10, 8), 0x0F);
  // The form's exit keys end editing with that key.
  s.keys("<Down>");
  EXPECT_EQ(edit_line(10, 5, buf, kForm, '&', nullptr), key::Down);
  EXPECT_EQ(TheDisplay.lay.layer_count, 1);  // the design is untouched
  EXPECT_EQ(layer_char(0, 10, 5), ' ');
}

TEST(AskYesNo, Answers) {
  struct Case {
    const char* keys;
    int result;
  };
  // N is preset, so Enter alone gives 0. Letters other than y and n are refused and the question
  // stays open: "xy" still gives 1. Left and BS leave the one-character field from position 0.
  const Case cases[] = {{"<Enter>", 0}, {"y", 1}, {"Y", 1}, {"n", 0}, {"<Esc>", 0},
                        {"<Left>", 0},  {"<BS>", 0}, {"xq<Enter>", 0}, {"xy", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s;
    s.run("<Down><Down>hello");
    s.keys(c.keys);
    // A value no answer can give, so an exception does not pass for "no".
    int r = -1;
    EXPECT_NO_THROW(r = ask_yes_no("Exit: are you sure?"));
    EXPECT_EQ(r, c.result);
  }
}

// A click on a Y or an N of the question's row answers it; a click on
// anything else, or with another button, does not.
TEST(AskYesNo, AClickOnYOrNAnswers) {
  const char* question = "Load: are you sure? (Y/N)";  // the answer stands at column 26
  const struct {
    const char* keys;
    int result;
  } cases[] = {{"<Click 0,21>", 1}, {"<Click 0,23>", 0}, {"<Click 0,26>", 0}, {"<Click 0,5>y", 1},
               {"<Click 1,21>n", 0}, {"<Click-3 0,21>n", 0}, {"<Press 0,21><Esc>", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s;
    s.run("hello");
    s.keys(c.keys);
    int r = -1;
    EXPECT_NO_THROW(r = ask_yes_no(question));
    EXPECT_EQ(r, c.result);
  }
}

TEST(AskYesNo, LeavesScreenFlagsLayerAndCursorAsTheyWere) {
  Session s;
  s.run("hello");
  make_test_box(0, 40, 4, 60);
  std::string keys = "<Down><Down>";
  for (int i = 0; i < 50; i++) keys += "<Right>";
  s.more(keys + "<Grey+>");
  ASSERT_EQ(TheDisplay.lay.current_layer, 1);
  std::string row0 = s.row(0), row1 = s.row(1);
  const int top = TheDisplay.heap.top, row = s.cursor_row(), col = s.cursor_col();
  s.keys("y");
  EXPECT_EQ(ask_yes_no("Zap: are you sure?"), 1);
  EXPECT_EQ(s.row(0), row0);
  EXPECT_EQ(s.row(1), row1);
  EXPECT_EQ(TheDisplay.heap.top, top);
  EXPECT_EQ(Ui.line.value_count, 0);
  EXPECT_EQ(TheDisplay.lay.current_layer, 1);
  EXPECT_EQ(TheDisplay.video.text_colour, 0x1E);
  EXPECT_EQ(s.cursor_row(), row);
  EXPECT_EQ(s.cursor_col(), col);
  EXPECT_FALSE(s.cursor_hidden());
  EXPECT_EQ(layer_char(0, 0, 0), 'h');
  EXPECT_EQ(layer_char(1, 1, 41), ' ');
}

TEST(AskYesNo, QuestionOnTheTopRows) {
  Session s;
  s.run("<Down>abc");
  EXPECT_THROW(ask_yes_no("Zap: are you sure?"), headless::KeysExhausted);
  EXPECT_EQ(text(s, 0, 0, 20), "Zap: are you sure? N");
  EXPECT_EQ(s.attr(0, 0), 0x0F);
  EXPECT_EQ(s.attr(0, 19), 0x70);
  EXPECT_EQ(text(s, 1, 0, 3), "   ");  // the second row is blanked
  EXPECT_EQ(s.cursor_row(), 0);
  EXPECT_EQ(s.cursor_col(), 19);
}

TEST(AskYesNo, WithoutRoomOnTheHeapTheQuestionIsStillAsked) {
  Session s;
  s.run("<Down>abc");
  TheDisplay.heap.top = kHeapCells - 100;  // rows 0 and 1 do not fit
  s.keys("<Space>y");
  EXPECT_EQ(ask_yes_no("Exit: are you sure?"), 1);
  EXPECT_EQ(TheDisplay.heap.top, kHeapCells - 100);
  EXPECT_EQ(text(s, 1, 0, 3), "abc");  // recomposed from the Layers
  EXPECT_EQ(text(s, 0, 0, 19), std::string(19, ' '));
  EXPECT_EQ(s.beeps(), 1);  // the heap message
}

TEST(ValueStack, LastInFirstOutAndSafeBeyondFifty) {
  Session s;
  push_value(7);
  push_value(-3);
  EXPECT_EQ(pop_value(), -3);
  EXPECT_EQ(pop_value(), 7);
  EXPECT_EQ(pop_value(), 0);  // empty
  EXPECT_EQ(Ui.line.value_count, 0);
  // Pushes 1 to 52. The last two are counted but not stored, so the first two pops give 0 and the
  // third gives 50.
  for (int i = 0; i < 52; i++) push_value(int16_t(i + 1));
  EXPECT_EQ(pop_value(), 0);  // not stored
  EXPECT_EQ(pop_value(), 0);
  EXPECT_EQ(pop_value(), 50);  // the rest still pair up
  for (int i = 49; i >= 1; i--) EXPECT_EQ(pop_value(), i);
  EXPECT_EQ(Ui.line.value_count, 0);
}
