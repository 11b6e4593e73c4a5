// The help viewer: loading the help file and showing it at any key wait.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "harness.h"
#include "platform/cp437.h"

namespace fs = std::filesystem;

namespace {
std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

const std::vector<uint8_t>& built_help() {
  static const std::vector<uint8_t> bytes = read_file(SOLKAVER_HELP_FILE);
  return bytes;
}

std::string screen() { return headless::screen_text() + headless::screen_attrs(); }

// The screen shows rows 0..rows-1 of this image (Cells beyond it black).
// With both pages in view the first page's footer (row 24) offers no second
// page: it says what closes the help instead.
void expect_image_on_screen(const Session& s, const std::vector<uint8_t>& image, int rows) {
  const bool both_pages = rows >= 43 && image == built_help();
  if (both_pages) {
    for (int r : {24, 42}) {
      EXPECT_EQ(s.row(r).find("Pg"), std::string::npos) << s.row(r);
      EXPECT_NE(s.row(r).find("═ any key closes help ═"), std::string::npos) << s.row(r);
    }
  }
  for (int r = 0; r < rows; r++) {
    if (both_pages && (r == 24 || r == 42)) continue;
    for (int c = 0; c < 80; c++) {
      size_t i = size_t(r * 80 + c) * 2;
      uint8_t ch = i < image.size() ? image[i] : 0;
      uint8_t attr = i + 1 < image.size() ? image[i + 1] : 0;
      ASSERT_EQ(s.ch(r, c), ch) << "row " << r << " column " << c;
      ASSERT_EQ(s.attr(r, c), attr) << "row " << r << " column " << c;
    }
  }
}

// Text of rows first..last of the built help image.
std::string help_text(int first, int last) {
  std::string out;
  for (int r = first; r <= last; r++) {
    for (int c = 0; c < 80; c++) out += cp437::glyph(built_help()[size_t(r * 80 + c) * 2]);
    out += "\n";
  }
  return out;
}
}  // namespace

TEST(HelpFile, IsOneScreenWhoseFirst25RowsAreACompleteHelp) {
  ASSERT_EQ(built_help().size(), size_t(kHelpBytes));
  std::string top = help_text(0, 24);
  // Every command key, the edit keys and the draw modes are on the 25-row part.
  const char* expected[] = {"Esc", "F2", "F3", "Alt-F3", "F4", "F5", "F6", "F8", "F9", "F10", "F1", "Grey +",
                            "Grey -", "Alt-A", "Alt-B", "Alt-C", "Alt-D", "Alt-E", "Alt-F", "Alt-G", "Alt-J",
                            "Alt-M", "Alt-O", "Alt-P", "Alt-S", "Alt-U", "Alt-X", "Alt-Z", "Ctrl-A", "Ctrl-B",
                            "Ctrl-D", "Ctrl-J", "Ctrl-L", "Ctrl-P", "Ctrl-Q", "Ctrl-S", "Ctrl-U", "Ins", "Enter",
                            "Backspace", "Ctrl-C", "Home", "End", "PgUp", "PgDn", "Tab", "S-Tab", "Del",
                            "Ctrl-← →", "Arrows", "single lines", "double lines", "blank", "any character",
                            "quit drawing", "menu", "block", "exit SOLKAVER"};
  for (const char* e : expected) EXPECT_NE(top.find(e), std::string::npos) << e;
  // Both pages are framed: each stands on its own.
  EXPECT_EQ(help_text(0, 0).substr(0, 3), "╔");
  EXPECT_EQ(help_text(24, 24).substr(0, 3), "╚");
  EXPECT_EQ(help_text(25, 25).substr(0, 3), "╔");
  EXPECT_EQ(help_text(42, 42).substr(0, 3), "╚");
  for (int r = 0; r < 43; r++)
    for (int c = 0; c < 80; c++) EXPECT_LT(built_help()[size_t(r * 80 + c) * 2 + 1], 0x80) << "no blinking";
}

