// Screen images (flat and KPX), text, ANSI and FoxBASE memory files.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "boxes_shape/box_checks.h"
#include "files/files.h"
#include "files/screens.h"
#include "harness.h"
#include "files/recorder.h"

namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<uint8_t>;

struct ScreenFiles : ::testing::Test {
  std::unique_ptr<Session> session = std::make_unique<Session>();
  Recorder rec;
  Session& s() { return *session; }

  void SetUp() override {
    dos::reset_faults();
    pc::set_backend(&rec);
    start_at(s(), 12, 40);
  }
  void TearDown() override { dos::reset_faults(); }

  // A fresh program on a screen of `rows` rows.
  void restart(pc::Adapter adapter, int rows) {
    session.reset();
    session = std::make_unique<Session>(adapter, rows);
    rec = Recorder{};
    pc::set_backend(&rec);
    start_at(s(), 12, 40);
  }

  // Feeds keys to the running program until they are used up.
  void more(const std::string& notation) {
    rec.seen.clear();
    feed_main_loop(rec, notation);
  }

  fs::path path(const std::string& file) { return s().dir.path / file; }
  void put(const std::string& file, const Bytes& data) {
    std::ofstream(path(file), std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  }
  Bytes get(const std::string& file) {
    std::ifstream in(path(file), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  // The screen as shown: character and attribute of each Cell of the top `rows` rows.
  Bytes screen(int rows) {
    Bytes out;
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < 80; c++) {
        out.push_back(s().ch(r, c));
        out.push_back(s().attr(r, c));
      }
    return out;
  }

  // A design: text in two colours, a double box with text inside.
  void make_design() {
    more("<Home>Top line of the design");
    make_test_box(5, 10, 9, 40, 1, 0x1E);
    write_string_at(7, 12, "inside the box", 0x1E);
    absorb_rect(Rect{7, 12, 7, 25});
    // Counted as the design last loaded: the loads that follow ask nothing,
    // and the status line shows no mark of changes.
    note_info_loaded();
    more("");
  }

  // Paints every Cell of the screen: characters and attributes from `cell`,
  // taken into the background as if typed.
  template <typename F>
  void paint(F cell) {
    push_cursor();
    for (int r = 0; r < Display.video.rows; r++)
      for (int c = 0; c < 80; c++) {
        set_cursor_vars(r, c);
        write_cell(cell(r, c));
      }
    pop_cursor();
    absorb_rect(Rect{0, 0, Display.video.rows - 1, 79});
  }

  // Saves through the FILE WRITE Menu entry with the hot key `entry` as `name`.
  // Ends with a key that changes nothing, which takes the save's note away.
  void save_as(char entry, const std::string& name) {
    more(std::string("<F2>") + entry + "<Ctrl-Y>" + name + "<Enter><Ins><Ins>");
  }
  // Loads through the FILE LOAD Menu: "new name/wc", then the name typed.
  // The design is taken as saved first: these loads are not about the
  // question a load over changes not saved asks.
  void load_from(char entry, const std::string& name, const std::string& then = "") {
    note_info_loaded();
    more(std::string("<Alt-G>") + entry + "<Home><Enter><Ctrl-Y>" + name + "<Enter>" + then);
  }

  // The background's Cells, as bytes like the screen's.
  Bytes background(int rows) {
    Bytes out;
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < 80; c++) {
        out.push_back(layer_char(0, r, c));
        out.push_back(layer_attr(0, r, c));
      }
    return out;
  }
};

// Runs a shell command with the system's tools on the PATH (the sessions empty it).
int run(const std::string& command) { return std::system(("PATH=/usr/bin:/bin; " + command).c_str()); }

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const Bytes kKpxHeader = {0xFE, 0x01, 0x01, 0x19, 0x50, 0x19, 0x50, 0x01, 0x01, 0x01};
}  // namespace

// ---------------------------------------------------------------- images

