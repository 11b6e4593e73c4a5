// The terminal renderer, checked by feeding its frames to a terminal in
// memory and reading back every cell.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>

#include <ostream>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/off_cpu.h"
#include "platform/pc.h"
#include "platform/terminal.h"
#include "platform/vt_screen.h"
#include "harness.h"

namespace {
using namespace vt;

void put(pc::Machine& m, int r, int c, uint8_t ch, uint8_t attr) {
  uint8_t* p = (m.mode == 7 ? m.mono_mem : m.colour_mem) + (r * pc::kCols + c) * 2;
  p[0] = ch;
  p[1] = attr;
}

// Every terminal cell against the screen, the mismatches reported.
int mismatches(const VtScreen& vt, const pc::Machine& m, int top, int left, int skip_row = -1, bool report = false) {
  std::vector<std::string> found;
  const int count = vt::mismatches(vt, m, top, left, skip_row, report ? &found : nullptr);
  for (const std::string& f : found) ADD_FAILURE() << f;
  return count;
}
int expect_shows(const VtScreen& vt, const pc::Machine& m, int top, int left, int skip_row = -1) {
  int count = mismatches(vt, m, top, left, skip_row, true);
  EXPECT_EQ(count, 0);
  return count;
}

// The frame may hold only cursor moves (CUP, CUU/CUD/CUF/CUB, CHA, CR, LF,
// BS, the saved cursor DECSC/DECRC), erases (EL, ECH, ED 2), SGR 0/1/4/5/7,
// their resets 22/24/25/27, colours 30-37/39/40-47/49/90-97, and ?25h/l.
void expect_plain_sequences(const std::string& out) {
  for (size_t i = 0; i < out.size(); i++) {
    if (out[i] != 0x1B) {
      if (out[i] != '\r' && out[i] != '\n' && out[i] != '\b') {
        EXPECT_GE(uint8_t(out[i]), 0x20) << "control byte at " << i;
      }
      continue;
    }
    ASSERT_LT(i + 1, out.size());
    if (out[i + 1] == '7' || out[i + 1] == '8') {
      i++;
      continue;
    }
    ASSERT_EQ(out[i + 1], '[') << "at " << i;
    size_t end = out.find_first_not_of("0123456789;?", i + 2);
    ASSERT_NE(end, std::string::npos);
    std::string params = out.substr(i + 2, end - i - 2);
    char final = out[end];
    ASSERT_NE(std::string("HmhlABCDGKXJ").find(final), std::string::npos) << "final " << final;
    if (final == 'h' || final == 'l') {
      EXPECT_EQ(params, "?25");
    } else if (final == 'm') {
      size_t start = 0;
      while (start <= params.size()) {
        size_t semi = params.find(';', start);
        std::string p = params.substr(start, semi - start);
        int n = p.empty() ? 0 : std::stoi(p);
        bool ok = n == 0 || n == 1 || n == 4 || n == 5 || n == 7 || n == 22 || n == 24 || n == 25 || n == 27 ||
                  (n >= 30 && n <= 37) || n == 39 || (n >= 90 && n <= 97) || (n >= 40 && n <= 47) || n == 49;
        EXPECT_TRUE(ok) << "SGR " << n;
        if (semi == std::string::npos) break;
        start = semi + 1;
      }
    } else if (final == 'J') {
      EXPECT_EQ(params, "2");
    } else if (final == 'K') {
      EXPECT_EQ(params, "");
    } else {
      EXPECT_EQ(params.find_first_not_of(final == 'H' ? "0123456789;" : "0123456789"), std::string::npos) << params;
    }
    i = end;
  }
}

// A terminal that erases to its default colours (GNU screen) would show
// every erase made with a background colour set wrongly.
void expect_erases_only_in_default_colours(const std::string& out) {
  bool coloured = false;  // a background colour is set
  for (size_t i = 0; i + 1 < out.size(); i++) {
    if (out[i] != 0x1B || out[i + 1] != '[') continue;
    size_t end = out.find_first_not_of("0123456789;?", i + 2);
    if (end == std::string::npos) return;
    std::string params = out.substr(i + 2, end - i - 2);
    if (out[end] == 'm') {
      size_t start = 0;
      for (;;) {
        size_t semi = params.find(';', start);
        std::string p = params.substr(start, semi - start);
        int n = p.empty() ? 0 : std::stoi(p);
        if (n == 0 || n == 49) coloured = false;
        if (n >= 40 && n <= 47) coloured = true;
        if (semi == std::string::npos) break;
        start = semi + 1;
      }
    } else if (out[end] == 'K' || out[end] == 'X' || out[end] == 'J') {
      EXPECT_FALSE(coloured) << "erase in colour at " << i;
    }
    i = end;
  }
}

struct RendererTest : ::testing::Test {
  void SetUp() override { pc::power_on(pc::Adapter::VGA); }
  pc::Machine& m = pc::machine();