TEST(HelpFile, FootersSayHowToTurnThePageAndHowHelpCloses) {
  std::string first = help_text(24, 24), second = help_text(42, 42);
  EXPECT_NE(first.find("PgDn: more help"), std::string::npos) << first;
  EXPECT_NE(second.find("PgUp: first page"), std::string::npos) << second;
  for (const std::string& f : {first, second}) EXPECT_NE(f.find("any key but PgDn/PgUp closes help"), std::string::npos) << f;
  std::string top = help_text(0, 24);
  EXPECT_NE(top.find("Alt-="), std::string::npos);
  EXPECT_NE(top.find("Alt--"), std::string::npos);
}

TEST(Help, F1ShowsTheFirst25RowsWithTheCursorInTheCorner) {
  Session s;
  int available = -1;
  s.hl.on_exhausted = [&] { available = Help.available; };
  s.run("ab<F1>");  // the keys run out while the help is up
  expect_image_on_screen(s, built_help(), 25);
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.cursor_col(), 79);
  EXPECT_EQ(available, 0);
  EXPECT_EQ(Help.available, 1);  // given back as the run unwound
}

TEST(Help, AnyKeyClosesItAndIsUsedUp) {
  Session s;
  s.run("ab");
  std::string before = screen();
  int row = s.cursor_row(), col = s.cursor_col();
  s.more("<F1>x");
  EXPECT_EQ(screen(), before);  // the x closed the help and was not typed
  EXPECT_EQ(s.cursor_row(), row);
  EXPECT_EQ(s.cursor_col(), col);
  EXPECT_EQ(Help.available, 1);
  EXPECT_EQ(TheDisplay.heap.top, 25 * 80);
  EXPECT_EQ(s.beeps(), 0);
  s.more("c");
  EXPECT_EQ(s.row(0).substr(0, 3), "abc");
}

TEST(Help, F1InsideTheHelpBeepsAndKeepsItOpen) {
  Session s;
  s.run("<F1><F1><F1>");
  expect_image_on_screen(s, built_help(), 25);
  EXPECT_EQ(s.beeps(), 2);
  Session t;
  t.run("<F1><F1>x");
  EXPECT_EQ(t.beeps(), 1);
  EXPECT_EQ(t.row(0).substr(0, 5), "     ");
  EXPECT_EQ(Help.available, 1);
}

TEST(Help, TheMenuOrPromptThatWasWaitingGoesOnWaiting) {
  // The closing key would have chosen something had it reached the wait.
  struct Case {
    const char* open;
    const char* closing;
  } cases[] = {
      {"<F10>", "D"},  // the hot key of "Double Lines"
      {"<Esc>", "y"},  // "Exit: are you sure?"
  };
  for (const Case& c : cases) {
    Session s;
    s.run(c.open);
    std::string waiting = screen();
    Session t;
    EXPECT_TRUE(t.run(std::string(c.open) + "<F1>" + c.closing)) << c.open;
    EXPECT_EQ(screen(), waiting) << c.open;
    EXPECT_EQ(TheDisplay.modes.draw_double, 0);
  }
  Session s;
  s.start();
  std::string before = screen();
  s.keys("<F1>xy");
  // Its key wait sees neither F1 nor the x.
  EXPECT_EQ(show_message("a message"), pc::key_for_char('y'));
  EXPECT_EQ(screen(), before);
}

TEST(Help, AllFortyThreeRowsAfterTheSwitchOnAnEga) {
  Session s(pc::Adapter::EGA);
  s.run("<Alt-E>");
  ASSERT_EQ(TheDisplay.video.rows, 43);
  std::string before = screen();
  s.more("<F1>");
  expect_image_on_screen(s, built_help(), 43);
  EXPECT_EQ(s.cursor_row(), 42);
  EXPECT_EQ(s.cursor_col(), 79);
  Session t(pc::Adapter::EGA);
  t.run("<Alt-E>");
  t.more("<F1>x");
  EXPECT_EQ(screen(), before);
}

TEST(Help, FiftyRowsShowBlackBelowTheImage) {
  Session s(pc::Adapter::VGA, 50);
  s.run("<F1>");
  expect_image_on_screen(s, built_help(), 50);
  Session t(pc::Adapter::VGA, 50);
  t.run("");
  std::string before = screen();
  t.more("<F1>x");
  EXPECT_EQ(screen(), before);
}