TEST_F(ScreenFiles, ImagesHoldTheScreenAsShownAndLoadAsTheBackground) {
  make_design();
  const Bytes shown = screen(25);  // the status line included
  save_as('S', "design");
  save_as('K', "design");
  EXPECT_EQ(get("DESIGN.IMG"), shown);
  EXPECT_EQ(get("DESIGN.KPX"), concat(concat(kKpxHeader, shown), {0x00}));
  EXPECT_EQ(get("DESIGN.KPX").size(), 4011u);

  for (char entry : {'S', 'K'}) {
    more("<Alt-Z>Y");
    ASSERT_EQ(Display.lay.layer_count, 1);
    load_from(entry, entry == 'S' ? "DESIGN.IMG" : "DESIGN.KPX");
    // One background holds the picture; the box and its text are plain Cells.
    EXPECT_EQ(Display.lay.layer_count, 1) << entry;
    EXPECT_EQ(Fields.field_count, 0);
    EXPECT_EQ(background(25), shown) << entry;
    EXPECT_EQ(Display.heap.top, 25 * 80);
    EXPECT_EQ(screen_chars(s(), 7, 12, 14), "inside the box");
  }
  // The two saves share one list position, and so do the two loads.
  EXPECT_EQ(Files.prompt.image_load.selected, 0);
}

// The flat and the KPX load reopen their lists where either was left.
TEST_F(ScreenFiles, TheTwoImageLoadsShareTheirListPosition) {
  Bytes picture(4000);
  for (size_t i = 0; i < picture.size(); i++) picture[i] = uint8_t(i % 2 ? 0x1E : 'k');
  put("PIC.IMG", Bytes(4000, 0x07));
  put("PIC.KPX", concat(concat(kKpxHeader, picture), {0x00}));
  more("<F5><Alt-G>S<Down><Enter>");  // PIC.IMG, the list's second entry
  ASSERT_EQ(Files.prompt.image_load.selected, 1);
  note_info_loaded();
  more("<Alt-G>K<Enter>");  // the KPX list opens on its second entry too: PIC.KPX
  EXPECT_EQ(background(25), picture);
}

TEST_F(ScreenFiles, ShortAndLongImagesAndTheKpxMark) {
  make_design();
  Snapshot before = Snapshot::take();
  Bytes flat(4000);
  for (size_t i = 0; i < flat.size(); i++) flat[i] = uint8_t(i % 2 ? 0x2F : 'A' + (i / 2) % 26);
  put("FLAT.KPX", flat);
  // Not a KPX image: the message, and the design is exactly as it was.
  load_from('K', "FLAT", "<Space>");
  EXPECT_TRUE(rec.seen_on_row(0, "you saved this file with a non-KPX version...any key"));
  expect_same(before, Snapshot::take());
  put("EMPTY.KPX", {});
  load_from('K', "EMPTY", "<Space>");
  EXPECT_TRUE(rec.seen_on_row(0, "you saved this file with a non-KPX version...any key"));
  expect_same(before, Snapshot::take());

  // A short image fills what it holds; the rest is cleared in the background's colour.
  put("SHORT.IMG", Bytes(flat.begin(), flat.begin() + 161));
  load_from('S', "SHORT");
  EXPECT_EQ(s().row(0).substr(0, 27), "ABCDEFGHIJKLMNOPQRSTUVWXYZA");
  EXPECT_EQ(s().ch(1, 0), 'C');
  EXPECT_EQ(s().attr(1, 0), 0x0F);
  EXPECT_EQ(s().row(2), std::string(80, ' '));
  EXPECT_EQ(Display.lay.layer_count, 1);
  // A long one: what is past the screen is not read.
  Bytes long_image = flat;
  long_image.resize(6000, 'Z');
  put("LONG.IMG", long_image);
  load_from('S', "LONG");
  EXPECT_EQ(background(25), flat);
  // A KPX file with its mark loads from byte 10.
  put("MARKED.KPX", concat(kKpxHeader, flat));
  load_from('K', "MARKED");
  EXPECT_EQ(background(25), flat);
}

