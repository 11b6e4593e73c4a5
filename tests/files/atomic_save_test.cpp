// Saves as the user makes them (F2 and an entry), against real files with
// faults put in: a full disk, the file size limit, a process killed at each
// step; symlinks, hard links, mode and owner.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "files/files.h"
#include "files/recorder.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {
const char kWriteFailed[] = "Write failed, file not saved...press any key to continue";


struct AtomicSave : ::testing::Test {
  Session s;
  TopRowsRecorder rec;
  void SetUp() override {
    dos::reset_faults();
    s.start();
    pc::set_backend(&rec);
  }
  void TearDown() override { dos::reset_faults(); }

  void more(const std::string& notation) {
    rec.top_rows.clear();
    feed_main_loop(rec, notation);
  }
  bool shown(const std::string& text) const { return rec.shown(text); }
  fs::path at(const std::string& file) const { return s.dir.path / file; }
  void put(const std::string& file, const std::string& bytes) { std::ofstream(at(file), std::ios::binary) << bytes; }
  std::string get(const std::string& file) const {
    std::ifstream in(at(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Temporary files of saves anywhere below the working directory.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (auto& e : fs::recursive_directory_iterator(s.dir.path))
      if (e.path().filename().string().rfind(".solkaver-", 0) == 0) found.push_back(e.path().string());
    return found;
  }
};

// Every writer of the FILE WRITE Menu: its entry and its extension.
const struct Writer {
  const char* entry;
  const char* ext;
} kWriters[] = {{"I", "INF"}, {"F", "MEM"}, {"T", "TXT"}, {"S", "IMG"},
                {"d", "PRG"}, {"A", "ANS"}, {"K", "KPX"}, {"C", "MEM"}};

std::string save_keys(const Writer& w) { return std::string("<F2>") + w.entry + "<Ctrl-Y>DESIGN<Enter>"; }
}  // namespace

TEST_F(AtomicSave, EveryWriterKeepsTheOldFileAndItsBackupUntilTheNewOneIsWhole) {
  more("Some design text");
  for (const Writer& w : kWriters) {
    const std::string file = std::string("DESIGN.") + w.ext;
    put(file, "old file");
    put("DESIGN.BAK", "older backup");
    // A full disk at once, after a few bytes, and a sync that fails.
    for (int fault = 0; fault < 3; fault++) {
      if (fault == 0) dos::fail_writes_after(0);
      if (fault == 1) dos::fail_writes_after(5);
      if (fault == 2) dos::fail_syncs(1);
      more(save_keys(w) + "x");
      dos::reset_faults();
      EXPECT_TRUE(shown(kWriteFailed)) << file << " fault " << fault;
      EXPECT_EQ(get(file), "old file") << file << " fault " << fault;
      EXPECT_EQ(get("DESIGN.BAK"), "older backup") << file << " fault " << fault;
      EXPECT_TRUE(temporaries().empty()) << file << " fault " << fault;
    }
    more(save_keys(w));
    EXPECT_FALSE(shown(kWriteFailed)) << file;
    EXPECT_NE(get(file), "old file") << file;
    EXPECT_FALSE(get(file).empty()) << file;
    EXPECT_EQ(get("DESIGN.BAK"), "old file") << file;
    EXPECT_TRUE(temporaries().empty()) << file;
  }
}

TEST_F(AtomicSave, AWritePastTheFileSizeLimitIsReportedAndNothingIsLost) {
  // As the program does at start-up: the write fails instead of killing it.
  struct sigaction ignore{}, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  more("A design larger than a kilobyte");  // the Info file holds every Cell: 4 KB
  put("DESIGN.INF", "old design");
  put("DESIGN.BAK", "older backup");
  rlimit small = was;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  more(save_keys(kWriters[0]) + "x");
  setrlimit(RLIMIT_FSIZE, &was);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_TRUE(shown(kWriteFailed));
  EXPECT_EQ(get("DESIGN.INF"), "old design");
  EXPECT_EQ(get("DESIGN.BAK"), "older backup");
  EXPECT_TRUE(temporaries().empty());
  more(save_keys(kWriters[0]));
  EXPECT_GT(get("DESIGN.INF").size(), size_t(1024));
}

// The save killed before each of its steps in turn (in a child process):
// the name holds the whole old file or the whole new one, the .BAK the
// previous backup or the old file, and the next save cleans up.
TEST_F(AtomicSave, ASaveInterruptedAtEveryStepLeavesTheOldFileOrTheNewOneWhole) {
  more("The new design");
  // The Info file, the program, and a file with a second hard link (written
  // in place once its old bytes are in the .BAK).
  const struct {
    Writer w;
    bool linked;
  } kRuns[] = {{kWriters[0], false}, {kWriters[4], false}, {kWriters[4], true}};
  for (const auto& [w, linked] : kRuns) {
    const std::string file = std::string("DESIGN.") + w.ext;
    std::set<std::pair<std::string, std::string>> seen;
    int completed_at = -1;
    for (int steps = 0; steps < 200 && completed_at < 0; steps++) {
      fs::remove(at(file));
      fs::remove(at("OTHER.LNK"));
      put(file, "old file");
      if (linked) fs::create_hard_link(at(file), at("OTHER.LNK"));
      put("DESIGN.BAK", "older backup");
      for (const std::string& t : temporaries()) fs::remove(t);
      std::fflush(nullptr);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        dos::interrupt_after(steps);
        more(save_keys(w));
        _exit(0);
      }
      int st = 0;
      ASSERT_EQ(waitpid(pid, &st, 0), pid);
      ASSERT_TRUE(WIFEXITED(st)) << st;
      if (WEXITSTATUS(st) == 0) {
        completed_at = steps;
      } else {
        ASSERT_EQ(WEXITSTATUS(st), dos::kInterruptedStatus);
      }
      seen.insert({get(file), get("DESIGN.BAK")});
      if (linked) {
        EXPECT_EQ(get("OTHER.LNK"), get(file));
      }
    }
    ASSERT_GT(completed_at, 3) << file;  // the save has steps to interrupt
    more(save_keys(w));  // the save the children made, in this process
    const std::string whole = get(file);
    for (auto& [name, backup] : seen) {
      EXPECT_TRUE(name == "old file" || name == whole) << file << ": " << name.size() << " bytes";
      // A hard-linked file has its old bytes in the .BAK before it is written in place.
      if (name == "old file" && !linked) {
        EXPECT_EQ(backup, "older backup") << file;
      } else {
        EXPECT_TRUE(backup == "older backup" || backup == "old file") << file;
      }
    }
    EXPECT_TRUE(seen.count({whole, "old file"})) << file;
    // A temporary file a killed save left behind is removed by the next one.
    fs::remove(at(file));
    fs::remove(at("OTHER.LNK"));
    put(file, "old file");
    if (linked) fs::create_hard_link(at(file), at("OTHER.LNK"));
    fs::remove(at("DESIGN.BAK"));
    const pid_t pid = fork();
    if (pid == 0) {
      dos::interrupt_after(completed_at - 1);
      more(save_keys(w));
      _exit(0);
    }
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(temporaries().empty()) << file;
    more(save_keys(w));
    EXPECT_TRUE(temporaries().empty()) << file;
  }
}