TEST(Help, SnowSuppressionShowsItThroughATemporaryLayer) {
  for (const char* keys : {"ab<Alt-S>", "ab<Alt-F><Alt-S>"}) {  // also in flat mode
    Session s;
    s.run(keys);
    ASSERT_EQ(TheDisplay.video.snow, 1);
    int layers = 0, bottom = 0, heap = 0;
    uint8_t first = 0;
    s.hl.on_exhausted = [&] {
      layers = TheDisplay.lay.layer_count;
      bottom = TheDisplay.lay.layers[1].rect.bottom;
      heap = TheDisplay.heap.top;
      first = layer_char(1, 0, 0);
    };
    s.more("<F1>");
    expect_image_on_screen(s, built_help(), 25);
    ASSERT_EQ(layers, 2);
    EXPECT_EQ(bottom, 24);
    EXPECT_EQ(heap, 2000 + 2004 + 2000);  // background, the saved screen, the image
    EXPECT_EQ(first, built_help()[0]);
    // The run ended with the help up: the Layer and the heap are given back.
    EXPECT_EQ(TheDisplay.lay.layer_count, 1);
    EXPECT_EQ(TheDisplay.heap.top, 2000);
    EXPECT_EQ(design_faults(), "");
  }

  Session s;
  s.run("ab<Alt-S>");
  std::string before = screen();
  int row = s.cursor_row(), col = s.cursor_col();

  Session t;
  t.run("ab<Alt-S>");
  // A record a command keeps in the slot above the table survives the help.
  TheDisplay.lay.layers[1].rect.top = 7;
  TheDisplay.lay.layers[1].cells = 1234;
  // The top rows as a snapshot a failed save takes before it waits for a key.
  ASSERT_EQ(save_rect(Rect{0, 0, 1, 79}, kStyleBlank), 1);
  pop_restore();
  int32_t mark_before = TheDisplay.heap.mark_before, mark_after = TheDisplay.heap.mark_after;
  const SavedFrame last_frame = TheDisplay.heap.last_frame;
  t.more("<F1>x");
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(t.cursor_row(), row);
  EXPECT_EQ(t.cursor_col(), col);
  EXPECT_EQ(TheDisplay.lay.layer_count, 1);
  EXPECT_EQ(TheDisplay.lay.layers[1].rect.top, 7);
  EXPECT_EQ(TheDisplay.lay.layers[1].cells, 1234);
  EXPECT_EQ(TheDisplay.heap.top, 2000);
  EXPECT_EQ(TheDisplay.heap.mark_before, mark_before);
  EXPECT_EQ(TheDisplay.heap.mark_after, mark_after);
  // A snapshot a wait for a key left above the heap top can still be taken back.
  EXPECT_EQ(TheDisplay.heap.last_frame.end, last_frame.end);
  EXPECT_EQ(TheDisplay.heap.last_frame.rect, last_frame.rect);
  EXPECT_EQ(layer_char(0, 0, 0), 'a');
  EXPECT_EQ(t.beeps(), 0);
}

TEST(Help, SnowSuppressionWithoutRoomOnTheHeapStillShowsAndRestores) {
  for (const char* keys : {"<F1>", "<F1>x"}) {
    Session s;
    s.run("ab<Alt-S>");
    TheDisplay.heap.top = 14000;  // as if pop-ups were open: no room for the save and the image
    std::string before = screen();
    s.more(keys);
    if (std::string(keys) == "<F1>") {
      expect_image_on_screen(s, built_help(), 25);
      EXPECT_EQ(TheDisplay.lay.layer_count, 1);
    } else {
      EXPECT_EQ(screen(), before);
    }
    EXPECT_EQ(TheDisplay.heap.top, 14000);
  }
}

TEST(Help, WithoutTheSaveBufferTheScreenWaitsAboveTheHeapTop) {
  for (int heap_top : {2000, 17000}) {  // room for the screen, no room at all
    Session s;
    s.run("ab");
    Help.save_reserved = 0;
    TheDisplay.heap.top = heap_top;
    std::string before = screen();
    s.more("<F1>");  // the keys run out while the help is up
    if (heap_top == 2000) expect_image_on_screen(s, built_help(), 25);
    else EXPECT_EQ(screen(), before);
    EXPECT_EQ(s.beeps(), heap_top == 2000 ? 0 : 1);
    EXPECT_EQ(TheDisplay.heap.top, heap_top);
  }
  Session s;
  s.run("ab");
  std::string before = screen();
  Help.save_reserved = 0;
  s.more("<F1>x");
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(TheDisplay.heap.top, 2000);
}

