// The help viewer: loading the help file and showing it at any key wait.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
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
void expect_image_on_screen(const Session& s, const std::vector<uint8_t>& image, int rows) {
  for (int r = 0; r < rows; r++) {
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
  // Both parts are framed: the first 25 rows stand on their own.
  EXPECT_EQ(help_text(0, 0).substr(0, 3), "╔");
  EXPECT_EQ(help_text(24, 24).substr(0, 3), "╚");
  EXPECT_EQ(help_text(25, 25).substr(0, 3), "╔");
  EXPECT_EQ(help_text(42, 42).substr(0, 3), "╚");
  for (int r = 0; r < 43; r++)
    for (int c = 0; c < 80; c++) EXPECT_LT(built_help()[size_t(r * 80 + c) * 2 + 1], 0x80) << "no blinking";
}

TEST(HelpFile, FooterSaysHowHelpClosesAndHowToTypeTheGreyKeys) {
  std::string footer = help_text(23, 23);
  EXPECT_NE(footer.find("Any key (Esc too) closes help"), std::string::npos) << footer;
  EXPECT_NE(footer.find("Alt-="), std::string::npos) << footer;
  EXPECT_NE(footer.find("Alt--"), std::string::npos) << footer;
  EXPECT_EQ(footer.find("exits"), std::string::npos) << "Esc in the help only closes it";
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
  EXPECT_EQ(Display.heap.top, 25 * 80);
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
    EXPECT_EQ(Display.modes.draw_double, 0);
  }
  Session s;
  s.start();
  std::string before = screen();
  s.keys("<F1>xy");
  show_message("a message");  // its key wait sees neither F1 nor the x
  EXPECT_EQ(Display.keys.key, pc::key_for_char('y'));
  EXPECT_EQ(screen(), before);
}

TEST(Help, AllFortyThreeRowsAfterTheSwitchOnAnEga) {
  Session s(pc::Adapter::EGA);
  s.run("<Alt-E>");
  ASSERT_EQ(Display.video.rows, 43);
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
    ASSERT_EQ(Display.video.snow, 1);
    int layers = 0, bottom = 0, heap = 0;
    uint8_t first = 0;
    s.hl.on_exhausted = [&] {
      layers = Display.lay.layer_count;
      bottom = Display.lay.layers[1].bottom;
      heap = Display.heap.top;
      first = layer_char(1, 0, 0);
    };
    s.more("<F1>");
    expect_image_on_screen(s, built_help(), 25);
    ASSERT_EQ(layers, 2);
    EXPECT_EQ(bottom, 24);
    EXPECT_EQ(heap, 2000 + 2004 + 2000);  // background, the saved screen, the image
    EXPECT_EQ(first, built_help()[0]);
    // The run ended with the help up: the Layer and the heap are given back.
    EXPECT_EQ(Display.lay.layer_count, 1);
    EXPECT_EQ(Display.heap.top, 2000);
    EXPECT_EQ(design_faults(), "");
  }

  Session s;
  s.run("ab<Alt-S>");
  std::string before = screen();
  int row = s.cursor_row(), col = s.cursor_col();

  Session t;
  t.run("ab<Alt-S>");
  // A record a command keeps in the slot above the table survives the help.
  Display.lay.layers[1].top = 7;
  Display.lay.layers[1].cells = 1234;
  // The top rows as a snapshot a failed save takes before it waits for a key.
  ASSERT_EQ(save_rect(Rect{0, 0, 1, 79}, kStyleBlank), 1);
  pop_restore();
  int32_t mark_before = Display.heap.mark_before, mark_after = Display.heap.mark_after;
  const SavedFrame last_frame = Display.heap.last_frame;
  t.more("<F1>x");
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(t.cursor_row(), row);
  EXPECT_EQ(t.cursor_col(), col);
  EXPECT_EQ(Display.lay.layer_count, 1);
  EXPECT_EQ(Display.lay.layers[1].top, 7);
  EXPECT_EQ(Display.lay.layers[1].cells, 1234);
  EXPECT_EQ(Display.heap.top, 2000);
  EXPECT_EQ(Display.heap.mark_before, mark_before);
  EXPECT_EQ(Display.heap.mark_after, mark_after);
  // A snapshot a wait for a key left above the heap top can still be taken back.
  EXPECT_EQ(Display.heap.last_frame.end, last_frame.end);
  EXPECT_EQ(Display.heap.last_frame.rect, last_frame.rect);
  EXPECT_EQ(layer_char(0, 0, 0), 'a');
  EXPECT_EQ(t.beeps(), 0);
}

