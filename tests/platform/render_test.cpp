// The terminal renderer, checked by feeding its frames to a terminal in
// memory and reading back every cell.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/pc.h"
#include "platform/terminal.h"
#include "platform/vt_screen.h"
#include "harness.h"

#ifdef HAVE_VTERM
namespace {

// PC colour order (blue 1, green 2, cyan 3, red 4, magenta 5, brown 6) to
// ANSI colour numbers.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Look {
  uint32_t glyph;
  int fg, bg;  // ANSI colour index, -1 for the terminal's default
  bool bold = false, underline = false, blink = false, reverse = false;
  bool operator==(const Look&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Look& l) {
  return os << "U+" << std::hex << l.glyph << std::dec << " fg " << l.fg << " bg " << l.bg << (l.bold ? " bold" : "")
            << (l.underline ? " underline" : "") << (l.blink ? " blink" : "") << (l.reverse ? " reverse" : "");
}

int colour_index(const VTermColor& c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;
}

Look look_at(const VtScreen& vt, int r, int c) {
  VTermScreenCell cell = vt.cell(r, c);
  return {vt.glyph(r, c), colour_index(cell.fg, true), colour_index(cell.bg, false), bool(cell.attrs.bold),
          cell.attrs.underline != 0, bool(cell.attrs.blink), bool(cell.attrs.reverse)};
}

Look colour_look(uint8_t ch, uint8_t attr) {
  Look l{cp437::code_point(ch), kAnsi[attr & 7] + ((attr & 8) ? 8 : 0), kAnsi[(attr >> 4) & 7]};
  l.blink = attr & 0x80;
  return l;
}

const Look kBlank{' ', -1, -1};

void put(pc::Machine& m, int r, int c, uint8_t ch, uint8_t attr) {
  uint8_t* p = (m.mode == 7 ? m.mono_mem : m.colour_mem) + (r * pc::kCols + c) * 2;
  p[0] = ch;
  p[1] = attr;
}

// Every terminal cell against the colour screen seen through the view
// (cells past the emulated screen blank).
void expect_shows(const VtScreen& vt, const pc::Machine& m, int top, int left) {
  int mismatches = 0;
  for (int r = 0; r < vt.rows(); r++) {
    for (int c = 0; c < vt.cols(); c++) {
      int er = r + top, ec = c + left;
      Look want = kBlank;
      if (er < m.rows && ec < pc::kCols) {
        const uint8_t* p = m.colour_mem + (er * pc::kCols + ec) * 2;
        want = colour_look(p[0], p[1]);
      }
      Look got = look_at(vt, r, c);
      if (got != want && ++mismatches <= 5) ADD_FAILURE() << "terminal " << r << "," << c << ": " << got << ", want " << want;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The frame may hold only CUP, SGR 0/1/4/5/7/30-37/90-97/40-47 and ?25h/l.
void expect_plain_sequences(const std::string& out) {
  for (size_t i = 0; i < out.size(); i++) {
    if (out[i] != 0x1B) {
      EXPECT_GE(uint8_t(out[i]), 0x20) << "control byte at " << i;
      continue;
    }
    ASSERT_LT(i + 1, out.size());
    ASSERT_EQ(out[i + 1], '[') << "at " << i;
    size_t end = out.find_first_of("Hmhl", i + 2);
    ASSERT_NE(end, std::string::npos);
    std::string params = out.substr(i + 2, end - i - 2);
    char final = out[end];
    if (final == 'h' || final == 'l') {
      EXPECT_EQ(params, "?25");
    } else if (final == 'm') {
      size_t start = 0;
      while (start <= params.size()) {
        size_t semi = params.find(';', start);
        int n = std::stoi(params.substr(start, semi - start));
        bool ok = n == 0 || n == 1 || n == 4 || n == 5 || n == 7 || (n >= 30 && n <= 37) || (n >= 90 && n <= 97) ||
                  (n >= 40 && n <= 47);
        EXPECT_TRUE(ok) << "SGR " << n;
        if (semi == std::string::npos) break;
        start = semi + 1;
      }
    } else {
      EXPECT_EQ(params.find_first_not_of("0123456789;"), std::string::npos) << params;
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

}  // namespace
#endif

namespace {
// Shows every key wait on a terminal one row short and notes where the view is.
struct ShortTerminal : headless::Headless {
  term::Renderer renderer{24, 80};
  std::vector<int> view_tops;
  uint16_t wait_key() override {
    renderer.frame(pc::machine());
    view_tops.push_back(renderer.view_top());
    return Headless::wait_key();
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