TEST(Help, ABlockBeingDraggedAboveTheHeapTopKeepsItsCells) {
  Session s;
  s.run("ab<Alt-S>");
  // A block Layer whose Cells lie just above the heap top, as while a block is dragged.
  Layer& block = TheDisplay.lay.layers[1];
  block.rect.top = 5, block.rect.left = 5, block.rect.bottom = 14, block.rect.right = 14, block.cells = TheDisplay.heap.top;
  TheDisplay.lay.layer_count = 2;
  for (int i = 0; i < 100; i++) TheDisplay.heap.cells[2000 + i] = Cell(0x4E00 | ('0' + i % 10));
  std::string before = screen();
  s.more("<F1>x");
  EXPECT_EQ(screen(), before);
  for (int i = 0; i < 100; i++) ASSERT_EQ(TheDisplay.heap.cells[2000 + i], Cell(0x4E00 | ('0' + i % 10))) << i;
  EXPECT_EQ(TheDisplay.heap.top, 2000);
}

TEST(Help, FlatModeKeepsItsValue) {
  Session s;
  s.run("<Alt-F><F1>x");
  EXPECT_EQ(TheDisplay.modes.flat, 1);
  Session t(pc::Adapter::VGA, 25, false);
  Help.look_in_program_dir = 0;
  t.run("<Enter><Alt-F><F1>");
  EXPECT_EQ(TheDisplay.modes.flat, 1);
}

TEST(Help, MissingFileIsReportedOnceAndF1OnlyBeeps) {
  Session s(pc::Adapter::VGA, 25, false);
  Help.look_in_program_dir = 0;
  s.run("");
  EXPECT_EQ(s.row(0).substr(0, 48), "Can't open help file...press any key to continue");
  EXPECT_EQ(s.beeps(), 1);

  Session t(pc::Adapter::VGA, 25, false);
  Help.look_in_program_dir = 0;
  t.run("x<F1><F1>y");  // x answers the message
  EXPECT_EQ(t.beeps(), 3);
  EXPECT_EQ(Help.available, 0);
  EXPECT_EQ(t.row(0).substr(0, 2), "y ");  // the design starts with the cursor at 0,0
  EXPECT_EQ(t.cursor_col(), 1);
  EXPECT_EQ(TheDisplay.heap.top, 2000);
}

TEST(Help, FoundThroughPath) {
  struct Case {
    const char* name;
    const char* separator;
    bool read_only;
  } cases[] = {
      {"solkaver.hlp", ":", false},
      {"SOLKAVER.HLP", ":", true},  // an installed copy without write permission
      {"Solkaver.Hlp", ";", false},
  };
  for (const Case& c : cases) {
    Session s(pc::Adapter::VGA, 25, false);
    Help.look_in_program_dir = 0;
    fs::create_directories(s.dir.path / "empty");
    fs::create_directories(s.dir.path / "bin");
    fs::copy_file(SOLKAVER_HELP_FILE, s.dir.path / "bin" / c.name);
    if (c.read_only) ::chmod((s.dir.path / "bin" / c.name).c_str(), 0444);
    std::string path = (s.dir.path / "missing").string() + c.separator + c.separator +
                       (s.dir.path / "empty").string() + c.separator + (s.dir.path / "bin").string();
    setenv("PATH", path.c_str(), 1);
    s.run("<F1>");
    EXPECT_EQ(s.beeps(), 0) << c.name;
    expect_image_on_screen(s, built_help(), 25);
  }
}

// Every directory is asked for "solkaver.hlp" and "SOLKAVER.HLP" before any
// is read through for the name in another case: start-up costs a lookup per
// directory, not a listing of /usr/bin.
TEST(Help, ExactNamesAlongThePathComeBeforeAnotherCaseHere) {
  const std::vector<uint8_t> mixed = {'M', 0x1E}, exact = {'E', 0x1E};
  for (bool exact_on_path : {true, false}) {
    Session s(pc::Adapter::VGA, 25, false);
    Help.look_in_program_dir = 0;
    write_file(s.dir.path / "Solkaver.Hlp", mixed);
    fs::create_directories(s.dir.path / "bin");
    if (exact_on_path) write_file(s.dir.path / "bin" / "SOLKAVER.HLP", exact);
    setenv("PATH", (s.dir.path / "bin").c_str(), 1);
    s.run("<F1>");
    EXPECT_EQ(s.beeps(), 0) << exact_on_path;
    EXPECT_EQ(s.ch(0, 0), exact_on_path ? 'E' : 'M');
  }
}