TEST(Help, SnowSuppressionWithoutRoomOnTheHeapStillShowsAndRestores) {
  for (const char* keys : {"<F1>", "<F1>x"}) {
    Session s;
    s.run("ab<Alt-S>");
    Display.heap.top = 14000;  // as if pop-ups were open: no room for the save and the image
    std::string before = screen();
    s.more(keys);
    if (std::string(keys) == "<F1>") {
      expect_image_on_screen(s, built_help(), 25);
      EXPECT_EQ(Display.lay.layer_count, 1);
    } else {
      EXPECT_EQ(screen(), before);
    }
    EXPECT_EQ(Display.heap.top, 14000);
  }
}

TEST(Help, WithoutTheSaveBufferTheScreenWaitsAboveTheHeapTop) {
  for (int heap_top : {2000, 17000}) {  // room for the screen, no room at all
    Session s;
    s.run("ab");
    Help.save_reserved = 0;
    Display.heap.top = heap_top;
    std::string before = screen();
    s.more("<F1>");  // the keys run out while the help is up
    if (heap_top == 2000) expect_image_on_screen(s, built_help(), 25);
    else EXPECT_EQ(screen(), before);
    EXPECT_EQ(s.beeps(), heap_top == 2000 ? 0 : 1);
    EXPECT_EQ(Display.heap.top, heap_top);
  }
  Session s;
  s.run("ab");
  std::string before = screen();
  Help.save_reserved = 0;
  s.more("<F1>x");
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(Display.heap.top, 2000);
}

TEST(Help, ABlockBeingDraggedAboveTheHeapTopKeepsItsCells) {
  Session s;
  s.run("ab<Alt-S>");
  // A block Layer whose Cells lie just above the heap top, as while a block is dragged.
  Layer& block = Display.lay.layers[1];
  block.top = 5, block.left = 5, block.bottom = 14, block.right = 14, block.cells = Display.heap.top;
  Display.lay.layer_count = 2;
  for (int i = 0; i < 100; i++) Display.heap.cells[2000 + i] = Cell(0x4E00 | ('0' + i % 10));
  std::string before = screen();
  s.more("<F1>x");
  EXPECT_EQ(screen(), before);
  for (int i = 0; i < 100; i++) ASSERT_EQ(Display.heap.cells[2000 + i], Cell(0x4E00 | ('0' + i % 10))) << i;
  EXPECT_EQ(Display.heap.top, 2000);
}

TEST(Help, FlatModeKeepsItsValue) {
  Session s;
  s.run("<Alt-F><F1>x");
  EXPECT_EQ(Display.modes.flat, 1);
  Session t(pc::Adapter::VGA, 25, false);
  Help.look_in_program_dir = 0;
  t.run("<Enter><Alt-F><F1>");
  EXPECT_EQ(Display.modes.flat, 1);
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
  EXPECT_EQ(Display.heap.top, 2000);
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
    ASSERT_EQ(Display.video.rows, 43);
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
    ASSERT_EQ(s.row(1).substr(0, 15), "Can't open file") << snow;
    Session t;
    t.run(std::string("ab") + snow + "<Alt-O><Enter>missing<Enter><F1>x");
    EXPECT_EQ(t.row(1).substr(0, 15), "Can't open file") << "the help closed, the message waits " << snow;
    Session u;
    u.run(std::string("ab") + snow + "<Alt-O><Enter>missing<Enter><F1>xx");
    EXPECT_EQ(design_faults(), "") << snow;
    EXPECT_EQ(u.row(0).substr(0, 3), "ab ") << snow;
    EXPECT_EQ(u.row(1).substr(0, 3), "   ") << snow;
    EXPECT_EQ(Display.heap.top, 2000) << snow;
  }
}