  // Every character and every attribute, in different pairings.
  void fill_all() {
    for (int i = 0; i < m.rows * pc::kCols; i++) put(m, i / pc::kCols, i % pc::kCols, uint8_t(i * 7), uint8_t(i));
  }
};

TEST_F(RendererTest, FullFrameShowsEveryCharacterAndColour) {
  fill_all();
  m.cursor_row = 12;
  m.cursor_col = 34;
  term::Renderer r(25, 80);
  VtScreen vt(25, 80);
  std::string out = r.frame(m);
  expect_plain_sequences(out);
  vt.feed(out);
  expect_shows(vt, m, 0, 0);
  EXPECT_EQ(vt.cursor().row, 12);
  EXPECT_EQ(vt.cursor().col, 34);
  EXPECT_TRUE(vt.cursor_visible);
}

TEST_F(RendererTest, OnlyChangesAreSent) {
  fill_all();
  term::Renderer r(25, 80);
  VtScreen vt(25, 80);
  vt.feed(r.frame(m));

  EXPECT_EQ(r.frame(m), "") << "nothing changed";

  put(m, 7, 40, 0xC9, 0x9E);  // ╔ blinking yellow on blue
  std::string out = r.frame(m);
  EXPECT_LT(out.size(), 40u) << out;
  vt.feed(out);
  expect_shows(vt, m, 0, 0);

  m.cursor_row = 20;
  m.cursor_col = 5;
  out = r.frame(m);
  EXPECT_EQ(out, "\x1b[21;6H");
  vt.feed(out);
  EXPECT_EQ(vt.cursor().row, 20);
  EXPECT_EQ(vt.cursor().col, 5);

  // A line of text is one run: one cursor move, one colour.
  for (int c = 10; c < 30; c++) put(m, 3, c, 'x', 0x1F);
  out = r.frame(m);
  EXPECT_LT(out.size(), 60u) << out;
  vt.feed(out);
  expect_shows(vt, m, 0, 0);
}

TEST_F(RendererTest, MonochromeAttributes) {
  m.mode = 7;  // B000 is shown now
  struct Case {
    uint8_t attr;
    bool visible, bold, underline, blink, reverse;
  };
  const Case cases[] = {
      {0x07, true, false, false, false, false}, {0x0F, true, true, false, false, false},
      {0x01, true, false, true, false, false},  {0x09, true, true, true, false, false},
      {0x70, true, false, false, false, true},  {0xF0, true, false, false, true, true},
      {0x87, true, false, false, true, false},  {0x00, false, false, false, false, false},
      {0x08, false, false, false, false, false}, {0x80, false, false, false, false, false},
      {0x88, false, false, false, false, false}, {0x11, true, false, false, false, false},
  };
  int col = 0;
  for (const Case& c : cases) put(m, 2, col++, 'M', c.attr);
  put(pc::machine(), 2, 79, 'C', 0x07);
  m.colour_mem[(2 * 80 + 79) * 2] = 'X';  // the colour page is not what is shown
  term::Renderer r(25, 80);
  VtScreen vt(25, 80);
  std::string out = r.frame(m);
  expect_plain_sequences(out);
  vt.feed(out);
  col = 0;
  for (const Case& c : cases) {
    Look want{c.visible ? uint32_t('M') : uint32_t(' '), -1, -1, c.bold, c.underline, c.blink, c.reverse};
    EXPECT_EQ(look_at(vt, 2, col), want) << "attribute " << std::hex << int(c.attr);
    col++;
  }
  EXPECT_EQ(vt.glyph(2, 79), uint32_t('C'));
}

TEST_F(RendererTest, CursorShape) {
  struct Case {
    uint16_t shape;
    int row;
    bool shown;
  };
  const Case cases[] = {
      {0x0607, 5, true},  {0x0B0C, 5, true},  {0x000F, 5, true},  {0x2000, 5, false},
      {0x2607, 5, false}, {0x0F00, 5, false}, {0x0706, 5, false}, {0x0607, 25, false},  // below the 25 rows
  };
  term::Renderer r(25, 80);
  VtScreen vt(25, 80);
  for (const Case& c : cases) {
    m.cursor_shape = c.shape;
    m.cursor_row = c.row;
    vt.feed(r.frame(m));
    EXPECT_EQ(vt.cursor_visible, c.shown) << std::hex << c.shape << " row " << c.row;
    if (c.shown) {
      EXPECT_EQ(vt.cursor().row, c.row);
    }
  }
}

TEST_F(RendererTest, SmallTerminalShowsThePartWithTheCursor) {
  fill_all();
  term::Renderer r(24, 80);
  VtScreen vt(24, 80);
  struct Step {
    int row, col;
    int top, left;
  };
  // The view follows the cursor and otherwise stays where it is.
  const Step steps[] = {{0, 0, 0, 0}, {23, 0, 0, 0}, {24, 0, 1, 0}, {10, 3, 1, 0}, {1, 79, 1, 0}, {0, 0, 0, 0}};
  for (const Step& s : steps) {
    m.cursor_row = s.row;
    m.cursor_col = s.col;
    vt.feed(r.frame(m));
    EXPECT_EQ(r.view_top(), s.top) << "cursor row " << s.row;
    expect_shows(vt, m, s.top, s.left);
    EXPECT_EQ(vt.cursor().row, s.row - s.top);
    EXPECT_EQ(vt.cursor().col, s.col - s.left);
  }

  term::Renderer narrow(24, 60);
  VtScreen vt2(24, 60);
  const Step sideways[] = {{24, 59, 1, 0}, {24, 79, 1, 20}, {3, 30, 1, 20}, {3, 10, 1, 10}};
  for (const Step& s : sideways) {
    m.cursor_row = s.row;
    m.cursor_col = s.col;
    vt2.feed(narrow.frame(m));
    EXPECT_EQ(narrow.view_top(), s.top);
    EXPECT_EQ(narrow.view_left(), s.left) << "cursor col " << s.col;
    expect_shows(vt2, m, s.top, s.left);
  }
}

TEST_F(RendererTest, NoticeCoversALineForAWhile) {
  fill_all();
  const std::string text = "SOLKAVER needs 80x25: enlarge the terminal";
  std::vector<uint8_t> before(m.colour_mem, m.colour_mem + pc::kVideoBytes);
  term::Renderer r(24, 80);
  VtScreen vt(24, 80);
  m.cursor_row = 5;
  r.set_notice(text);
  std::string out = r.frame(m);
  expect_plain_sequences(out);
  vt.feed(out);
  auto row_text = [&](int row) {
    std::string s;
    for (int c = 0; c < int(text.size()); c++) s += char(vt.glyph(row, c));
    return s;
  };
  EXPECT_EQ(row_text(23), text);
  EXPECT_TRUE(look_at(vt, 23, 0).reverse);
  EXPECT_EQ(vt.cursor().row, 5);

  // It keeps out of the cursor's way.
  m.cursor_row = 23;
  vt.feed(r.frame(m));
  EXPECT_EQ(row_text(0), text);
  EXPECT_EQ(look_at(vt, 23, 0), colour_look(m.colour_mem[23 * 160], m.colour_mem[23 * 160 + 1]));

  r.set_notice("");
  vt.feed(r.frame(m));
  expect_shows(vt, m, 0, 0);
  EXPECT_EQ(std::vector<uint8_t>(m.colour_mem, m.colour_mem + pc::kVideoBytes), before) << "the notice is not in video memory";
}

TEST_F(RendererTest, ResizeRepaintsEverything) {
  fill_all();
  term::Renderer r(25, 80);
  VtScreen vt(25, 80);
  vt.feed(r.frame(m));
  r.resize(30, 100);
  vt.resize(30, 100);
  vt.feed("\x1b[1;1H\x1b[41m" + std::string(3000, '#'));  // whatever the terminal kept or made of it
  std::string out = r.frame(m);
  expect_plain_sequences(out);
  vt.feed(out);
  expect_shows(vt, m, 0, 0);
}

TEST_F(RendererTest, FewerRowsBlankTheRest) {
  m.rows = 50;
  fill_all();
  term::Renderer r(50, 80);
  VtScreen vt(50, 80);
  vt.feed(r.frame(m));
  expect_shows(vt, m, 0, 0);
  m.rows = 25;
  vt.feed(r.frame(m));
  expect_shows(vt, m, 0, 0);
  EXPECT_EQ(look_at(vt, 40, 10), kBlank);
}

// Random screens, frame after frame: cells, runs of one colour, runs of
// blanks, the cursor, the row count and the screen page all change, on
// terminals of several sizes, with and without erase in colour and raw CR/LF.
TEST_F(RendererTest, RandomFramesShowTheScreenExactly) {
  struct Term {
    int rows, cols;
    bool mono, erase_colour, raw;
  };
  const Term terms[] = {{25, 80, false, true, true},  {25, 80, true, true, true},   {50, 80, false, true, true},
                        {24, 80, false, true, false}, {30, 100, false, false, true}, {25, 60, true, false, false}};
  uint32_t seed = 12345;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const uint8_t chars[] = {' ', ' ', 0, 0xFF, 'a', 'Z', 0xC4, 0xCD, 0xB3, 0xDB, 0x01, '#'};
  for (const Term& t : terms) {
    pc::power_on(t.mono ? pc::Adapter::Mono : pc::Adapter::VGA, t.rows >= 50 ? 50 : 25);
    term::Renderer r(t.rows, t.cols);
    r.set_erase_keeps_colour(t.erase_colour);
    r.set_raw_output(t.raw);
    VtScreen vt(t.rows, t.cols);
    size_t bytes = 0;
    for (int f = 0; f < 300; f++) {
      int changes = int(rnd(4));
      for (int k = 0; k < changes; k++) {
        int kind = int(rnd(5));
        int row = int(rnd(uint32_t(m.rows))), col = int(rnd(pc::kCols));
        uint8_t attr = uint8_t(rnd(256));
        if (rnd(3) == 0) attr = uint8_t(attr & 0x70 ? 0x70 : 0x07) | uint8_t(rnd(2) ? 0x88 : 0);
        if (kind == 0) {
          put(m, row, col, chars[rnd(sizeof chars)], attr);
        } else if (kind <= 2) {
          // A run, maybe of blanks, maybe to the row's end.
          int len = kind == 1 ? pc::kCols - col : int(rnd(30));
          uint8_t ch = chars[rnd(sizeof chars)];
          for (int c = col; c < std::min(pc::kCols, col + len); c++) put(m, row, c, rnd(8) ? ch : 'x', attr);
        } else if (kind == 3) {
          m.cursor_row = row;
          m.cursor_col = col;
          m.cursor_shape = rnd(5) ? 0x0607 : 0x2000;
        } else if (rnd(20) == 0) {
          // A screenful of one blank, or back to many cells.
          for (int i = 0; i < m.rows * pc::kCols; i++) put(m, i / pc::kCols, i % pc::kCols, ' ', attr);
        } else if (rnd(30) == 0 && !t.mono) {
          m.rows = m.rows == 25 ? 50 : 25;
        }
      }
      std::string out = r.frame(m);
      expect_plain_sequences(out);
      if (!t.erase_colour) expect_erases_only_in_default_colours(out);
      bytes += out.size();
      vt.feed(out);
      if (expect_shows(vt, m, r.view_top(), r.view_left()) != 0) {
        ADD_FAILURE() << "frame " << f << " on " << t.rows << "x" << t.cols << (t.mono ? " mono" : "");
        return;
      }
      bool shown = term::cursor_visible(m.cursor_shape) && m.cursor_row < m.rows;
      if (shown && m.cursor_row - r.view_top() < t.rows && m.cursor_col - r.view_left() < t.cols &&
          m.cursor_col >= r.view_left()) {
        ASSERT_EQ(vt.cursor().row, m.cursor_row - r.view_top()) << "frame " << f;
        ASSERT_EQ(vt.cursor().col, m.cursor_col - r.view_left()) << "frame " << f;
        ASSERT_TRUE(vt.cursor_visible);
      }
      if (f % 97 == 96) {
        r.invalidate();  // whatever the terminal made of it
        vt.feed("\x1b[1;1H\x1b[41;33;4m" + std::string(size_t(t.rows * t.cols / 2), '%') + "\x1b[0m");
      }
    }
    EXPECT_GT(bytes, 0u);
  }
}

// The bytes of typical changes: one attribute at a time changes by itself,
// the cursor moves the short way, blanks to the end of a row are erased.
TEST_F(RendererTest, ChangesTakeFewBytes) {
  for (int i = 0; i < 25 * 80; i++) put(m, i / 80, i % 80, ' ', 0x17);
  for (int c = 0; c < 40; c++) put(m, 5, c, 'a', 0x17);
  term::Renderer r(25, 80);
  VtScreen vt(25, 80);
  m.cursor_row = 5;
  m.cursor_col = 40;
  std::string first = r.frame(m);
  vt.feed(first);
  EXPECT_LT(first.size(), 80u) << "the blank screen is cleared at once";

  struct Step {
    const char* what;
    int row, col;
    uint8_t ch, attr;
    int cursor_row, cursor_col;
    const char* bytes;
  };
  const Step steps[] = {
      {"typed at the cursor", 5, 40, 'b', 0x17, 5, 41, "b"},
      {"text in its own background colour looks blank", 10, 10, 'x', 0x11, 5, 41, ""},
      {"foreground only", 5, 41, 'c', 0x1E, 5, 42, "\x1b[93mc"},
      {"background only", 5, 42, 'd', 0x4E, 5, 43, "\x1b[41md"},
      {"a blank keeps the pen's foreground", 5, 43, ' ', 0x7E, 5, 44, "\x1b[47m "},
      {"cursor two to the left", -1, 0, 0, 0, 5, 42, "\b\b"},
      {"cursor down a row", -1, 0, 0, 0, 6, 42, "\n"},
      {"cursor to the next row's start", -1, 0, 0, 0, 7, 0, "\r\n"},
      {"cursor across cells it can write again", -1, 0, 0, 0, 5, 3, "\x1b[6;4H"},
  };
  for (const Step& st : steps) {
    if (st.row >= 0) put(m, st.row, st.col, st.ch, st.attr);
    m.cursor_row = st.cursor_row;
    m.cursor_col = st.cursor_col;
    std::string out = r.frame(m);
    EXPECT_EQ(out, st.bytes) << st.what;
    vt.feed(out);
    expect_shows(vt, m, 0, 0);
  }

  // A row of text cleared to the end: one move, one erase.
  for (int c = 0; c < 80; c++) put(m, 5, c, ' ', 0x17);
  m.cursor_row = 5;
  m.cursor_col = 0;
  std::string out = r.frame(m);
  EXPECT_LE(out.size(), 12u) << out;
  vt.feed(out);
  expect_shows(vt, m, 0, 0);
}

// Typing with the status line at the top right: its column changes at every
// character, and the terminal's saved cursor there keeps each frame short.
TEST_F(RendererTest, TypingWithTheStatusLineTakesTheSavedCursor) {
  for (int i = 0; i < 25 * 80; i++) put(m, i / 80, i % 80, ' ', 0x0F);
  auto status = [&](int col) {
    const std::string text = " O 00 01," + std::string(1, char('0' + col / 10)) + char('0' + col % 10);
    for (int c = 0; c < 11; c++) put(m, 0, 69 + c, uint8_t(text[size_t(c)]), 0x70);
  };
  term::Renderer r(25, 80);
  VtScreen vt(25, 80);
  status(0);
  m.cursor_row = 1;
  m.cursor_col = 0;
  vt.feed(r.frame(m));
  for (int col = 0; col < 14; col++) {
    put(m, 1, col, uint8_t('a' + col), 0x0F);
    status(col + 1);
    m.cursor_col = col + 1;
    const std::string out = r.frame(m);
    vt.feed(out);
    expect_shows(vt, m, 0, 0);
    EXPECT_EQ(vt.cursor().col, col + 1);
    // The first frame saves the cursor; then a character, its column's
    // digit and the way back, in 19 bytes at most (21 when the tens change).
    if (col > 0) {
      EXPECT_LE(out.size(), col + 1 == 10 ? 21u : 19u) << col << ": " << out;
    }
  }
}

// A terminal that the program draws on at every key wait; every cell of every
// frame is checked against video memory.
struct CheckedTerminal : headless::Headless {
  term::Renderer renderer;
  VtScreen vt;
  int frames = 0, failures = 0;
  size_t bytes = 0;
  CheckedTerminal(int rows, int cols) : renderer(rows, cols), vt(rows, cols) {}
  Input wait_input() override {
    const pc::Machine& m = pc::machine();
    std::string out = renderer.frame(m);
    bytes += out.size();
    vt.feed(out);
    frames++;
    if (failures == 0) {
      if (expect_shows(vt, m, renderer.view_top(), renderer.view_left()) != 0) {
        failures++;
        ADD_FAILURE() << "at key " << next_key;
      }
      if (term::cursor_visible(m.cursor_shape) && m.cursor_row < m.rows &&
          m.cursor_row - renderer.view_top() < vt.rows()) {
        EXPECT_EQ(vt.cursor().row, m.cursor_row - renderer.view_top()) << "at key " << next_key;
        EXPECT_EQ(vt.cursor().col, m.cursor_col - renderer.view_left()) << "at key " << next_key;
      }
      EXPECT_EQ(vt.cursor_visible, term::cursor_visible(m.cursor_shape) && m.cursor_row < m.rows &&
                                       m.cursor_row - renderer.view_top() < vt.rows())
          << "at key " << next_key;
    }
    return Headless::wait_input();
  }
};

std::string times(int n, const std::string& keys) {
  std::string s;
  for (int i = 0; i < n; i++) s += keys;
  return s;
}

struct ScriptedSession {
  const char* what;
  pc::Adapter adapter;
  int rows, cols;
  std::string keys;
};

TEST(RendererSessions, EveryFrameOfLongSessionsShowsVideoMemory) {
  const std::string typing = "Hello, world<Enter>Second line<BS><BS>xy<Home><Ins>inserted <Ins><End>" +
                             times(6, "The quick brown fox jumps over the lazy dog. ") + "<Up><Up><Left>" +
                             "<F5>off<F5>on<Ctrl-Right><Ctrl-Left><Ctrl-End><Ctrl-Home><PgDn><PgUp>";
  const std::string boxes = "<Down><Down><Right><Right><Alt-B>S" + times(20, "<Right>") + times(6, "<Down>") +
                            "<Enter><Grey+>inside<Grey-><F3>" + times(10, "<Right>") + times(3, "<Down>") +
                            "<Enter><F4>" + times(5, "<Right>") + "<Down><Enter><Alt-B>D" + times(12, "<Left>") +
                            times(4, "<Up>") + "<Enter><Alt-C><Down><Left><Enter><F8>" + times(8, "<Left>") +
                            "<Enter><Alt-F3><Left><Up><Enter><Ctrl-U><Alt-D>";
  const std::string drawing = "<Ctrl-S>" + times(12, "<Right>") + times(5, "<Down>") + "<Ctrl-D>" +
                              times(12, "<Left>") + times(5, "<Up>") + "<Ctrl-B><Right><Right><Ctrl-Q>";
  const std::string menus = "<F10><Right><Right><Down><Down><Right><Left><Esc><Esc><F2><Down><Down><Esc>" +
                            std::string("<Alt-G><Down><Esc><F10><Left><Down><Esc><Esc>");
  const std::string help = "<F1><Esc><F10><F1>x<Esc><Esc>";
  const ScriptedSession sessions[] = {
      {"typing", pc::Adapter::VGA, 25, 80, typing},
      {"boxes", pc::Adapter::VGA, 25, 80, boxes + drawing},
      {"menus and help", pc::Adapter::VGA, 25, 80, typing + menus + help},
      {"50 rows", pc::Adapter::VGA, 50, 80, "<Alt-E>" + times(40, "<Down>") + typing + boxes + help + "<Alt-E>x"},
      {"43 rows", pc::Adapter::EGA, 43, 80, "<Alt-E>" + times(35, "<Down>") + boxes + menus + help + "<Alt-E>"},
      {"mono", pc::Adapter::Mono, 25, 80, typing + boxes + drawing + menus + help},
      {"small terminal", pc::Adapter::VGA, 24, 70, typing + boxes + menus + help},
  };
  for (const ScriptedSession& ss : sessions) {
    SCOPED_TRACE(ss.what);
    Session s(ss.adapter);
    CheckedTerminal t(ss.rows, ss.cols);
    pc::set_backend(&t);
    std::string error;
    ASSERT_TRUE(headless::parse_keys(ss.keys, t.keys, error)) << error;
    try {
      run_program();
    } catch (const headless::KeysExhausted&) {
    }
    EXPECT_EQ(t.next_key, t.keys.size());
    EXPECT_GT(t.frames, int(t.keys.size()) / 2);
  }
}

// The real start-up on a pseudo-terminal: the first screen comes at once
// (the delay calibration costs no real time) and is sent once, cleared in one
// go rather than cell by cell.
TEST(TerminalStartUp, FirstScreenIsSentOnceAndAtOnce) {
  Session expected;
  expected.run("");  // the same start-up on the headless backend
  std::vector<uint8_t> want(pc::machine().colour_mem, pc::machine().colour_mem + pc::kVideoBytes);

  TempDir dir;
  std::filesystem::copy_file(SOLKAVER_HELP_FILE, dir.path / "solkaver.hlp");
  int master, slave;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("NO_COLOR");
    pc::power_on(term::adapter_for_terminal(slave), 25);
    static term::TerminalBackend b(slave, slave);
    pc::set_backend(&b);
    dos::set_working_dir(dir.str());
    b.start();
    reset_state();
    // As the program's main does: the SIGTERM below ends it through the unwinding.
    try {
      run_program();
    } catch (const pc::EndedBySignal& e) {
      b.end_by_signal(e.signal);
    }
    _exit(1);
  }
  // The time the program gave up before its screen was complete: its own
  // sleeps, not the host's load. It waits for keys from its last byte on,
  // until this test, queued for a CPU itself, has read that byte.
  OffCpu program(pid), reader;
  pc::Machine shown = pc::machine();
  std::copy(want.begin(), want.end(), shown.colour_mem);
  shown.mode = 3;
  shown.rows = 25;
  VtScreen vt(25, 80);
  std::string out;
  long gave_up_ms = -1;
  char buf[4096];
  pollfd pf{master, POLLIN, 0};
  // Until the screen is complete (30 s at most), then until quiet.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    bool complete = gave_up_ms >= 0;
    if (!complete && std::chrono::steady_clock::now() > until) break;
    if (poll(&pf, 1, complete ? 300 : 100) <= 0) {
      if (complete) break;
      continue;
    }
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, size_t(n));
    vt.feed(std::string(buf, size_t(n)));
    if (!complete && mismatches(vt, shown, 0, 0) == 0) gave_up_ms = std::max(0L, program.ms() - reader.queued_ms());
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(slave);
  close(master);

  ASSERT_GE(gave_up_ms, 0) << "no whole first screen in 30 s";
  EXPECT_LT(gave_up_ms, 100) << "the calibration is about 250 ms of machine time";
  EXPECT_LT(out.size(), 300u) << "first screen in " << out.size() << " bytes";
  size_t clears = 0;
  for (size_t at = out.find("\x1b[2J"); at != std::string::npos; at = out.find("\x1b[2J", at + 1)) clears++;
  EXPECT_EQ(clears, 1u);
  expect_shows(vt, shown, 0, 0);
}

}  // namespace