TEST(Help, AFifoOrDeviceOfThatNameIsSkippedWithoutWaiting) {
  // Neither found: the message, at once.
  Session s(pc::Adapter::VGA, 25, false);
  ASSERT_EQ(::mkfifo((s.dir.path / "solkaver.hlp").c_str(), 0666), 0);
  s.run("");
  EXPECT_EQ(s.row(0).substr(0, 48), "Can't open help file...press any key to continue");
  // A real help file further along PATH is still found.
  Session t(pc::Adapter::VGA, 25, false);
  ASSERT_EQ(::mkfifo((t.dir.path / "solkaver.hlp").c_str(), 0666), 0);
  fs::create_directories(t.dir.path / "dev");
  fs::create_symlink("/dev/zero", t.dir.path / "dev" / "solkaver.hlp");
  fs::create_directories(t.dir.path / "bin");
  fs::copy_file(SOLKAVER_HELP_FILE, t.dir.path / "bin" / "solkaver.hlp");
  std::string path = (t.dir.path / "dev").string() + ":" + (t.dir.path / "bin").string();
  setenv("PATH", path.c_str(), 1);
  t.run("<F1>");
  EXPECT_EQ(t.beeps(), 0);
  expect_image_on_screen(t, built_help(), 25);
}

TEST(Help, FoundBesideTheProgram) {
  if (!fs::exists(fs::path(dos::program_dir()) / "solkaver.hlp")) GTEST_SKIP() << "no help file beside the tests";
  Session s(pc::Adapter::VGA, 25, false);
  Help.look_in_program_dir = 1;
  s.run("<F1>");
  EXPECT_EQ(s.beeps(), 0);
  expect_image_on_screen(s, built_help(), 25);
}

TEST(Help, OnlyTheFirst6880BytesOfALongFileAndZerosAfterAShortOne) {
  std::vector<uint8_t> longer(kHelpBytes + 500);
  for (size_t i = 0; i < longer.size(); i++) longer[i] = uint8_t(i < size_t(kHelpBytes) ? 'A' + i % 26 : 'Z');
  std::vector<uint8_t> shorter = {'H', 0x1E, 'i', 0x1E};
  for (const auto* bytes : {&longer, &shorter}) {
    Session s(pc::Adapter::EGA);
    write_file(s.dir.path / "solkaver.hlp", *bytes);
    s.run("<Alt-E><F1>");
    ASSERT_EQ(TheDisplay.video.rows, 43);
    expect_image_on_screen(s, std::vector<uint8_t>(bytes->begin(), bytes->begin() + std::min<size_t>(bytes->size(), kHelpBytes)), 43);
    EXPECT_EQ(Help.image[kHelpBytes - 1], bytes->size() > size_t(kHelpBytes) ? (*bytes)[kHelpBytes - 1] : 0);
  }
}

TEST(Help, OverAFileMessageKeepsThePromptsRows) {
  // The file prompt takes its rows back at once and keeps their copy above
  // the heap top for after the message; the help shown at the message's key
  // wait (through a temporary Layer with snow suppression) must not
  // overwrite that copy.
  for (const char* snow : {"", "<Alt-S>"}) {
    Session s;
    s.run(std::string("ab") + snow + "<Alt-O><Enter>missing<Enter>");
    ASSERT_EQ(s.row(1).substr(0, 15), "Can't open MISS") << snow;
    Session t;
    t.run(std::string("ab") + snow + "<Alt-O><Enter>missing<Enter><F1>x");
    EXPECT_EQ(t.row(1).substr(0, 15), "Can't open MISS") << "the help closed, the message waits " << snow;
    Session u;
    u.run(std::string("ab") + snow + "<Alt-O><Enter>missing<Enter><F1>xx");
    EXPECT_EQ(design_faults(), "") << snow;
    EXPECT_EQ(u.row(0).substr(0, 3), "ab ") << snow;
    EXPECT_EQ(u.row(1).substr(0, 3), "   ") << snow;
    EXPECT_EQ(TheDisplay.heap.top, 2000) << snow;
  }
}