TEST_F(ScreenFiles, ImagesOnA43RowScreen) {
  make_design();
  const Bytes small = screen(25);
  restart(pc::Adapter::EGA, 43);
  ASSERT_EQ(Display.video.rows, 43);
  put("SMALL.IMG", small);
  Bytes rows43(43 * 160);
  for (size_t i = 0; i < rows43.size(); i++) rows43[i] = uint8_t(i % 2 ? 0x1E : '0' + (i / 160) % 10);
  more("<F5>");  // no status line over the picture
  paint([&](int r, int c) { return Cell(rows43[size_t(r * 160 + c * 2)] | 0x1E00); });
  save_as('S', "tall");
  save_as('K', "tall");
  EXPECT_EQ(get("TALL.IMG"), rows43);
  // The header keeps its 25 rows; the trailing byte follows the 43 rows.
  EXPECT_EQ(get("TALL.KPX"), concat(concat(kKpxHeader, rows43), {0x00}));

  // A 25-row image fills rows 0 to 24; the rest is blank in the background's colour.
  load_from('S', "SMALL");
  Bytes expected = small;
  for (int i = 25 * 80; i < 43 * 80; i++) expected.insert(expected.end(), {' ', 0x0F});
  EXPECT_EQ(background(43), expected);
  EXPECT_EQ(screen(43), expected);
  EXPECT_EQ(Display.heap.top, 43 * 80);
  // So does a 25-row KPX image: its trailing byte stays out of row 25.
  put("SMALL.KPX", concat(concat(kKpxHeader, small), {0x00}));
  load_from('K', "SMALL");
  EXPECT_EQ(background(43), expected);

  // Back on 25 rows the background keeps its 43: the image holds them all,
  // the rows past the screen as video memory holds them (blank since the switch).
  load_from('S', "TALL");
  more("<Alt-E>");
  ASSERT_EQ(Display.video.rows, 25);
  save_as('S', "back");
  Bytes back = screen(25);
  for (int i = 25 * 80; i < 43 * 80; i++) back.insert(back.end(), {' ', 0x07});
  EXPECT_EQ(get("BACK.IMG"), back);
}

// ------------------------------------------------------------------- text

TEST_F(ScreenFiles, TextHoldsTheCharactersOfEveryRowWithCrLf) {
  make_design();
  more("<F5>");
  save_as('T', "design");
  Bytes text = get("DESIGN.TXT");
  ASSERT_EQ(text.size(), 25u * 82);
  for (int r = 0; r < 25; r++) {
    for (int c = 0; c < 80; c++) EXPECT_EQ(text[size_t(r * 82 + c)], s().ch(r, c));
    EXPECT_EQ(text[size_t(r * 82 + 80)], 0x0D);
    EXPECT_EQ(text[size_t(r * 82 + 81)], 0x0A);
  }
  // iconv reads it as code page 437: the rows as shown, box lines included.
  if (run("command -v iconv >/dev/null") != 0) GTEST_SKIP() << "iconv is not installed";
  const fs::path utf8 = path("design.utf8");
  const std::string cmd = "iconv -f CP437 -t UTF-8 '" + path("DESIGN.TXT").string() + "' > '" + utf8.string() + "'";
  ASSERT_EQ(run(cmd), 0);
  std::ifstream in(utf8);
  std::string line;
  for (int r = 0; r < 25 && std::getline(in, line); r++) EXPECT_EQ(line, s().row(r) + "\r") << "row " << r;
}