TEST_F(AtomicSave, LinksModeAndOwnerAreKept) {
  more("New bytes");
  fs::create_directory(at("real"));
  put("real/TARGET.INF", "old target");
  fs::create_symlink("real/TARGET.INF", at("LINKED.INF"));
  put("HARD.INF", "old hard");
  fs::create_hard_link(at("HARD.INF"), at("real/OTHER.INF"));
  put("MODE.INF", "old mode");
  fs::permissions(at("MODE.INF"), fs::perms(0640));
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(at("MODE.INF").c_str(), 12345, 23456), 0);
  }
  for (const char* name : {"LINKED", "HARD", "MODE"}) more(std::string("<F2>I<Ctrl-Y>") + name + "<Enter>");
  const std::string design = get("MODE.INF");
  ASSERT_GT(design.size(), size_t(100));
  // The symlink stays one; its target takes the design, the .BAK is beside the target.
  EXPECT_TRUE(fs::is_symlink(at("LINKED.INF")));
  EXPECT_EQ(get("real/TARGET.INF"), design);
  EXPECT_EQ(get("real/TARGET.BAK"), "old target");
  EXPECT_FALSE(fs::exists(at("LINKED.BAK")));
  // Both names of the hard-linked file see the new bytes.
  EXPECT_EQ(get("HARD.INF"), design);
  EXPECT_EQ(get("real/OTHER.INF"), design);
  EXPECT_EQ(fs::hard_link_count(at("HARD.INF")), 2u);
  EXPECT_EQ(get("HARD.BAK"), "old hard");
  // Mode and owner.
  struct stat st;
  ASSERT_EQ(stat(at("MODE.INF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
  }
  EXPECT_EQ(get("MODE.BAK"), "old mode");
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(AtomicSave, LeftoversNeverBlockASave) {
  more("Saved over its own backup");
  // What an earlier, killed save of an older program left: not ours to
  // delete, and in nobody's way.
  put("SOLKAVER.$$$", "left over");
  put("X.BAK", "old");
  more("<F2>I<Ctrl-Y>X.BAK<Enter>");
  EXPECT_GT(get("X.BAK").size(), size_t(100));
  EXPECT_EQ(get("SOLKAVER.$$$"), "left over");
  more("<F2>I<Ctrl-Y>X.BAK<Enter>");
  EXPECT_GT(get("X.BAK").size(), size_t(100));
  EXPECT_TRUE(temporaries().empty());
}