// ------------------------------------------------------------ paging ----
namespace {
// The second page: image rows 25-42 at the top, black below.
std::vector<uint8_t> second_page() {
  const auto& b = built_help();
  std::vector<uint8_t> page(b.begin() + kHelpPageRows * 160, b.end());
  page.resize(25 * 160, 0);
  return page;
}
}  // namespace

TEST(Help, PgDnAndPgUpTurnThePagesOn25Rows) {
  for (const std::string snow : {"", "<Alt-S>"}) {  // copied, or through the temporary Layer
    Session before_help;
    before_help.run("ab" + snow);
    const std::string before = screen();
    // Each run ends while the help waits for its next key.
    struct Step {
      const char* keys;
      bool second_page;
    } steps[] = {{"<F1><PgDn>", true}, {"<F1><PgDn><PgDn>", true}, {"<F1><PgDn><PgUp>", false}, {"<F1><PgUp>", false}};
    for (const Step& st : steps) {
      Session s;
      s.run("ab" + snow + st.keys);
      expect_image_on_screen(s, st.second_page ? second_page() : built_help(), 25);
      EXPECT_EQ(s.cursor_row(), 24) << st.keys;
      EXPECT_EQ(s.cursor_col(), 79) << st.keys;
      EXPECT_EQ(s.beeps(), 0) << st.keys;
    }
    // Any other key closes it, from either page, and is used up.
    Session s;
    s.run("ab" + snow + "<F1><PgDn>x");
    EXPECT_EQ(screen(), before) << snow;
    EXPECT_EQ(Help.available, 1);
    EXPECT_EQ(s.beeps(), 0);
    EXPECT_EQ(TheDisplay.heap.top, 2000);
    EXPECT_EQ(TheDisplay.lay.layer_count, 1);
    s.more("c");
    EXPECT_EQ(s.row(0).substr(0, 3), "abc");
  }
}

TEST(Help, On43RowsBothPagesShowAndThePageKeysChangeNothing) {
  Session s(pc::Adapter::EGA);
  s.run("<Alt-E>");
  const std::string before = screen();
  Session t(pc::Adapter::EGA);
  t.run("<Alt-E><F1><PgDn><PgUp>");
  expect_image_on_screen(t, built_help(), 43);
  Session u(pc::Adapter::EGA);
  u.run("<Alt-E><F1><PgDn><Esc>");
  EXPECT_EQ(screen(), before);
}

