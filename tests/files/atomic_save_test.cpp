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
// What a failed save of `file` says, with the system's reason.
std::string write_failed(const std::string& file, const char* reason) {
  return "Can't write " + file + ": " + reason + "...press any key to continue";
}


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
  // The files the test puts down are new to the program: what it saw of an
  // earlier file of the name (and would ask about) does not count.
  void put(const std::string& file, const std::string& bytes) {
    std::ofstream(at(file), std::ios::binary) << bytes;
    Files.known_files.clear();
  }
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
    const std::string file = std::string("DESIGN.") + w.ext, backup = file + ".BAK";
    put(file, "old file");
    put(backup, "older backup");
    // A full disk at once, after a few bytes, and a sync that fails.
    for (int fault = 0; fault < 3; fault++) {
      if (fault == 0) dos::fail_writes_after(0);
      if (fault == 1) dos::fail_writes_after(5);
      if (fault == 2) dos::fail_syncs(1);
      more(save_keys(w) + "x");
      dos::reset_faults();
      EXPECT_TRUE(shown(write_failed(file, "No space left on device"))) << file << " fault " << fault;
      EXPECT_EQ(get(file), "old file") << file << " fault " << fault;
      EXPECT_EQ(get(backup), "older backup") << file << " fault " << fault;
      EXPECT_TRUE(temporaries().empty()) << file << " fault " << fault;
    }
    more(save_keys(w));
    EXPECT_FALSE(shown("Can't write")) << file;
    EXPECT_TRUE(shown("Saved " + file)) << file;
    EXPECT_NE(get(file), "old file") << file;
    EXPECT_FALSE(get(file).empty()) << file;
    EXPECT_EQ(get(backup), "old file") << file;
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
  put("DESIGN.INF.BAK", "older backup");
  rlimit small = was;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  more(save_keys(kWriters[0]) + "x");
  setrlimit(RLIMIT_FSIZE, &was);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_TRUE(shown(write_failed("DESIGN.INF", "File too large")));
  EXPECT_EQ(get("DESIGN.INF"), "old design");
  EXPECT_EQ(get("DESIGN.INF.BAK"), "older backup");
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
    const std::string file = std::string("DESIGN.") + w.ext, backup = file + ".BAK";
    std::set<std::pair<std::string, std::string>> seen;
    int completed_at = -1;
    for (int steps = 0; steps < 200 && completed_at < 0; steps++) {
      fs::remove(at(file));
      fs::remove(at("OTHER.LNK"));
      put(file, "old file");
      if (linked) fs::create_hard_link(at(file), at("OTHER.LNK"));
      put(backup, "older backup");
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
      seen.insert({get(file), get(backup)});
      if (linked) {
        EXPECT_EQ(get("OTHER.LNK"), get(file));
      }
    }
    ASSERT_GT(completed_at, 3) << file;  // the save has steps to interrupt
    more(save_keys(w));  // the save the children made, in this process
    const std::string whole = get(file);
    for (auto& [name, held] : seen) {
      EXPECT_TRUE(name == "old file" || name == whole) << file << ": " << name.size() << " bytes";
      // The old file goes to the .BAK before the new one takes the name:
      // once the new one is there, the .BAK holds the one before it.
      if (name == whole) {
        EXPECT_EQ(held, "old file") << file;
      } else {
        EXPECT_TRUE(held == "older backup" || held == "old file") << file;
      }
    }
    EXPECT_TRUE(seen.count({whole, "old file"})) << file;
    // A temporary file a killed save left behind is removed by the next one.
    fs::remove(at(file));
    fs::remove(at("OTHER.LNK"));
    put(file, "old file");
    if (linked) fs::create_hard_link(at(file), at("OTHER.LNK"));
    fs::remove(at(backup));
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
  EXPECT_EQ(get("real/TARGET.INF.BAK"), "old target");
  EXPECT_FALSE(fs::exists(at("LINKED.INF.BAK")));
  // Both names of the hard-linked file see the new bytes.
  EXPECT_EQ(get("HARD.INF"), design);
  EXPECT_EQ(get("real/OTHER.INF"), design);
  EXPECT_EQ(fs::hard_link_count(at("HARD.INF")), 2u);
  EXPECT_EQ(get("HARD.INF.BAK"), "old hard");
  // Mode and owner.
  struct stat st;
  ASSERT_EQ(stat(at("MODE.INF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
  }
  EXPECT_EQ(get("MODE.INF.BAK"), "old mode");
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

namespace {
void write_behind(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

ino_t inode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_ino;
}
}  // namespace

// A file another program changed since this one loaded or saved it (its
// size, time or inode) is overwritten only when the user says so.
TEST_F(AtomicSave, AFileChangedOnDiskIsOverwrittenOnlyWhenTheUserSaysSo) {
  const std::string kQuestion = "D.INF changed on disk since it was loaded: overwrite? (Y/N)";
  more("Mine");
  more("<F2>I<Ctrl-Y>D<Enter>");
  const std::string mine = get("D.INF");
  // Saved again untouched: no question.
  more("<F2>I<Enter>");
  EXPECT_FALSE(shown(kQuestion));
  EXPECT_TRUE(get("D.INF.BAK") == mine);
  // Written by someone else (a new file of the same size, so only the inode
  // and the time tell), then No, then Yes.
  fs::remove(at("D.INF"));
  write_behind(at("D.INF"), std::string(mine.size(), 'o'));
  more("<F2>I<Enter>n");
  EXPECT_TRUE(shown(kQuestion));
  EXPECT_TRUE(get("D.INF") == std::string(mine.size(), 'o'));
  EXPECT_TRUE(get("D.INF.BAK") == mine);
  EXPECT_TRUE(temporaries().empty());
  more("<F2>I<Enter>y");
  const std::vector<uint8_t> now = info_file_bytes();
  EXPECT_TRUE(get("D.INF") == std::string(now.begin(), now.end()));
  EXPECT_TRUE(get("D.INF.BAK") == std::string(mine.size(), 'o'));
  // A file loaded, then changed in place: the same question.
  more("<Alt-G>I<Home><Enter><Ctrl-Y>D<Enter>");
  write_behind(at("D.INF"), "theirs");
  more("<F2>I<Enter><Enter>");
  EXPECT_TRUE(shown(kQuestion));
  EXPECT_EQ(get("D.INF"), "theirs");
}

// Two saves of one file under way at once: the second to finish finds
// that the file is no longer the one it began with and saves nothing, so
// neither save is lost without a word; no temporary name stays behind.
TEST(RivalSaves, TheSecondOfTwoSavesAtOnceIsRefused) {
  TempDir d;
  dos::set_working_dir(d.str());
  auto read = [&](const char* name) {
    std::ifstream in(d.path / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (bool existed : {true, false}) {
    fs::remove(d.path / "F.INF");
    fs::remove(d.path / "F.INF.BAK");
    if (existed) write_behind(d.path / "F.INF", "old");
    dos::Replacement a, b;
    ASSERT_EQ(a.begin("F.INF", "F.INF.BAK"), dos::Replacement::Begun::kReady);
    ASSERT_EQ(b.begin("F.INF", "F.INF.BAK"), dos::Replacement::Begun::kReady);
    ASSERT_EQ(a.write("first", 5), 0);
    ASSERT_EQ(b.write("second", 6), 0);
    EXPECT_EQ(a.install(), 0);
    EXPECT_EQ(b.install(), dos::Replacement::kChanged) << existed;
    EXPECT_EQ(read("F.INF"), "first");
    EXPECT_EQ(read("F.INF.BAK"), existed ? "old" : "");
    for (const auto& e : fs::directory_iterator(d.path))
      EXPECT_NE(e.path().filename().string().rfind(".solkaver-", 0), 0u) << e.path();
  }
  dos::set_working_dir("");
}

// The same with two processes saving one file over and over, started
// together: every save that says it is done is in the file or its backup.
TEST(RivalSaves, TwoProcessesSavingOneFileLoseNoSaveSilently) {
  TempDir d;
  int refused = 0;
  for (int round = 0; round < 40; round++) {
    write_behind(d.path / "F.INF", "old");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    pid_t kids[2];
    for (int k = 0; k < 2; k++) {
      kids[k] = fork();
      ASSERT_GE(kids[k], 0);
      if (kids[k] == 0) {
        ::close(go[1]);
        char c;
        (void)!::read(go[0], &c, 1);
        dos::set_working_dir(d.str());
        const std::string mine = "save of process " + std::to_string(k);
        dos::Replacement r;
        if (r.begin("F.INF", "F.INF.BAK") != dos::Replacement::Begun::kReady) _exit(3);
        if (r.write(mine.data(), mine.size()) != 0) _exit(3);
        const int installed = r.install();
        _exit(installed == 0 ? 0 : installed == dos::Replacement::kChanged ? 1 : 2);
      }
    }
    ::close(go[0]);
    ::close(go[1]);  // both start now
    for (int k = 0; k < 2; k++) {
      int st = 0;
      ASSERT_EQ(waitpid(kids[k], &st, 0), kids[k]);
      ASSERT_TRUE(WIFEXITED(st));
      ASSERT_LE(WEXITSTATUS(st), 1) << "round " << round;
      if (WEXITSTATUS(st) == 1) {
        refused++;
        continue;
      }
      std::ifstream f(d.path / "F.INF", std::ios::binary), b(d.path / "F.INF.BAK", std::ios::binary);
      const std::string file(std::istreambuf_iterator<char>(f), {}), backup(std::istreambuf_iterator<char>(b), {});
      const std::string mine = "save of process " + std::to_string(k);
      EXPECT_TRUE(file == mine || backup == mine) << "round " << round << ": the save of process " << k << " is lost";
    }
    for (const auto& e : fs::directory_iterator(d.path))
      EXPECT_NE(e.path().filename().string().rfind(".solkaver-", 0), 0u) << e.path();
  }
  std::printf("two processes, 40 rounds: %d saves refused\n", refused);
}

// A file with a second name is written in place: a shorter design leaves
// nothing of the longer one after it.
TEST_F(AtomicSave, AHardLinkedFileSavedShorterKeepsNoTailOfTheOldOne) {
  more("<Down><Down><Alt-B>S<Right><Right><Right><Down><Down><Enter>");
  more("<F2>I<Ctrl-Y>D<Enter>");
  const std::string longer = get("D.INF");
  fs::create_hard_link(at("D.INF"), at("L.INF"));
  more("<Alt-Z>Yx<F2>I<Enter>");
  const std::vector<uint8_t> shorter = info_file_bytes();
  ASSERT_LT(shorter.size(), longer.size());
  EXPECT_EQ(get("D.INF"), std::string(shorter.begin(), shorter.end()));
  EXPECT_EQ(get("L.INF"), get("D.INF"));
  EXPECT_EQ(get("D.INF.BAK"), longer);
}

// Temporary names of saves (a live process's, or one the kill of a save
// left) are no second name of the file: it is still replaced whole, never
// written in place; a backup that is already the old file stays it.
TEST_F(AtomicSave, LeftoverLinksNeverMakeASaveWriteInPlace) {
  more("Saved");
  more("<F2>I<Ctrl-Y>D<Enter>");
  const std::string first = get("D.INF");
  // A link under the name a running process's save would give it (pid 1
  // always runs), and the backup made a second name of the file, as a save
  // killed between its two renames leaves it.
  fs::create_hard_link(at("D.INF"), at(".solkaver-1-Zz9Zz9"));
  fs::remove(at("D.INF.BAK"));
  fs::create_hard_link(at("D.INF"), at("D.INF.BAK"));
  const ino_t before = inode(at("D.INF"));
  more(" again<F2>I<Enter>");
  EXPECT_NE(inode(at("D.INF")), before);
  EXPECT_NE(get("D.INF"), first);
  EXPECT_EQ(get("D.INF.BAK"), first);
  EXPECT_EQ(get(".solkaver-1-Zz9Zz9"), first);
}

namespace {
// Another program writes the file while the question waits for its answer.
struct WriterAtTheQuestion : TopRowsRecorder {
  fs::path file;
  bool written = false;
  Input wait_input() override {
    if (!written && headless::row_text(0).find("changed on disk") != std::string::npos) {
      write_behind(file, "written meanwhile");
      written = true;
    }
    return TopRowsRecorder::wait_input();
  }
};
}  // namespace

// Changed once more while the user was asked: the save finds the file is
// not the one it was asked about, writes nothing and says so.
TEST(RivalSaves, AFileChangedWhileTheSaveRunsIsNotOverwritten) {
  Session s;
  s.start();
  WriterAtTheQuestion rec;
  rec.file = s.dir.path / "D.INF";
  pc::set_backend(&rec);
  auto more = [&](const std::string& keys) {
    rec.top_rows.clear();
    feed_main_loop(rec, keys);
  };
  more("Mine<F2>I<Ctrl-Y>D<Enter>");
  write_behind(rec.file, "theirs");
  more("<F2>I<Enter>y<Space>");
  EXPECT_TRUE(rec.shown("File changed on disk while it was saved, not saved...press any key to continue"));
  std::ifstream in(rec.file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "written meanwhile");
  EXPECT_EQ(design_faults(), "");
  pc::set_backend(&s.hl);
}
