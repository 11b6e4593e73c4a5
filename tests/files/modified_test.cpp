// The modified state (changes not saved in an Info file), the title that
// shows it, and the emergency Info file written when the program is killed.
#include <fstream>
#include <iterator>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/undo.h"
#include "files/emergency.h"
#include "files/files.h"
#include "files/recorder.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {
struct Modified : ::testing::Test {
  Session s;
  void SetUp() override { s.start(); }
  void put(const std::string& file, const std::string& bytes) {
    std::ofstream(s.dir.path / file, std::ios::binary) << bytes;
  }
  std::string get(const std::string& file) {
    std::ifstream in(s.dir.path / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

std::string emergency() { return emergency_save(emergency_design()).file; }
}  // namespace

TEST_F(Modified, TheTitleShowsTheFileAndChangesNotSaved) {
  EXPECT_FALSE(design_modified());
  EXPECT_EQ(design_title(), "SOLKAVER");
  s.more("Hello");
  EXPECT_TRUE(design_modified());
  EXPECT_EQ(design_title(), "SOLKAVER *");
  s.more("<F2>I<Ctrl-Y>FORM<Enter>");
  EXPECT_EQ(design_title(), "SOLKAVER - FORM.INF");
  // Other files do not count: only an Info file holds the whole design.
  s.more("!<F2>T<Ctrl-Y>FORM<Enter>");
  EXPECT_EQ(design_title(), "SOLKAVER - FORM.TXT *");
  s.more("<F2>I<Enter>");
  EXPECT_EQ(design_title(), "SOLKAVER - FORM.INF");
  // A load is the new starting point; an overlay is a change.
  s.more("<Alt-Z>Y<Alt-G>I<Down><Enter>");
  EXPECT_FALSE(design_modified());
  s.more("<Alt-O><Down><Enter>");
  EXPECT_TRUE(design_modified());
}

TEST_F(Modified, AnEmergencySaveTakesANewNameAndLoadsBack) {
  EXPECT_EQ(emergency(), "");  // nothing to lose
  s.more("Work not saved<F10><Right>B");  // text, then a menu left open
  const std::vector<uint8_t> design = encode_info(capture_info_design());
  // Taken names, whatever their case or kind, are passed over.
  put("RESC0001.INF", "someone's file");
  fs::create_symlink("nowhere/at/all", s.dir.path / "resc0002.inf");
  EXPECT_EQ(emergency(), "RESC0003.INF");
  EXPECT_EQ(get("RESC0001.INF"), "someone's file");
  EXPECT_TRUE(fs::is_symlink(s.dir.path / "resc0002.inf"));
  EXPECT_FALSE(fs::exists(s.dir.path / "nowhere"));
  const std::string saved = get("RESC0003.INF");
  EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), design);
  // It is listed by Alt-G and loads back to the same design.
  s.more("<Esc><Esc><Alt-Z>Y");
  ASSERT_NE(encode_info(capture_info_design()), design);
  s.more("<Alt-G>I<Down><Down><Enter>");
  EXPECT_STREQ(Files.prompt.current_name, "RESC0003.INF");
  EXPECT_EQ(encode_info(capture_info_design()), design);
  EXPECT_FALSE(design_modified());
  EXPECT_EQ(emergency(), "");
  // Opened from the command line, the same.
  s.more("<Alt-Z>Y");
  EXPECT_TRUE(design_modified());
  EXPECT_EQ(load_info_named("RESC0003"), 1);
  EXPECT_FALSE(design_modified());
}

namespace {
// A box with text in it, and text beside it.
constexpr char kBox[] =
    "typed<Down><Down><Right><Right><Alt-B><Enter><Down><Down><Down><Down><Right><Right><Right><Right><Right><Right>"
    "<Right><Right><Right><Right><Enter><Up><Up><Left><Left><Left><Grey+>kept<Grey->";

// The keys of a command that the program is ended in the middle of.
const struct Interrupted {
  const char* name;
  const char* keys;
} kInterrupted[] = {
    {"block drag", "<F6><Up><Up><Left><Left><F3><Down><Down><Right>"},
    {"size box", "<F4><Right><Right><Down>"},
    {"drag", "<F3><Right><Right><Down>"},
    {"drag all", "<Alt-F3><Right><Down>"},
    {"copy", "<F8><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right>"},
};
}  // namespace