// ------------------------------------------- the help names the keys ----
namespace {
constexpr uint8_t kKeyAttr = 0x1F, kHeadingAttr = 0x1E;

// The key words of the help (in the key colour) by the heading they stand
// under: each page has three columns, each column a run of sections.
std::map<std::string, std::vector<std::string>> key_words_by_section() {
  const int lefts[] = {1, 27, 53}, rights[] = {25, 51, 78};
  std::map<std::string, std::vector<std::string>> out;
  const auto& img = built_help();
  auto ch = [&](int r, int c) { return std::string(cp437::glyph(img[size_t(r * 80 + c) * 2])); };
  auto at = [&](int r, int c) { return img[size_t(r * 80 + c) * 2 + 1]; };
  for (int col = 0; col < 3; col++) {
    std::string section;
    for (int r = 0; r < kHelpRows; r++) {
      int first = lefts[col];
      while (first <= rights[col] && ch(r, first) == " ") first++;
      if (first <= rights[col] && at(r, first) == kHeadingAttr) {
        section.clear();
        for (int c = first; c <= rights[col] && at(r, c) != kKeyAttr; c++) section += ch(r, c);
        while (!section.empty() && section.back() == ' ') section.pop_back();
      }
      std::string word;
      for (int c = lefts[col]; c <= rights[col] + 1; c++) {
        if (c <= rights[col] && at(r, c) == kKeyAttr && ch(r, c) != " ") {
          word += ch(r, c);
        } else if (!word.empty()) {
          out[section].push_back(word);
          word.clear();
        }
      }
    }
  }
  return out;
}

// The KeyCodes a run of key words names ("Arrows" is all four, "Grey +" one
// key in two words, "Ctrl-← →" two keys with Ctrl); "Letter" (hot keys) none.
std::set<uint16_t> keys_named(const std::vector<std::string>& words) {
  static const std::map<std::string, std::string> kNames = {
      {"←", "Left"}, {"→", "Right"}, {"↑", "Up"}, {"↓", "Down"}, {"Backspace", "BS"},
      {"Ctrl-←", "Ctrl-Left"}, {"Ctrl-→", "Ctrl-Right"}, {"Alt-BS", "0x0E00"}};
  std::set<uint16_t> keys;
  std::string prefix;
  for (size_t i = 0; i < words.size(); i++) {
    std::string w = words[i];
    if (w == "Letter") continue;
    if (w == "Arrows") {
      for (uint16_t k : {key::Up, key::Down, key::Left, key::Right}) keys.insert(k);
      continue;
    }
    if (w == "Grey" && i + 1 < words.size()) w += words[++i];
    // "Ctrl-← →": the second arrow keeps the Ctrl of the first.
    if (w.rfind("Ctrl-", 0) == 0 && (w == "Ctrl-←" || w == "Ctrl-→")) prefix = "Ctrl-";
    else if ((w == "←" || w == "→") && !prefix.empty()) w = prefix + w, prefix.clear();
    else prefix.clear();
    auto n = kNames.find(w);
    std::vector<Input> codes;
    std::string error;
    EXPECT_TRUE(headless::parse_keys("<" + (n == kNames.end() ? w : n->second) + ">", codes, error)) << w;
    for (const Input& c : codes) keys.insert(c.key);
  }
  return keys;
}

std::set<uint16_t> named_under(const std::vector<std::string>& sections) {
  std::set<uint16_t> keys;
  const auto all = key_words_by_section();
  for (const std::string& name : sections) {
    EXPECT_TRUE(all.count(name)) << "no section " << name;
    if (all.count(name)) {
      std::set<uint16_t> k = keys_named(all.at(name));
      keys.insert(k.begin(), k.end());
    }
  }
  return keys;
}

std::string names(const std::set<uint16_t>& keys) {
  std::string s;
  char buf[16];
  for (uint16_t k : keys) std::snprintf(buf, sizeof buf, " %04X", k), s += buf;
  return s;
}

// Keys not in these sets are refused with a beep in every mode probed below.
std::vector<uint16_t> probe_keys() {
  std::vector<Input> inputs;
  std::string error;
  headless::parse_keys(
      "<Esc><Enter><Tab><S-Tab><BS><Del><Home><End><PgUp><PgDn><Up><Down><Left><Right><Grey+><Grey->"
      "<Ctrl-Left><Ctrl-Right><Ctrl-End><Ctrl-PgUp><Ctrl-PgDn><F2><F3><F4><F5><F6><F7><F8><F9><F10><Alt-F3>"
      "<Alt-A><Alt-B><Alt-C><Alt-D><Alt-E><Alt-F><Alt-G><Alt-J><Alt-M><Alt-O><Alt-P><Alt-R><Alt-S><Alt-U>"
      "<Alt-X><Alt-Z><0x0E00><Ctrl-A><Ctrl-B><Ctrl-C><Ctrl-D><Ctrl-F><Ctrl-J><Ctrl-L><Ctrl-P><Ctrl-Q><Ctrl-S>"
      "<Ctrl-T><Ctrl-U><Ctrl-W><Ctrl-Y>",
      inputs, error);
  std::vector<uint16_t> keys;
  for (const Input& in : inputs) keys.push_back(in.key);
  return keys;
}

// The keys a mode takes without a beep: each setup enters the mode, then one key.
std::set<uint16_t> handled_in(const std::vector<std::string>& setups) {
  std::set<uint16_t> handled;
  for (uint16_t k : probe_keys()) {
    char key[16];
    std::snprintf(key, sizeof key, "<0x%04X>", k);
    for (const std::string& setup : setups) {
      int beeps = 0;
      {
        Session s;
        s.run(setup);
        beeps = s.beeps();
      }
      // In one run: feeding more keys would enter the main loop again.
      Session s;
      s.run(setup + key);
      if (s.beeps() == beeps) {
        handled.insert(k);
        break;
      }
    }
  }
  return handled;
}

// Two boxes, the cursor in the first (lower) or in the second (upper).
const char kTwoBoxes[] = "<Down><Down><Down><Down><Down><Tab><Alt-B>S<Right><Right><Right><Right><Right><Right>"
                         "<Right><Right><Down><Down><Down><Enter><Down><Down><Tab><Tab><Alt-B>S<Right><Right>"
                         "<Right><Right><Right><Right><Right><Right><Down><Down><Down><Enter>";
const std::string kInFirst = std::string(kTwoBoxes) + "<Up><Up><Up><Up><Up><Up><Up><Home><Tab><Right><Right>";
const std::string kInSecond = std::string(kTwoBoxes) + "<Up><Left>";
}  // namespace