TEST_F(ScreenFiles, TextLoadPlacesLinesByTheRules) {
  struct {
    const char* what;
    std::string file;
    std::vector<std::string> rows;  // the top rows that follow, trailing blanks left off
  } cases[] = {
      {"short lines, empty ones dropped", "AB\r\nCD\r\n\r\n\n\rEF\r\n", {"AB", "CD", "EF", ""}},
      {"a long line runs on", std::string(85, 'x') + "\r\nY", {std::string(80, 'x'), "xxxxx", "Y", ""}},
      {"a break right at the row's end adds no row", std::string(80, 'x') + "\r\nY", {std::string(80, 'x'), "Y", ""}},
      {"one character, then the next row", "A\r\nB", {"A", "B", ""}},
      {"0x1A ends the text", "AB\x1A\r\nCD", {"AB", ""}},
      {"breaks before the first line", "\r\n\r\nAB", {"AB", ""}},
      {"no end mark", "only", {"only", ""}},
  };
  more("<F5>");
  for (auto& c : cases) {
    put("IN.TXT", bytes(c.file));
    load_from('T', "IN");
    for (size_t r = 0; r < c.rows.size(); r++) {
      std::string row = s().row(int(r));
      row.erase(row.find_last_not_of(' ') + 1);
      EXPECT_EQ(row, c.rows[r]) << c.what << ", row " << r;
    }
    EXPECT_EQ(Display.lay.layer_count, 1) << c.what;
    EXPECT_EQ(s().attr(1, 1), 0x0F) << c.what;
  }
  // More rows than the screen: the first 25 are placed.
  std::string many;
  for (int i = 1; i <= 30; i++) many += "L" + std::to_string(i) + "\r\n";
  put("MANY.TXT", bytes(many));
  load_from('T', "MANY");
  EXPECT_EQ(s().row(24).substr(0, 3), "L25");
  // Past 2 × rows CR and LF bytes, they are characters.
  put("LF.TXT", bytes("A" + std::string(60, '\n') + "B"));
  load_from('T', "LF");
  for (int c = 0; c < 10; c++) EXPECT_EQ(s().ch(1, c), 0x0A) << c;
  EXPECT_EQ(s().ch(1, 10), 'B');
}

TEST_F(ScreenFiles, TextSavedAndLoadedGivesTheSameCharacters) {
  make_design();
  more("<F5>");
  const Bytes before = screen(25);
  save_as('T', "round");
  load_from('T', "ROUND");
  for (int i = 0; i < 2000; i++) {
    EXPECT_EQ(s().ch(i / 80, i % 80), before[size_t(2 * i)]) << i;
    EXPECT_EQ(s().attr(i / 80, i % 80), 0x0F) << i;
  }
  EXPECT_EQ(Display.lay.layer_count, 1);
}

// ------------------------------------------------------------------- ANSI

TEST_F(ScreenFiles, AnsiSequencesFollowTheAttributes) {
  const std::string start = "\x1b[f", reset = "\x1b[0m";
  struct {
    const char* what;
    std::vector<uint8_t> attrs;  // of the first Cells; the rest keep the last
    std::string expected;        // up to the first character past those Cells
  } cases[] = {
      {"0x07", {0x07}, start + reset + "\x1b[0;40;37mA"},
      {"0x1F", {0x1F}, start + reset + "\x1b[1;44;37mA"},
      {"blink added", {0x1F, 0x9F}, start + reset + "\x1b[1;44;37mA\x1b[5;44;37mB"},
      {"intensity kept", {0x1F, 0x4E}, start + reset + "\x1b[1;44;37mA\x1b[41;33mB"},
      {"attribute 0 first", {0x00, 0x02}, start + "A" + reset + "\x1b[0;40;32mB"},
      {"blink ends", {0x9F, 0x1F}, start + "\x1b[5;1;44;37mA" + reset + "\x1b[1;44;37mB"},
      // A 0 for the intensity ends blinking too: the blink follows it.
      {"blinking, not bright, first", {0x87}, start + "\x1b[0;5;40;37mA"},
      {"bright to blinking", {0x1F, 0x97}, start + reset + "\x1b[1;44;37mA\x1b[0;5;44;37mB"},
      {"blinking, bright to not", {0x9F, 0x97}, start + "\x1b[5;1;44;37mA\x1b[0;5;44;37mB"},
      {"red is 1, blue 4", {0x14}, start + reset + "\x1b[0;44;31mA"},
  };
  for (auto& c : cases) {
    paint([&](int r, int col) {
      size_t i = size_t(r * 80 + col);
      uint8_t a = c.attrs[std::min(i, c.attrs.size() - 1)];
      return Cell(('A' + i % 26) | (a << 8));
    });
    Bytes ans = ansi_bytes(25, 80);
    EXPECT_EQ(std::string(ans.begin(), ans.begin() + long(c.expected.size())), c.expected) << c.what;
    EXPECT_EQ(ans.size(), c.expected.size() + 2000 - c.attrs.size()) << c.what;
  }
  // The user's command writes the same bytes: one attribute, one reset, one colour sequence.
  more("<F5>");
  paint([](int r, int c) { return Cell(('a' + (r + c) % 26) | 0x1700); });
  save_as('A', "one");
  Bytes expected = bytes(start + reset + "\x1b[0;44;37m");
  for (int i = 0; i < 2000; i++) expected.push_back(uint8_t('a' + (i / 80 + i % 80) % 26));
  EXPECT_EQ(get("ONE.ANS"), expected);
}

