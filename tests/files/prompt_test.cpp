// The file-name prompt, the directory list, the backup and the checked save.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "boxes_shape/box_checks.h"
#include "files/files.h"
#include "harness.h"
#include "files/recorder.h"

namespace fs = std::filesystem;

namespace {
struct Prompt : ::testing::Test {
  Session s;
  Recorder rec;
  void SetUp() override {
    dos::reset_faults();
    pc::set_backend(&rec);
    start_at(s, 12, 40);
  }
  void TearDown() override { dos::reset_faults(); }

  void keys(const std::string& notation) {
    std::string error;
    if (!headless::parse_keys(notation, rec.keys, error)) ADD_FAILURE() << error;
  }
  int beeps() const { return rec.beeps(); }
  // Whether row 1 began with `text` at some key wait.
  bool seen_on_row1(const std::string& text) const {
    for (auto& v : rec.seen)
      if (v.row(1).compare(0, text.size(), text) == 0) return true;
    return false;
  }

  void put(const std::string& file, const std::string& text) {
    std::ofstream(s.dir.path / file, std::ios::binary) << text;
  }
  std::string get(const std::string& file) {
    std::ifstream in(s.dir.path / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& file) { return fs::exists(s.dir.path / file); }

  // The save a prompt gave, or the bytes a load read.
  SaveFile pending;
  FileRead got;

  // Runs one prompt with the given keys; they must end it. 1 when a file
  // was given.
  int ask(const std::string& notation, const char* prompt, const char* ext, int writing, ListPos& pos,
          char* name = Files.prompt.current_name) {
    rec.seen.clear();
    keys(notation);
    try {
      if (writing) {
        pending = ask_save_file(name, prompt, ext, pos);
        return pending ? 1 : 0;
      }
      got = ask_and_read(name, prompt, ext, pos);
      return got ? 1 : 0;
    } catch (const headless::KeysExhausted&) {
      ADD_FAILURE() << "the keys ran out: " << notation;
      return -1;
    }
  }
  int commit(const std::string& data) {
    SaveFile file = std::move(pending);
    return file.commit(data);
  }
  int save(const std::string& keys, const char* ext = "PRG") {
    return ask(keys, "PRG file to write: ", ext, 1, Files.prompt.prg_save);
  }
  int load(const std::string& keys, const char* ext = "INF") {
    return ask(keys, "Info file name to load: ", ext, 0, Files.prompt.info_load);
  }
  int save_text(const std::string& keys, const std::string& data) {
    int r = save(keys);
    if (r != 1) return r;
    return commit(data);
  }
  std::string load_text() {
    EXPECT_TRUE(got);
    return std::string(got.bytes.begin(), got.bytes.end());
  }
};

const std::string kFrameBottom = "╘═════════════╛";
}  // namespace

TEST_F(Prompt, FirstSaveOffersTheWildcardAndEnterOpensTheList) {
  Snapshot before = Snapshot::take();
  const int b = beeps();
  EXPECT_EQ(save("<Enter><Esc>"), 0);
  ASSERT_EQ(rec.seen.size(), 2u);
  const Seen& prompt = rec.seen[0];
  EXPECT_EQ(prompt.row(0), "PRG file to write: *.PRG" + std::string(80 - 24, ' '));
  EXPECT_EQ(prompt.row(1), std::string(80, ' '));
  EXPECT_EQ(prompt.attr(0, 0), 0x0F);
  EXPECT_EQ(prompt.attr(0, 19), 0x70);  // the editable field
  EXPECT_EQ(prompt.attr(0, 79), 0x70);
  EXPECT_EQ(prompt.cursor_row, 0);
  EXPECT_EQ(prompt.cursor_col, 19);
  // An empty directory: the list holds "new name/wc" alone, just tall enough.
  const Seen& list = rec.seen[1];
  EXPECT_EQ(list.list(1), "new name/wc  ");
  EXPECT_EQ(list.row(2).substr(0, kFrameBottom.size()), kFrameBottom);
  EXPECT_EQ(list.attr(1, 1), 0x70);
  EXPECT_STREQ(Files.prompt.current_name, "*.PRG");
  EXPECT_EQ(beeps(), b + 1);
  expect_same(before, Snapshot::take());
  EXPECT_EQ(s.cursor_row(), 12);
  EXPECT_EQ(s.cursor_col(), 40);
  EXPECT_FALSE(s.cursor_hidden());
  // Esc on a plain name, and an emptied name, cancel with a beep.
  EXPECT_EQ(save("<Ctrl-Y>FOO<Esc>"), 0);
  EXPECT_EQ(save("<Ctrl-Y><Enter>"), 0);
  EXPECT_EQ(beeps(), b + 3);
  EXPECT_FALSE(exists("FOO.PRG"));
  expect_same(before, Snapshot::take());
}

TEST_F(Prompt, TypedNamesGetTheDefaultExtension) {
  struct {
    const char* keys;
    const char* file;
  } cases[] = {
      {"foo<Enter>", "FOO.PRG"},     {"FOO.BAR<Enter>", "FOO.BAR"},  {"FOO.<Enter>", "FOO"},
      {"a:baz<Enter>", "BAZ.PRG"},   {"sub.d\\x<Enter>", "sub.d/X.PRG"}, {"sub.d/y<Home><Left>", "sub.d/Y.PRG"},
      {"long_linux_name<Enter>", "LONG_LINUX_NAME.PRG"},
  };
  fs::create_directory(s.dir.path / "sub.d");
  for (auto& c : cases) {
    ASSERT_EQ(save(std::string("<Ctrl-Y>") + c.keys), 1) << c.keys;
    // The save names the file it writes; the buffer offers it to the next command.
    EXPECT_EQ(pending.name(), Files.prompt.current_name) << c.keys;
    EXPECT_EQ(commit("data"), 1) << c.keys;
    EXPECT_EQ(get(c.file), "data") << c.keys;
  }
  // The next command starts from the last name, with its own extension.
  EXPECT_STREQ(Files.prompt.current_name, "LONG_LINUX_NAME.PRG");
  EXPECT_EQ(ask("<Esc>", "Info file name to save: ", "INF", 1, Files.prompt.info_save), 0);
  EXPECT_EQ(rec.seen[0].row(0).substr(0, 47), "Info file name to save: LONG_LINUX_NAME.INF    ");
  // So does a load.
  put("FOO.INF", "info");
  ASSERT_EQ(load("<Home><Enter><Ctrl-Y>foo<Enter>"), 1);
  EXPECT_EQ(got.name, "FOO.INF");
}

TEST_F(Prompt, TheFirstCharacterTypedReplacesTheOfferedName) {
  struct {
    const char* offered;  // the name of the last command, offered again
    const char* keys;
    const char* file;
  } cases[] = {
      {"", "CUST<Enter>", "CUST.PRG"},                  // over the offered *.PRG
      {"DESIGN.INF", "cust<Enter>", "CUST.PRG"},        // over DESIGN.PRG
      {"DESIGN.INF", "<End><Left>X<Enter>", "DESIGN.PRG"},  // a cursor key first keeps it for editing
      {"DESIGN.INF", "<Right><Right>X<Enter>", "DEXIGN.PRG"},
      {"DESIGN.INF", "<Del>N<Enter>", "NSIGN.PRG"},     // so does an editing key
      {"DESIGN.INF", "<Ins>N<Enter>", "N.PRG"},         // the insert toggle does not
  };
  for (auto& c : cases) {
    std::strcpy(Files.prompt.current_name, c.offered);
    EXPECT_EQ(save_text(c.keys, "data"), 1) << c.keys;
    EXPECT_EQ(get(c.file), "data") << c.keys;
    TheDisplay.modes.insert_mode = 'O';
  }
}

TEST_F(Prompt, LoadListsSortedPlainFilesOfTheDefaultExtension) {
  for (const char* n : {"b.inf", "ABCDEFGH.INF", "A.INF", "toolongname.inf", "c.prg", "sp ace.inf", ".hid.inf"})
    put(n, n);
  fs::create_directory(s.dir.path / "dir.inf");
  ASSERT_EQ(::mkfifo((s.dir.path / "fifo.inf").c_str(), 0644), 0);
  Snapshot before = Snapshot::take();
  // Down Down Enter: ABCDEFGH.INF, open for reading, its position kept.
  EXPECT_EQ(load("<Down><Down><Enter>"), 1);
  const Seen& list = rec.seen[0];
  EXPECT_EQ(list.list(1), "new name/wc  ");
  EXPECT_EQ(list.list(2), "A.INF        ");
  EXPECT_EQ(list.list(3), "ABCDEFGH.INF ");
  EXPECT_EQ(list.list(4), "B.INF        ");
  EXPECT_EQ(list.row(5).substr(0, kFrameBottom.size()), kFrameBottom);
  EXPECT_STREQ(Files.prompt.current_name, "ABCDEFGH.INF");
  EXPECT_EQ(load_text(), "ABCDEFGH.INF");
  EXPECT_EQ(Files.prompt.info_load.selected, 2);
  expect_same(before, Snapshot::take());
  // The list reopens there; Esc leaves the position as it was.
  EXPECT_EQ(load("<Up><Esc>"), 0);
  EXPECT_EQ(rec.seen[0].attr(3, 1), 0x70);
  EXPECT_EQ(Files.prompt.info_load.selected, 2);
  // After a load from another directory the list shows that directory's files.
  fs::create_directory(s.dir.path / "sub");
  put("sub/A.INF", "in sub");
  put("sub/Z.INF", "z");
  EXPECT_EQ(load("<Home><Enter><Ctrl-Y>sub\\a<Enter>"), 1);
  EXPECT_EQ(load_text(), "in sub");
  EXPECT_EQ(load("<Esc>"), 0);
  EXPECT_EQ(rec.seen[0].list(2), "A.INF        ");
  EXPECT_EQ(rec.seen[0].list(3), "Z.INF        ");
}

TEST_F(Prompt, WildcardsListWhatDosWouldMatch) {
  for (const char* n : {"A.PRG", "ABC.PRG", "BA.PRG", "ABCDEFGH.PRG", "A.INF", "AXE"}) put(n, n);
  struct {
    const char* typed;
    std::vector<std::string> listed;
  } cases[] = {
      {"A*", {"A.PRG", "ABC.PRG", "ABCDEFGH.PRG"}},
      {"*.*", {"A.PRG", "ABC.PRG", "ABCDEFGH.PRG", "BA.PRG"}},  // the extension becomes the default
      {"?BC*", {"ABC.PRG", "ABCDEFGH.PRG"}},
      {"A??", {"A.PRG", "ABC.PRG"}},
      {"ABCDEFG?", {"ABCDEFGH.PRG"}},
  };
  for (auto& c : cases) {
    // Esc: a wildcard name still opens the list.
    EXPECT_EQ(save(std::string("<Ctrl-Y>") + c.typed + "<Esc><Esc>"), 0) << c.typed;
    const Seen& list = rec.seen.back();
    EXPECT_EQ(list.list(1), "new name/wc  ");
    for (size_t i = 0; i < c.listed.size(); i++)
      EXPECT_EQ(list.list(int(i) + 2), (c.listed[i] + "             ").substr(0, 13)) << c.typed;
    EXPECT_EQ(list.row(int(c.listed.size()) + 2).substr(0, kFrameBottom.size()), kFrameBottom) << c.typed;
  }
  // "new name/wc" goes back to the prompt, where a "?" name is emptied.
  EXPECT_EQ(save("<Ctrl-Y>A?C<Enter><Enter><Esc>"), 0);
  EXPECT_EQ(rec.seen.back().row(0).substr(0, 24), "PRG file to write:      ");
  // A chosen name keeps the drive in front of it; the file is opened as listed.
  std::strcpy(Files.prompt.current_name, "C:A*");
  EXPECT_EQ(save("<Enter><Down><Enter>"), 1);
  EXPECT_STREQ(Files.prompt.current_name, "C:A.PRG");
  pending = SaveFile();  // left without a commit
  EXPECT_EQ(get("A.PRG"), "A.PRG");
  EXPECT_FALSE(exists("A.PRG.BAK"));
}

TEST_F(Prompt, AtMostFiftyNineNamesAreListed) {
  for (int i = 0; i < 70; i++) put("F" + std::to_string(100 + i) + ".TXT", "x");
  EXPECT_EQ(ask("<End><Enter>", "Text file name to load: ", "TXT", 0, Files.prompt.text_load), 1);
  ASSERT_EQ(rec.seen.size(), 2u);
  EXPECT_EQ(rec.seen[0].row(24).substr(0, kFrameBottom.size()), kFrameBottom);
  EXPECT_EQ(rec.seen[1].list(23), "F158.TXT     ");  // entry 59, the last
  EXPECT_STREQ(Files.prompt.current_name, "F158.TXT");
  EXPECT_EQ(Files.prompt.text_load.selected, 59);
  EXPECT_EQ(Files.prompt.text_load.first, 37);
  EXPECT_EQ(load_text(), "x");
}

// Each file keeps a backup of its own, named after its whole name: the
// program and the Info file of one design never take each other's.
TEST_F(Prompt, SavingOverAFileKeepsABackupOfItsOwn) {
  put("DESIGN.PRG", "old prg");
  put("DESIGN.BAK", "older");
  put("DESIGN.INF", "old inf");
  Snapshot before = Snapshot::take();
  EXPECT_EQ(save_text("<Ctrl-Y>design<Enter>", "new prg"), 1);
  EXPECT_EQ(get("DESIGN.PRG"), "new prg");
  EXPECT_EQ(get("DESIGN.PRG.BAK"), "old prg");
  // The save names its file until the next key; then the screen is as before.
  EXPECT_EQ(s.row(0).substr(0, 17), "Saved DESIGN.PRG ");
  clear_note();
  expect_same(before, Snapshot::take());  // the prompt and the note are gone

  EXPECT_EQ(ask("<Enter>", "Info file name to save: ", "INF", 1, Files.prompt.info_save), 1);
  EXPECT_EQ(commit("new inf"), 1);
  EXPECT_EQ(get("DESIGN.INF"), "new inf");
  EXPECT_EQ(get("DESIGN.INF.BAK"), "old inf");
  EXPECT_EQ(get("DESIGN.PRG.BAK"), "old prg");
  EXPECT_EQ(get("DESIGN.BAK"), "older");  // not a backup of either

  // A backup saved over has a backup too.
  EXPECT_EQ(save_text("<Ctrl-Y>DESIGN.BAK<Enter>", "bak saved"), 1);
  EXPECT_EQ(get("DESIGN.BAK"), "bak saved");
  EXPECT_EQ(get("DESIGN.BAK.BAK"), "older");
  EXPECT_EQ(std::distance(fs::directory_iterator(s.dir.path), fs::directory_iterator{}), 7);  // + solkaver.hlp

  // A file found whatever its case is saved again under its own name.
  put("mixed.Prg", "old mixed");
  EXPECT_EQ(save_text("<Ctrl-Y>mixed<Enter>", "new mixed"), 1);
  EXPECT_EQ(get("mixed.Prg"), "new mixed");
  EXPECT_FALSE(exists("MIXED.PRG"));
  EXPECT_EQ(get("MIXED.PRG.BAK"), "old mixed");
}

TEST_F(Prompt, AFailedSaveLeavesThePreviousFileUnderItsName) {
  put("DESIGN.PRG", "old prg");
  put("DESIGN.BAK", "older");
  struct {
    const char* what;
    void (*fault)();
  } faults[] = {
      {"short write", [] { dos::fail_writes_after(3); }},
      {"nothing written", [] { dos::fail_writes_after(0); }},
      {"close", [] { dos::fail_closes(1); }},
  };
  const std::string kMessage = "Can't write DESIGN.PRG: No space left on device...press any key to continue";
  for (auto& f : faults) {
    Snapshot before = Snapshot::take();
    int b = beeps();
    ASSERT_EQ(save("<Ctrl-Y>DESIGN<Enter><Space>"), 1);
    f.fault();
    const std::string data = "a whole new program";
    EXPECT_EQ(commit(data), 0) << f.what;
    EXPECT_TRUE(seen_on_row1(kMessage)) << f.what;
    EXPECT_EQ(beeps(), b + 1) << f.what;
    EXPECT_EQ(get("DESIGN.PRG"), "old prg") << f.what;
    expect_same(before, Snapshot::take());
    dos::reset_faults();
  }
  // A new file that cannot be written is not left behind half done.
  dos::fail_writes_after(2);
  EXPECT_EQ(save_text("<Ctrl-Y>OTHER<Enter><Space>", "abcdef"), 0);
  EXPECT_FALSE(exists("OTHER.PRG"));
  // A backup saved over keeps its bytes when the save fails.
  put("KEEP.BAK", "keep me");
  dos::fail_writes_after(1);
  EXPECT_EQ(save_text("<Ctrl-Y>KEEP.BAK<Enter><Space>", "abcdef"), 0);
  EXPECT_EQ(get("KEEP.BAK"), "keep me");
  EXPECT_FALSE(exists("SOLKAVER.$$$"));
}

TEST_F(Prompt, ASaveThatCannotStartLeavesTheFileUnderItsName) {
  put("DESIGN.PRG", "old prg");
  // The new file cannot be created after the old one became the .BAK.
  dos::fail_creates(1);
  EXPECT_EQ(save("<Ctrl-Y>DESIGN<Enter><Space>"), 0);
  EXPECT_TRUE(seen_on_row1("Can't open DESIGN.PRG: Permission denied...press any key to continue"));
  EXPECT_EQ(get("DESIGN.PRG"), "old prg");
  EXPECT_FALSE(exists("DESIGN.PRG.BAK"));
  // No backup can be made (a directory has its name): the file is not touched.
  fs::create_directory(s.dir.path / "DESIGN.PRG.BAK");
  Snapshot before = Snapshot::take();
  EXPECT_EQ(save("<Ctrl-Y>DESIGN<Enter><Space>"), 0);
  EXPECT_TRUE(seen_on_row1("Can't create backup DESIGN.PRG.BAK: Is a directory...press any key to continue"));
  EXPECT_EQ(get("DESIGN.PRG"), "old prg");
  expect_same(before, Snapshot::take());
}

TEST_F(Prompt, FilesThatCannotBeOpenedShowTheirMessage) {
  put("RO.INF", "read only");
  fs::permissions(s.dir.path / "RO.INF", fs::perms::owner_read | fs::perms::group_read);
  ASSERT_EQ(::mkfifo((s.dir.path / "PIPE.INF").c_str(), 0644), 0);
  fs::create_directory(s.dir.path / "DIR.INF");
  // Each message names the file and the system's reason; a load's ends in a blank.
  struct {
    const char* keys;
    int writing;
    const char* message;
    const char* name;  // the name shown on row 0 while the message waits
    int result;
  } cases[] = {
      {"<Enter><Ctrl-Y>MISSING<Enter><Space>", 0,
       "Can't open MISSING.INF: No such file or directory...press any key to continue ", "MISSING.INF", 0},
      {"<Enter><Ctrl-Y>SUB\\MISSING<Enter><Space>", 0,
       "Can't open MISSING.INF: No such file or directory...press any key to continue ", "SUB\\MISSING.INF", 0},
      {"<Enter><Ctrl-Y>PIPE<Enter><Space>", 0, "Can't open PIPE.INF: Not a regular file...press any key to continue ",
       "PIPE.INF", 0},
      {"<Enter><Ctrl-Y>DIR<Enter><Space>", 0, "Can't open DIR.INF: Is a directory...press any key to continue ",
       "DIR.INF", 0},
      {"<Enter><Ctrl-Y>RO<Enter>", 0, nullptr, nullptr, 1},  // loading needs no write access
      {"<Ctrl-Y>RO<Enter><Space>", 1, "Can't open RO.INF: Permission denied...press any key to continue", "RO.INF", 0},
      {"<Ctrl-Y>PIPE<Enter><Space>", 1, "Can't open PIPE.INF: Not a regular file...press any key to continue",
       "PIPE.INF", 0},
  };
  // Something on row 1, to see where each message ends.
  write_string_at(1, 0, std::string(80, 'X').c_str(), 0x07);
  for (auto& c : cases) {
    Snapshot before = Snapshot::take();
    rec.seen.clear();
    int r = ask(c.keys, c.writing ? "Info file name to save: " : "Info file name to load: ", "INF", c.writing,
                c.writing ? Files.prompt.info_save : Files.prompt.info_load);
    EXPECT_EQ(r, c.result) << c.keys;
    if (c.message) {
      EXPECT_TRUE(seen_on_row1(std::string(c.message) + "X")) << c.keys;
      EXPECT_EQ(rec.seen.back().row(0).substr(0, 24 + std::strlen(c.name)), std::string(24, ' ') + c.name) << c.keys;
    }
    if (r == 1) {
      EXPECT_EQ(load_text(), "read only");
    }
    expect_same(before, Snapshot::take());
  }
  EXPECT_EQ(get("RO.INF"), "read only");
  EXPECT_FALSE(exists("RO.INF.BAK"));
}

TEST_F(Prompt, EachCommandReopensItsListWhereItWasLeft) {
  auto more = [&](const std::string& notation) {
    rec.seen.clear();
    feed_main_loop(rec, notation);
  };
  // The row of the list's bar at the key wait before the last (the list starts at row 1).
  auto bar_row = [&] {
    if (rec.seen.size() < 2) return -1;
    const Seen& v = rec.seen[rec.seen.size() - 2];
    for (int r = 1; r < 24; r++)
      if (v.attr(r, 1) == 0x70) return r;
    return -1;
  };
  // A.*, B.* and C.* of every kind, saved by the program itself.
  for (char entry : {'I', 'S', 'K', 'T'})
    for (const char* name : {"A", "B", "C"}) more(std::string("<F2>") + entry + "<Ctrl-Y>" + name + "<Enter>");
  ASSERT_TRUE(exists("C.INF") && exists("C.IMG") && exists("C.KPX") && exists("C.TXT"));
  struct {
    const char* left;    // leaves a list on an entry (C, the third file, or B)
    const char* opened;  // opens another command's list
    int bar;             // where its bar stands
  } cases[] = {
      {"<Alt-G>S<Down><Down><Down><Enter>", "<Alt-G>K", 4},  // the two image loads share
      {"<Alt-G>K<Home><Down><Enter>", "<Alt-G>S", 2},
      {"<Alt-G>T<Home><Down><Down><Down><Enter>", "<Alt-G>S", 2},  // text keeps its own
      {"<Alt-G>I<Home><Down><Down><Enter>", "<Alt-O>", 3},  // Info load and overlay share
      {"<Alt-O><Home><Down><Enter>", "<Alt-G>I", 2},
      {"<F2>S<Ctrl-Y>*<Enter><Down><Down><Enter>", "<F2>K<Ctrl-Y>*<Enter>", 3},  // the image saves share
      {"<F2>T<Ctrl-Y>*<Enter><Home><Down><Enter>", "<F2>K<Ctrl-Y>*<Enter>", 3},
      {"<F2>I<Ctrl-Y>*<Enter><Home><Enter><Esc><Esc>", "<Alt-G>I", 2},  // saves apart from loads
  };
  for (auto& c : cases) {
    more(c.left);
    more(std::string(c.opened) + "<Esc>");
    EXPECT_EQ(bar_row(), c.bar) << c.left << " then " << c.opened;
  }
}