// Ended (as by a fault, in the handler: nothing unwinds) at a key wait
// inside a command, the program keeps the design of the command before,
// which loads: never the half-done state of the one in progress.
TEST(EmergencyFile, InsideACommandHoldsTheLastCompletedDesign) {
  for (const Interrupted& c : kInterrupted) {
    Session s;
    ASSERT_TRUE(s.run(kBox));
    const std::vector<uint8_t> completed = encode_info(capture_info_design());
    std::vector<uint8_t> when_ended;
    std::string file;
    s.hl.on_exhausted = [&] {
      when_ended = encode_info(capture_info_design());
      file = emergency_save(emergency_design()).file;
    };
    s.more(c.keys);
    ASSERT_EQ(file, "RESC0001.INF") << c.name;
    EXPECT_NE(when_ended, completed) << c.name << ": the command had changed nothing yet";
    std::ifstream in(s.dir.path / file, std::ios::binary);
    const std::vector<uint8_t> saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const InfoReadResult read = decode_info(saved.data(), saved.size());
    EXPECT_EQ(read.status, InfoStatus::kOk) << c.name << ": " << read.why;
    EXPECT_TRUE(saved == completed) << c.name;
  }
}

// Where the working directory cannot take the file, $HOME does, then the
// temporary directory; where none can, each one's reason is told.
TEST_F(Modified, AnEmergencyFileGoesWhereItCanBeWrittenOrSaysWhyNot) {
  EnvKeeper env{"HOME", "TMPDIR"};
  TempDir home, tmp;
  setenv("HOME", home.str().c_str(), 1);
  setenv("TMPDIR", tmp.str().c_str(), 1);
  s.more("Work not saved");
  const std::vector<uint8_t> design = encode_info(capture_info_design());
  auto bytes = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  // The working directory removed.
  TempDir gone;
  const std::string kept_dir = dos::working_dir();
  dos::set_working_dir((gone.path / "removed").string());
  EmergencySave saved = emergency_save(emergency_design());
  EXPECT_EQ(saved.file, home.str() + "/RESC0001.INF");
  EXPECT_EQ(bytes(saved.file), design);
  // Its create refused (as in a read-only directory), and $HOME's too.
  dos::fail_creates(2);
  saved = emergency_save(emergency_design());
  EXPECT_EQ(saved.file, tmp.str() + "/RESC0001.INF");
  EXPECT_EQ(bytes(saved.file), design);
  // Every disk full: nothing is left anywhere, and the reasons are told.
  dos::set_working_dir(kept_dir);
  dos::fail_writes_after(0);
  saved = emergency_save(emergency_design());
  dos::reset_faults();
  EXPECT_EQ(saved.file, "");
  EXPECT_NE(saved.why.find("the working directory: No space left on device"), std::string::npos) << saved.why;
  EXPECT_NE(saved.why.find(home.str() + ": No space left on device"), std::string::npos) << saved.why;
  for (const auto* dir : {&s.dir, &home, &tmp})
    for (const auto& e : std::filesystem::directory_iterator(dir->path))
      EXPECT_NE(e.path().filename().string().rfind(".solkaver-", 0), 0u) << e.path();
  // Past the file size limit (SIGXFSZ ignored, as the program has it): the
  // write fails and says so, in a child, as the limit is the process's.
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit small{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &small);
    const EmergencySave limited = emergency_save(emergency_design());
    _exit(limited.file.empty() && limited.why.find("File too large") != std::string::npos ? 0 : 1);
  }
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
}


// Every load that replaces the design asks before changes not saved are
// given up: No keeps them, Yes loads; a design without changes is not asked for.
TEST(LoadOverChanges, EveryLoadAsksBeforeChangesNotSavedAreLost) {
  const std::string kQuestion = "Changes not saved: load anyway? (Y/N)";
  Session s;
  s.start();
  TopRowsRecorder rec;
  pc::set_backend(&rec);
  auto more = [&](const std::string& keys) {
    rec.top_rows.clear();
    feed_main_loop(rec, keys);
  };
  more("Saved<F2>I<Ctrl-Y>L<Enter><F2>S<Ctrl-Y>L<Enter><F2>T<Ctrl-Y>L<Enter><F2>F<Ctrl-Y>L<Enter>"
       "<F2>K<Ctrl-Y>L<Enter><F2>C<Ctrl-Y>C<Enter>");
  const struct {
    char entry;
    const char* file;
  } kLoads[] = {{'I', "L"}, {'S', "L"}, {'T', "L"}, {'F', "L"}, {'K', "L"}, {'C', "C"}};
  for (const auto& l : kLoads) {
    const std::string load = std::string("<Alt-G>") + l.entry + "<Home><Enter><Ctrl-Y>" + l.file + "<Enter>";
    more("<Home>Changed");
    more(load + "n");
    EXPECT_TRUE(rec.shown(kQuestion)) << l.entry;
    EXPECT_EQ(headless::row_text(0).substr(0, 7), "Changed") << l.entry;
    more(load + "y");
    EXPECT_EQ(headless::row_text(0).substr(0, 7), "Saved  ") << l.entry;
    EXPECT_EQ(design_faults(), "") << l.entry;
  }
  // Loaded from an Info file and not changed since: no question.
  more("<Alt-G>I<Home><Enter><Ctrl-Y>L<Enter>y");
  more("<Alt-G>I<Home><Enter><Ctrl-Y>L<Enter>");
  EXPECT_FALSE(rec.shown(kQuestion));
  pc::set_backend(&s.hl);
}