// An ANSI file and a flat image of the same screen look alike to ansilove.
TEST_F(ScreenFiles, AnsilovePaintsTheAnsiFileAsTheImage) {
  if (run("command -v ansilove >/dev/null") != 0) GTEST_SKIP() << "ansilove is not installed";
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  const fs::path compare = fs::path(__FILE__).parent_path() / "png_rgb.py";
  // Control characters would steer the ANSI reader; blinking Cells are out.
  // A screen that starts in attribute 0 starts without a colour sequence, in
  // the console's own colours: shown only where that Cell is a blank.
  auto printable = [](int n) { return uint8_t(0x20 + n % (256 - 0x20 - 1)); };
  struct Design {
    const char* name;
    std::function<Cell(int, int)> cell;
  } designs[] = {
      {"every colour", [&](int r, int c) { return Cell(printable(r * 80 + c) | (((r * 80 + c) % 128) << 8)); }},
      {"runs of colours", [&](int r, int c) { return Cell(printable(r + c) | ((c / 10 + r * 3) % 127 + 1) << 8); }},
      {"one colour", [&](int r, int c) { return Cell(printable(r * 7 + c) | 0x0F00); }},
  };
  more("<F5>");  // no status line over the pictures
  for (auto& d : designs) {
    paint(d.cell);
    save_as('S', "look");
    save_as('A', "look");
    const std::string dir = s().dir.str();
    const std::string command = "cd '" + dir + "' && ansilove -q -c 80 LOOK.ANS -o ans.png >/dev/null 2>&1 && " +
                            "ansilove -q -t bin -c 80 LOOK.IMG -o img.png >/dev/null 2>&1 && /usr/bin/python3 '" +
                            compare.string() + "' ans.png img.png";
    EXPECT_EQ(run(command), 0) << d.name;
  }
}

// ------------------------------------------------------------ memory file

TEST_F(ScreenFiles, MemFileHoldsTheNamedScreenVariable) {
  make_design();
  more("<F5>");
  const Bytes shown = screen(25);
  save_as('F', "menu");
  Bytes mem = get("MENU.MEM");
  ASSERT_EQ(mem.size(), 4032u);
  EXPECT_EQ(Bytes(mem.begin(), mem.begin() + 32),
            concat(bytes(std::string("MENU\0\0\0\0\0\0\0S", 12)), Bytes(20, 0)));
  EXPECT_EQ(Bytes(mem.begin() + 32, mem.end()), shown);
  // The variable is the file's base name, at most 10 characters.
  fs::create_directory(path("sub"));
  save_as('F', "sub\\\\a_very_long_name");
  mem = get("sub/A_VERY_LONG_NAME.MEM");
  ASSERT_EQ(mem.size(), 4032u);
  EXPECT_EQ(std::string(mem.begin(), mem.begin() + 12), std::string("A_VERY_LON\0S", 12));

  // A name with nothing before its dot would give a nameless variable: the
  // save is refused and an old file of that name stays as it was.
  put(".MEM", bytes("old"));
  for (const char* name : {".MEM", "sub\\\\.MEM"}) {
    more(std::string("<F2>F<Ctrl-Y>") + name + "<Enter><Space>");
    EXPECT_TRUE(rec.seen_on_row(1, "No variable name before the dot, file not saved...press any key to continue"))
        << name;
  }
  EXPECT_EQ(get(".MEM"), bytes("old"));
  EXPECT_FALSE(fs::exists(path("sub/.MEM")));
  EXPECT_FALSE(fs::exists(path(".BAK")));

  more("<Alt-Z>Y");
  load_from('F', "MENU");
  EXPECT_EQ(background(25), shown);
  EXPECT_EQ(screen(25), shown);
  EXPECT_EQ(Display.lay.layer_count, 1);

  // On a 43-row screen: the top 25 rows are saved; a load leaves the rest blank.
  const Bytes saved = get("MENU.MEM");
  restart(pc::Adapter::EGA, 43);
  put("MENU.MEM", saved);
  load_from('F', "MENU");
  Bytes expected = shown;
  for (int i = 25 * 80; i < 43 * 80; i++) expected.insert(expected.end(), {' ', 0x0F});
  EXPECT_EQ(background(43), expected);
  more("<F5>");
  save_as('F', "tall");
  EXPECT_EQ(get("TALL.MEM"), concat(bytes(std::string("TALL\0\0\0\0\0\0\0S", 12)), concat(Bytes(20, 0), screen(25))));
}

