// The Info file and dBASE code commands as the user reaches them: F2, Alt-G
// and Alt-O, the file-name prompt, the files on disk.
#include <cstring>
#include <fstream>

#include "fields/design.h"
#include "files/files.h"
#include "program/program.h"
#include "files/recorder.h"

namespace {

// The design's tables as the Info file holds them, and the screen below the status row.
struct Look {
  std::vector<uint8_t> tables;
  std::string body;
  static Look take() { return {encode_info(capture_info_design()), design::screen_body()}; }
};


struct InfoSession : design::Design {
  TopRowsRecorder rec;
  void SetUp() override {
    dos::reset_faults();
    pc::set_backend(&rec);
    design::Design::SetUp();
  }
  // Runs the main loop until the keys are used up; they must not run out inside a command.
  void more(const std::string& notation) {
    rec.top_rows.clear();
    feed_main_loop(rec, notation);
  }
  int beeps() const { return rec.beeps(); }
  bool shown(const std::string& text) const { return rec.shown(text); }
  void TearDown() override {
    dos::reset_faults();
    design::Design::TearDown();
  }
  std::string get(const std::string& file) {
    std::ifstream in(s.dir.path / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void put(const std::string& file, const std::string& bytes) {
    std::ofstream(s.dir.path / file, std::ios::binary) << bytes;
  }
  bool exists(const std::string& file) { return std::filesystem::exists(s.dir.path / file); }

  // Boxes of all five styles, coloured text, a get and a say field.
  void build() {
    design::write_into(0, 1, 0, "Customer");
    for (int c = 10; c < 14; c++) *own_cell(0, 1, c) = Cell(0x4E00 | 'x');
    repaint_rect(Rect{1, 0, 1, 79});
    for (int st = 0; st < 5; st++) {
      int box = design::make_box(3 + 4 * (st % 2), 2 + 15 * st, 5 + 4 * (st % 2), 14 + 15 * st, st, uint8_t(0x17 + st));
      design::write_into(box, 4 + 4 * (st % 2), 3 + 15 * st, "box");
    }
    int get = design::make_field("AMOUNT", 12, 4, 8, 0x70);
    store_string(&design::def(get).picture, "99999.99");
    store_string(&design::def(get).range_low, "1");
    store_string(&design::def(get).range_high, "500");
    store_string(&design::def(get).default_value, "0");
    design::def(get).say_get = 'G';
    int say = design::make_field("CITY", 13, 4, 10, 0x1E);
    design::def(say).say_get = 'S';
  }
};

}  // namespace

TEST_F(InfoSession, SaveZapLoadSaveGivesTheSameFileAndTheBackup) {
  build();
  const Look before = Look::take();
  more("<F2>I<Ctrl-Y>DESIGN<Enter>");
  const std::string first = get("DESIGN.INF");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.substr(0, 2), std::string("\x6D\x00", 2));  // version 109
  EXPECT_STREQ(Files.prompt.current_name, "DESIGN.INF");
  more("<Alt-Z>y");
  ASSERT_EQ(TheDisplay.lay.layer_count, 1);
  // The load starts with the directory list: "new name/wc", then DESIGN.INF.
  more("<Alt-G>I<Down><Enter>");
  ASSERT_EQ(TheDisplay.lay.layer_count, 8);
  EXPECT_EQ(Fields.field_count, 2);
  EXPECT_EQ(TheDisplay.lay.current_layer, 0);
  EXPECT_EQ(design::screen_body(), before.body);
  more("<F2>I<Enter>");
  EXPECT_EQ(get("DESIGN.INF"), first);
  EXPECT_EQ(get("DESIGN.INF.BAK"), first);
}

// The box being edited is parked while the menu runs; the design it belonged
// to is gone once the load has replaced it.
TEST_F(InfoSession, ALoadFromInsideABoxLeavesTheBackgroundCurrent) {
  build();
  more("<F2>I<Ctrl-Y>DESIGN<Enter>");
  for (const char* load : {"<Alt-G>I<Down><Enter>", "<F10><Right><Right>LI<Down><Enter><Esc>"}) {
    SCOPED_TRACE(load);
    move_cursor(4, 33);  // inside the box of Layer 5
    const int b = beeps();
    // Typed from the background, the x lands under the box: refused.
    more(std::string("<Grey+>") + load + "x");
    ASSERT_EQ(TheDisplay.lay.layer_count, 8);
    EXPECT_EQ(beeps(), b + 1);
    EXPECT_EQ(layer_char(5, 4, 33), 'b');
    EXPECT_EQ(layer_char(0, 4, 33), ' ');
  }
}

TEST_F(InfoSession, OverlayAddsTheFileAndMendsTheName) {
  build();
  more("<F2>I<Ctrl-Y>DESIGN<Enter>");
  const int layers = TheDisplay.lay.layer_count, heap = TheDisplay.heap.top;
  more("<Alt-O><Down><Enter>");
  EXPECT_EQ(TheDisplay.lay.layer_count, 2 * layers);
  EXPECT_EQ(TheDisplay.heap.top, 2 * heap);
  EXPECT_EQ(Fields.field_count, 4);
  EXPECT_EQ(std::string(Files.prompt.current_name, 12), std::string("DESIGN.INF \0", 12));
  // The next save offers the name again, with the default extension.
  more("<F2>I<Enter>");
  ASSERT_TRUE(exists("DESIGN.INF.BAK"));
  const std::string both = get("DESIGN.INF");
  const InfoReadResult read = decode_info(reinterpret_cast<const uint8_t*>(both.data()), both.size());
  ASSERT_EQ(read.status, InfoStatus::kOk) << read.why;
  EXPECT_EQ(read.design.layers.size(), size_t(2 * layers));
}

// Flat mode shows the design as one picture; the Info file still holds it
// Layer by Layer, and flat mode is on again after the command.
TEST_F(InfoSession, SaveAndLoadInFlatModeKeepTheLayersAndFlatMode) {
  build();
  more("<F2>I<Ctrl-Y>PLAIN<Enter>");
  const Look before = Look::take();
  more("<Alt-F><F2>I<Ctrl-Y>FLAT<Enter>");
  EXPECT_EQ(TheDisplay.modes.flat, 1);
  EXPECT_EQ(get("FLAT.INF"), get("PLAIN.INF"));
  more("<Alt-Z>y");
  ASSERT_EQ(TheDisplay.lay.layer_count, 1);
  more("<Alt-G>I<Home><Enter><Ctrl-Y>FLAT<Enter>");
  EXPECT_EQ(TheDisplay.modes.flat, 1);
  ASSERT_EQ(TheDisplay.lay.layer_count, 8);
  more("<Alt-F>");
  EXPECT_EQ(TheDisplay.modes.flat, 0);
  EXPECT_EQ(Look::take().tables, before.tables);
  EXPECT_EQ(Look::take().body, before.body);
}

TEST_F(InfoSession, DamagedFileOnDiskLeavesTheDesign) {
  build();
  more("<F2>I<Ctrl-Y>DESIGN<Enter>");
  const std::string good = get("DESIGN.INF");
  put("BAD.INF", good.substr(0, good.size() - 3));
  const Look before = Look::take();
  const int b = beeps();
  // BAD.INF comes before DESIGN.INF in the list.
  more("<Alt-G>I<Down><Enter>x");
  EXPECT_TRUE(shown("Info file is damaged, nothing loaded...press any key"));
  EXPECT_EQ(beeps(), b + 1);
  EXPECT_EQ(Look::take().body, before.body);
  EXPECT_EQ(Look::take().tables, before.tables);
}

TEST_F(InfoSession, FailedWriteKeepsThePreviousFile) {
  build();
  more("<F2>I<Ctrl-Y>DESIGN<Enter>");
  const std::string first = get("DESIGN.INF");
  design::write_into(0, 20, 0, "changed");
  // A full disk after 100 bytes.
  dos::fail_writes_after(100);
  more("<F2>I<Enter>x");
  EXPECT_TRUE(shown("\nCan't write DESIGN.INF: No space left on device...press any key"));
  EXPECT_EQ(get("DESIGN.INF"), first);
  dos::reset_faults();
  more("<F2>I<Enter>");
  EXPECT_NE(get("DESIGN.INF"), first);
  EXPECT_EQ(get("DESIGN.INF.BAK"), first);
}

TEST_F(InfoSession, DbaseCodeFileOfTheDesign) {
  design::make_box(2, 10, 6, 30, 1, 0x1F);
  design::write_into(1, 4, 12, "Name:");
  design::make_field("NAME", 4, 18, 10, 0x70);
  more("<F2>I<Ctrl-Y>FORM<Enter>");
  // After FORM.INF the code command offers FORM.PRG.
  more("<F2>d<Enter>");
  EXPECT_EQ(get("FORM.PRG"), "SET COLOR TO W+/\r\n"
                             "CLEAR\n"
                             "SET COLOR TO W+/B\r\n"
                             "@2,10 CLEAR TO 6,30\r\n"
                             "@4,12 SAY \"Name:\"\r\n"
                             "@2,10 TO 6,30 DOUBLE\r\n"
                             "SET COLOR TO /W\r\n"
                             "@4,18 SAY NAME\r\n"
                             "SET COLOR TO W+/\r\n"
                             "READ\n");
  // Cancelled: a second beep after the prompt's own.
  const int b = beeps();
  more("<F2>d<Esc>");
  EXPECT_EQ(beeps(), b + 2);
}

TEST_F(InfoSession, FlatModeCodeIsTheScreenWithoutTheStatusLine) {
  design::make_box(2, 10, 6, 30, 0, 0x1F);
  design::write_into(1, 4, 12, "in box");
  design::make_field("F", 8, 0, 3, 0x70);
  design::write_into(0, 0, 72, "under");
  more("<Alt-F><F2>d<Ctrl-Y>FLAT<Enter>");
  ASSERT_TRUE(shown(" 00,00"));  // the status line was up
  const std::string prg = get("FLAT.PRG");
  EXPECT_NE(prg.find("@0,72 SAY \"under\"\r\n"), std::string::npos) << prg;
  // The box is text of the screen now, its border included.
  EXPECT_NE(prg.find("@4,10 SAY \"\xB3 in box            \xB3\"\r\n"), std::string::npos) << prg;
  EXPECT_NE(prg.find("@8,0 SAY \"F  \"\r\n"), std::string::npos) << prg;
  EXPECT_EQ(prg.find(" TO 6,30"), std::string::npos) << prg;
  EXPECT_EQ(prg.find("GET"), std::string::npos) << prg;
  EXPECT_EQ(prg.find("READ"), std::string::npos) << prg;
}

TEST_F(InfoSession, FlatModeCodeHoldsTheBoxesOfTheTopRowsAndTheyStayShown) {
  const int box = design::make_box(0, 0, 2, 30, 1, 0x1F);
  design::write_into(box, 1, 2, "on the top rows");
  more("<Alt-F><F2>d<Ctrl-Y>TOP<Enter>");
  const std::string prg = get("TOP.PRG");
  EXPECT_NE(prg.find("@0,0 SAY \"\xC9\xCD\xCD"), std::string::npos) << prg;
  EXPECT_NE(prg.find("@1,0 SAY \"\xBA on the top rows"), std::string::npos) << prg;
  // The prompt's rows show the box again afterwards, once the save's note
  // has gone with the next key.
  EXPECT_EQ(s.row(0).substr(0, 13), "Saved TOP.PRG");
  more("<Ins><Ins>");
  EXPECT_EQ(s.ch(0, 0), 0xC9);
  EXPECT_EQ(s.ch(1, 0), 0xBA);
  EXPECT_EQ(s.ch(1, 2), 'o');
  EXPECT_EQ(TheDisplay.modes.flat, 1);
}

TEST_F(InfoSession, CodeIsOfTheScreenAsShownWithoutAnInfoSaveFirst) {
  design::make_box(3, 10, 8, 30, 0, 0x1F);
  // What Make All Lines Join leaves: joins on the screen, not yet in the box.
  write_string_at(3, 20, "\xC2", 0x1F);
  write_string_at(8, 20, "\xC1", 0x1F);
  more("<F2>d<Ctrl-Y>JOIN<Enter>");
  const std::string prg = get("JOIN.PRG");
  EXPECT_NE(prg.find("@3,10 TO 8,30 \r\n@3,20 SAY \"\xC2\"\r\n@8,20 SAY \"\xC1\"\r\n"), std::string::npos) << prg;
}

TEST_F(InfoSession, CodeStyleChoosesTheProgramForTheSession) {
  design::make_field("QTY", 4, 18, 5, 0x70);
  more("<F2>d<Ctrl-Y>PLAIN<Enter>");
  EXPECT_EQ(get("PLAIN.PRG").substr(0, 14), "SET COLOR TO W");
  more("<F10><Left><Enter><Down><Enter>");
  EXPECT_EQ(Programs.code_style, CodeStyle::kHarbour);
  more("<F2>d<Ctrl-Y>FORM<Enter>");
  const std::string prg = get("FORM.PRG");
  EXPECT_EQ(prg.substr(0, 25), "FUNCTION FORM( lNew )\r\n\r\n") << prg;
  EXPECT_NE(prg.find("   @ 4, 18 SAY QTY"), std::string::npos) << prg;
  // Esc keeps the style; the menu bar opens on the entry again, the list on the style.
  more("<F10><Enter><Esc>");
  EXPECT_EQ(Programs.code_style, CodeStyle::kHarbour);
  more("<F10><Enter><Up><Enter>");
  EXPECT_EQ(Programs.code_style, CodeStyle::kDbase);
}

TEST(CodeStyle, TheListShowsBothStylesWithTheChosenOneSelected) {
  Session s;
  ASSERT_TRUE(s.run("<F10><Left><Enter><Down>"));
  // Under the menu bar's place: the framed list, the bar on the second entry.
  EXPECT_EQ(design::text_at(5, 59, 17), "dBASE III        ");
  EXPECT_EQ(design::text_at(6, 59, 17), "Harbour / Clipper");
  EXPECT_EQ(s.attr(6, 59), 0x70);
  EXPECT_EQ(s.attr(5, 59), 0x0F);
  EXPECT_EQ(s.ch(4, 58), 0xD5);
  EXPECT_EQ(s.ch(7, 78), 0xBE);
  Session t;
  Programs.code_style = CodeStyle::kHarbour;
  ASSERT_TRUE(t.run("<F10><Left><Enter>"));
  EXPECT_EQ(t.attr(6, 59), 0x70);
}

namespace {
// A design the fuzzer found: 80 Layers of a 25-row screen, with as many
// Cells as the heap takes.
std::vector<uint8_t> full50_design() {
  std::ifstream in(std::string(SOLKAVER_SOURCE_DIR) + "/fuzz/regressions/info_file/heap-limit-save", std::ios::binary);
  std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fuzz input's first byte picks the target's options; the rest is the file.
  return std::vector<uint8_t>(input.begin() + (input.empty() ? 0 : 1), input.end());
}
}  // namespace

// Loaded on a 50-row screen its background grows past the heap limit: the
// heap-limit message deletes boxes until the design is below it again, and
// the file saved then loads back.
TEST_F(InfoSession, ADesignPastTheHeapLimitOnceLoadedSavesAFileThatLoadsBack) {
  const std::vector<uint8_t> full = full50_design();
  ASSERT_GT(full.size(), size_t(30000));
  std::ofstream(s.dir.path / "FULL50.INF", std::ios::binary)
      .write(reinterpret_cast<const char*>(full.data()), std::streamsize(full.size()));
  more("<Alt-E>");
  ASSERT_EQ(Display.video.rows, 50);
  more("<Alt-G>I<Home><Enter><Ctrl-Y>FULL50<Enter><Space>");
  EXPECT_TRUE(shown("You have exceeded the max heap size"));
  EXPECT_LT(Display.heap.top, kHeapLimit);
  EXPECT_EQ(design_faults(), "");
  more("<F2>I<Ctrl-Y>OUT<Enter>");
  const std::string saved = get("OUT.INF");
  const InfoReadResult read = decode_info(reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
  ASSERT_EQ(read.status, InfoStatus::kOk) << read.why;
  EXPECT_LE(read.design.cells.size(), size_t(kHeapLimit));
  const Look before = Look::take();
  more("<Alt-Z>y<Alt-G>I<Home><Enter><Ctrl-Y>OUT<Enter>");
  EXPECT_FALSE(shown("not enough stack space"));
  EXPECT_FALSE(shown("You have exceeded the max heap size"));
  EXPECT_EQ(Look::take().tables, before.tables);
}