TEST(HelpNamesTheKeys, TheEditorKeysAreTheCommandAndEditKeysAndF1) {
  Session s;
  s.run("");
  std::set<uint16_t> handled = {key::F1};  // at every key wait
  for (const uint16_t* k = Core.command_keys; *k; k++) handled.insert(*k);
  for (const uint16_t* k = edit_key_list(); *k; k++) handled.insert(*k);
  std::set<uint16_t> named = named_under({"EDITING", "TYPING IN A BOX", "LEAVING", "DRAW MODES: arrows draw", "FILES",
                                          "MENUS AND BLOCKS", "BOXES AND FIELDS", "SCREEN"});
  EXPECT_EQ(names(named), names(handled));
}

TEST(HelpNamesTheKeys, ShapingDraggingAndBlockMarkingTakeWhatTheHelpSays) {
  struct Case {
    const char* section;
    std::vector<std::string> setups;
  } cases[] = {
      {"SHAPING A BOX", {kInFirst + "<F4><Left>"}},
      {"DRAGGING", {kInFirst + "<F3>", kInSecond + "<F3>"}},
      {"BLOCK MARK MODE", {"<Down><Down><Tab><F6><Right><Down>"}},
  };
  for (const Case& c : cases) {
    std::set<uint16_t> named = named_under({c.section});
    // The heading names the keys that start the mode, not keys taken in it.
    for (uint16_t k : {key::AltB, key::F4, key::AltF3, key::F6}) named.erase(k);
    if (std::string(c.section) == "DRAGGING") named.erase(key::F8), named.erase(key::F3);
    EXPECT_EQ(names(handled_in(c.setups)), names(named)) << c.section;
  }
  // Dragging everything takes the arrows and Enter only, as the note says.
  std::set<uint16_t> all = {key::Up, key::Down, key::Left, key::Right, key::Enter};
  EXPECT_EQ(names(handled_in({kInFirst + "<Alt-F3>"})), names(all));
  EXPECT_NE(help_text(25, 42).find("Alt-F3: arrows, Enter"), std::string::npos);
}

namespace {
// The keys the manual page's KEYS section names in its bold lines (".B"),
// by the replay tool's names ("Backspace" and "Alt-BS" spelled as the help does).
std::set<uint16_t> keys_in_manual() {
  std::ifstream in(fs::path(SOLKAVER_SOURCE_DIR) / "doc" / "solkaver.1");
  std::set<uint16_t> keys;
  bool in_keys = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH ", 0) == 0) in_keys = line == ".SH KEYS";
    if (!in_keys || line.rfind(".B ", 0) != 0) continue;
    std::string text = line.substr(3);
    for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
    std::istringstream words(text);
    std::vector<std::string> ws;
    for (std::string w; words >> w;) {
      // The help writes "Grey +" as two words.
      if (w == "Grey+" || w == "Grey-") {
        ws.push_back("Grey");
        w = w.substr(4);
      }
      ws.push_back(w);
    }
    const std::set<uint16_t> k = keys_named(ws);
    keys.insert(k.begin(), k.end());
  }
  return keys;
}

std::set<uint16_t> keys_in_help() {
  std::set<uint16_t> keys;
  for (const auto& [section, words] : key_words_by_section()) {
    const std::set<uint16_t> k = keys_named(words);
    keys.insert(k.begin(), k.end());
  }
  return keys;
}
}  // namespace

TEST(HelpNamesTheKeys, TheManualPageNamesTheSameKeys) {
  EXPECT_GT(keys_in_help().size(), 60u);
  EXPECT_EQ(names(keys_in_manual()), names(keys_in_help()));
}