// Clipper's memory file: one character variable holding the whole screen.
Bytes clipper_mem(const std::string& name, const Bytes& screen) {
  Bytes rec(32, 0);
  std::copy(name.begin(), name.end(), rec.begin());
  rec[11] = 'C' | 0x80;
  rec[16] = uint8_t((screen.size() + 1) & 0xFF);
  rec[17] = uint8_t((screen.size() + 1) >> 8);
  return concat(concat(rec, screen), Bytes{0, 0x1A});
}

TEST_F(ScreenFiles, ClipperMemFileHoldsEveryRowAndLoadsBack) {
  make_design();
  more("<F5>");
  const Bytes shown = screen(25);
  save_as('C', "menu");
  EXPECT_EQ(get("MENU.MEM"), clipper_mem("MENU", shown));
  more("<Alt-Z>Y");
  load_from('C', "MENU");
  EXPECT_EQ(background(25), shown);
  EXPECT_EQ(screen(25), shown);
  EXPECT_EQ(Display.lay.layer_count, 1);
  // A name with nothing before its dot is refused as for the FoxBASE file.
  more("<F2>C<Ctrl-Y>.MEM<Enter><Space>");
  EXPECT_FALSE(fs::exists(path(".MEM")));

  // 43 and 50 rows: every row is saved.
  for (auto [adapter, rows] : {std::pair{pc::Adapter::EGA, 43}, std::pair{pc::Adapter::VGA, 50}}) {
    restart(adapter, rows);
    ASSERT_EQ(Display.video.rows, rows);
    paint([](int r, int c) { return Cell(((r * 7 + c) % 0x7F + 0x80) << 8 | ('A' + (r + c) % 26)); });
    more("<F5>");
    const Bytes tall = screen(rows);
    save_as('C', "tall");
    EXPECT_EQ(get("TALL.MEM"), clipper_mem("TALL", tall)) << rows;
    more("<Alt-Z>Y");
    load_from('C', "TALL");
    EXPECT_EQ(background(rows), tall) << rows;
  }
}