namespace {
// Shows every key wait on a terminal one row short and notes where the view is.
struct ShortTerminal : headless::Headless {
  term::Renderer renderer{24, 80};
  std::vector<int> view_tops;
  Input wait_input() override {
    renderer.frame(pc::machine());
    view_tops.push_back(renderer.view_top());
    return Headless::wait_input();
  }
};
}  // namespace

// One row short, the view shows the whole of an open pop-up, at the top or
// the bottom of the screen, wherever the cursor was.
TEST(RendererView, SmallTerminalKeepsAnOpenPopUpInView) {
  Session s;
  ShortTerminal t;
  pc::set_backend(&t);
  std::string keys, error;
  for (int i = 0; i < 24; i++) keys += "<Down>";
  ASSERT_TRUE(headless::parse_keys(keys + "<F10><Esc><Up><PgUp><Alt-C><Esc><Alt-B><Esc>", t.keys, error));
  try {
    run_program();
  } catch (const headless::KeysExhausted&) {
  }
  ASSERT_EQ(t.view_tops.size(), 33u);
  EXPECT_EQ(t.view_tops[24], 1);  // the cursor on row 24
  EXPECT_EQ(t.view_tops[25], 0);  // the DRAW MENU from row 0
  EXPECT_EQ(t.view_tops[26], 1);  // closed again: back to the cursor
  EXPECT_EQ(t.view_tops[27], 1);  // the view stays while it holds the cursor
  EXPECT_EQ(t.view_tops[28], 0);
  EXPECT_EQ(t.view_tops[29], 1);  // the colour picker down to row 24
  EXPECT_EQ(t.view_tops[30], 0);  // and back with the cursor when it closes
  EXPECT_EQ(t.view_tops[31], 1);  // the box-type picker, its cursor hidden on row 24
  EXPECT_EQ(t.view_tops[32], 0);
}
