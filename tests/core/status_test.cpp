// The status line at the right end of row 0.
#include "core/box_fixture.h"
#include "harness.h"

#include <fstream>
#include <iterator>

namespace {
std::string status_text(const Session& s) { return s.row(0).substr(s.row(0).size() - 11); }

// Status text as UTF-8 glyphs: for the line characters of the draw-mode sign.
std::string status_glyphs(const Session& s) {
  std::string row = s.row(0);
  // The first 69 glyphs are blanks or ASCII here; everything after is the status.
  size_t pos = 0;
  for (int i = 0; i < 69; i++) {
    unsigned char b = row[pos];
    pos += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  }
  return row.substr(pos);
}
}  // namespace

TEST(StatusLine, FirstLineShowsOvertypeLayerZeroAndTheOrigin) {
  Session s;
  s.run("");
  EXPECT_EQ(status_text(s), " O 00 00,00");
  for (int c = 69; c < 80; c++) EXPECT_EQ(s.attr(0, c), 0x70);
  EXPECT_EQ(layer_char(0, 0, 70), ' ');  // never in the design
}

TEST(StatusLine, Examples) {
  struct Case {
    const char* keys;
    const char* expected;
  };
  const char* to_5_12 =
      "<Down><Down><Down><Down><Down><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right>"
      "<Right>";
  const Case cases[] = {
      {"", " O 00 05,12"},
      {"<Alt-F><Ctrl-D><Ins>", "═I F  05,12"},
      {"<Ctrl-S>", "─O 00 05,12"},
      {"<Ctrl-B>", "BO 00 05,12"},
      {"<Ctrl-D><Ctrl-Q>", " O 00 05,12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s;
    s.run(std::string(to_5_12) + c.keys);
    EXPECT_EQ(status_glyphs(s), c.expected);
  }
}

TEST(StatusLine, ShowsTheCurrentLayerIndex) {
  Session s;
  s.run("");
  for (int i = 0; i < 12; i++) make_test_box(2, i * 6, 5, i * 6 + 4);
  // Into box 12 at columns 66..70, rows 2..5.
  std::string keys = "<Down><Down><Down>";
  for (int i = 0; i < 67; i++) keys += "<Right>";
  s.more(keys + "<Grey+>");
  ASSERT_EQ(Display.lay.current_layer, 12);
  EXPECT_EQ(status_text(s), " O*12 03,67");
}

TEST(StatusLine, NotDrawnWhileSwitchedOff) {
  Session s;
  s.run("<F5>abc");
  EXPECT_EQ(status_text(s), "           ");
  EXPECT_EQ(s.attr(0, 75), 0x0F);
}

TEST(StatusLine, MarksChangesNotSavedInAnInfoFileAndTheSaveSaysSo) {
  Session s;
  s.run("");
  EXPECT_EQ(status_text(s), " O 00 00,00");
  s.more("<Down>a");
  EXPECT_EQ(status_text(s), " O*00 01,01");
  // Every save names its file for a moment; only the Info file clears the mark.
  s.more("<F2>T<Ctrl-Y>CUST<Enter>");
  EXPECT_EQ(s.row(0).substr(0, 15), "Saved CUST.TXT ");
  EXPECT_EQ(status_text(s), " O*00 01,01");
  s.more("<F2>I<Ctrl-Y>CUST<Enter>");
  EXPECT_EQ(s.row(0).substr(0, 15), "Saved CUST.INF ");
  EXPECT_EQ(status_text(s), " O 00 01,01");
  // The note is gone at the next key, which acts as always; it was never
  // part of the design nor of the file.
  s.more("<Right>");
  EXPECT_EQ(s.row(0), std::string(69, ' ') + " O 00 01,02");
  EXPECT_EQ(layer_char(0, 0, 0), ' ');
  s.more("<F2>I<Enter>");
  EXPECT_EQ(s.row(0).substr(0, 15), "Saved CUST.INF ");
  std::ifstream saved(s.dir.path / "CUST.TXT", std::ios::binary);
  const std::string txt((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(txt.substr(0, 69), std::string(69, ' '));
  // Undone, the design differs from the file again.
  s.more("<Alt-BS>");
  EXPECT_EQ(status_text(s).substr(0, 3), " O*");
}

TEST(StatusLine, TheFirstScreenNamesTheKeysToKnowUntilTheFirstKey) {
  for (const char* first : {"<Right>", "<F2>T<Ctrl-Y>FIRST<Enter><Right>", "<F1><Esc>"}) {
    SCOPED_TRACE(first);
    Session s;
    s.hint = true;
    s.run("");
    EXPECT_EQ(s.row(0), "F1 Help  F10 Menus  Alt-T Try  Esc Exit" + std::string(30, ' ') + " O 00 00,00");
    EXPECT_EQ(layer_char(0, 0, 0), ' ');
    s.more(first);
    EXPECT_EQ(s.row(0).substr(0, 69), std::string(69, ' '));
    EXPECT_EQ(layer_char(0, 0, 0), ' ');
  }
  // Saved as the first key, the text file's top row holds none of it.
  Session s;
  s.hint = true;
  s.run("<F2>T<Ctrl-Y>FIRST<Enter>");
  std::ifstream saved(s.dir.path / "FIRST.TXT", std::ios::binary);
  const std::string txt((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(txt.substr(0, 69), std::string(69, ' '));
}