TEST_F(ScreenFiles, ClipperMemLoadTakesTheFirstScreenVariableAndRefusesOthers) {
  make_design();
  more("<F5>");
  const Bytes shown = screen(25);
  Bytes number(32 + 8, 0);
  std::copy_n("COUNT", 5, number.begin());
  number[11] = 'N' | 0x80;
  number[16] = 10;
  Bytes text(32, 0);
  std::copy_n("TITLE", 5, text.begin());
  text[11] = 'C' | 0x80;
  text[16] = 3;
  text.insert(text.end(), {'h', 'i', 0});
  Bytes mem = clipper_mem("SCR", shown);
  Bytes other = shown;
  for (size_t i = 0; i < other.size(); i += 2) other[i] = 'o';
  const Bytes second = clipper_mem("OTHER", other);
  // Without its end byte too; of two screens the first.
  const std::pair<const char*, Bytes> loads[] = {
      {"MANY", concat(concat(number, text), mem)},
      {"NOEND", Bytes(mem.begin(), mem.end() - 1)},
      {"TWO", concat(Bytes(mem.begin(), mem.end() - 1), second)},
  };
  for (const auto& [name, file] : loads) {
    put(std::string(name) + ".MEM", file);
    more("<Alt-Z>Y");
    load_from('C', name);
    EXPECT_EQ(background(25), shown) << name;
  }
  // A 25-row screen on 50 rows: the value's closing zero byte is no Cell.
  more("<Alt-Z>Y<Alt-E>");
  ASSERT_EQ(Display.video.rows, 50);
  load_from('C', "MANY");
  EXPECT_EQ(background(25), shown);
  EXPECT_EQ(s().ch(25, 0), ' ');
  EXPECT_EQ(layer_char(0, 25, 0), ' ');
  more("<Alt-E>");

  // Damaged or without a screen: a message, and the design stays as it was.
  make_test_box(2, 2, 6, 20, 0, 0x1F);
  more("");
  const Bytes before = screen(25);
  const int layers = Display.lay.layer_count;
  const Bytes cut(mem.begin(), mem.end() - 100);
  Bytes bad_type = mem;
  bad_type[11] = 'X';
  for (const Bytes& file : {cut, bad_type, concat(number, Bytes{0x1A}), Bytes{}}) {
    put("BAD.MEM", file);
    load_from('C', "BAD", "<Space>");
    EXPECT_TRUE(rec.seen_on_row(0, "No screen variable in this Clipper MEM file, nothing loaded...press any key"))
        << file.size();
    EXPECT_EQ(screen(25), before);
    EXPECT_EQ(Display.lay.layer_count, layers);
  }
}

// ------------------------------------------------------------- load errors

// A load whose file cannot be opened gives up nothing of the design.
TEST_F(ScreenFiles, ALoadThatCannotOpenItsFileKeepsTheDesign) {
  make_design();
  ASSERT_EQ(Display.lay.layer_count, 2);
  const struct {
    char entry;
    const char* ext;
  } loads[] = {{'S', "IMG"}, {'K', "KPX"}, {'T', "TXT"}, {'F', "MEM"}};
  for (auto& l : loads) {
    fs::create_directory(path(std::string("DIR.") + l.ext));
    for (const char* name : {"MISSING", "DIR"}) {
      Snapshot before = Snapshot::take();
      load_from(l.entry, name, "<Space>");
      const std::string why = std::string(name) == "DIR" ? "Is a directory" : "No such file or directory";
      const std::string says = "Can't open " + std::string(name) + "." + l.ext + ": " + why + "...press any key to continue";
      EXPECT_TRUE(rec.seen_on_row(1, says)) << l.entry << " " << name;
      expect_same(before, Snapshot::take());
    }
  }
}

// ------------------------------------------------------------ write errors

TEST_F(ScreenFiles, AFailedSaveKeepsThePreviousFile) {
  make_design();
  put("KEEP.TXT", bytes("the old text"));
  put("KEEP.IMG", bytes("the old image"));
  Snapshot before = Snapshot::take();
  for (auto [entry, ext] : {std::pair{'T', "TXT"}, {'S', "IMG"}, {'K', "KPX"}, {'A', "ANS"}, {'F', "MEM"}}) {
    put("KEEP.BAK", bytes("older"));
    dos::fail_writes_after(100);
    more(std::string("<F2>") + entry + "<Ctrl-Y>keep<Enter><Space>");
    const std::string says = std::string("Can't write KEEP.") + ext + ": No space left on device...press any key to continue";
    EXPECT_TRUE(rec.seen_on_row(1, says)) << entry;
    dos::reset_faults();
    expect_same(before, Snapshot::take());
  }
  EXPECT_EQ(get("KEEP.TXT"), bytes("the old text"));
  EXPECT_EQ(get("KEEP.IMG"), bytes("the old image"));
  EXPECT_FALSE(fs::exists(path("KEEP.KPX")));
  // The close is checked too (the first close is the prompt's look at the old file).
  dos::fail_closes(2);
  more("<F2>S<Ctrl-Y>keep<Enter><Space>");
  EXPECT_TRUE(rec.seen_on_row(1, "Can't write KEEP.IMG: No space left on device...press any key to continue"));
  EXPECT_EQ(get("KEEP.IMG"), bytes("the old image"));
}
