// The DOS shell: the design is put aside while an interactive shell runs.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness.h"

namespace fs = std::filesystem;

namespace {
// In PROMPT notation `$_` is a line break and `$g` is '>'. Where `$n` stands, the test against
// real shells expects the working directory, so the prompt is the EXIT sentence, then a line such
// as "/some/dir>".
const char* const kPrompt = "Type EXIT to return to SOLKAVER $_$n$g";

// Characters first, then attributes, so a single string comparison catches a wrong colour as well
// as a wrong letter.
std::string screen() { return headless::screen_text() + headless::screen_attrs(); }

// Looks at the screen while the shell "runs".
struct Probe : headless::Headless {
  std::string screen_during;
  uint16_t cursor_shape_during = 0;
  std::string prompt_during;
  // The call arrives after the program has handed the screen over and before it takes it back, so
  // the state must be copied here, ahead of the base class call. An unset PROMPT is stored as an
  // empty string, because a std::string cannot be built from a null pointer.
  int run_interactive(const std::string& program, const std::vector<std::string>& args) override {
    screen_during = screen();
    cursor_shape_during = pc::machine().cursor_shape;
    const char* p = getenv("PROMPT");
    prompt_during = p ? p : "";
    return Headless::run_interactive(program, args);
  }
};

// Runs the program under the probe until the keys run out.
void run_with(Probe& probe, const std::string& keys) {
  std::string error;
  // A failed ASSERT leaves only this helper, not the calling test; the callers' own check of
  // `probe.shells` then stops them.
  ASSERT_TRUE(headless::parse_keys(keys, probe.keys, error)) << error;
  pc::set_backend(&probe);
  // Running out of scripted keys is the normal end of a run, so the exception is swallowed; any
  // other exception still fails the test.
  try {
    run_program();
  } catch (const headless::KeysExhausted&) {
  }
}

// Sets SHELL for one scope and puts the old state back on destruction, even when an ASSERT returns
// early. A null value removes the variable, while "" leaves it set but empty; `had` keeps the same
// distinction for the restore.
struct ShellEnv {
  std::string saved;
  bool had = false;
  explicit ShellEnv(const char* value) {
    // The value is copied because a later setenv may invalidate the pointer getenv returned.
    if (const char* v = getenv("SHELL")) saved = v, had = true;
    if (value) setenv("SHELL", value, 1);
    else unsetenv("SHELL");
  }
  ~ShellEnv() {
    if (had) setenv("SHELL", saved.c_str(), 1);
    else unsetenv("SHELL");
  }
};
}  // namespace

TEST(DosShell, HandsOverAndTakesBackTheScreenUnchanged) {
  ShellEnv env("/bin/bash");
  Session s;
  s.run("ab<Down>");
  std::string before = screen();
  int row = s.cursor_row(), col = s.cursor_col();
  Probe probe;
  std::string error;
  // The key goes into the probe, which becomes the backend on the next line; the session is
  // therefore continued with an empty key string.
  ASSERT_TRUE(headless::parse_keys("<Alt-X>", probe.keys, error));
  pc::set_backend(&probe);
  EXPECT_TRUE(s.more(""));
  ASSERT_EQ(probe.shells.size(), 1u);
  // While the shell runs: a cleared screen in the background's colour, a
  // normal cursor, the prompt setting in the environment.
  std::string blank_rows, colour_rows;
  for (int r = 0; r < 25; r++) blank_rows += std::string(80, ' ') + "\n";
  // Each attribute appears as two hex digits, so a row is 160 digits and a line break; 0f is
  // bright white on black.
  for (int r = 0; r < 25; r++) {
    for (int c = 0; c < 80; c++) colour_rows += "0f";
    colour_rows += "\n";
  }
  EXPECT_EQ(probe.screen_during, blank_rows + colour_rows);
  EXPECT_EQ(probe.cursor_shape_during, 0x0607);
  EXPECT_EQ(probe.prompt_during, kPrompt);
  // Afterwards: the design exactly as it was, the setting kept.
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(s.cursor_row(), row);
  EXPECT_EQ(s.cursor_col(), col);
  EXPECT_EQ(pc::machine().cursor_shape, 0x0607);
  // A saved screen that was not released would leave the heap top higher, and an unbalanced hide
  // or show of the cursor a depth other than 0.
  EXPECT_EQ(TheDisplay.heap.top, 2000);
  EXPECT_EQ(TheDisplay.video.cursor_depth, 0);
  EXPECT_STREQ(getenv("PROMPT"), kPrompt);
  EXPECT_EQ(probe.beeps(), 0);
}

TEST(DosShell, ProgramAndArguments) {
  struct Case {
    const char* shell;
    const char* expected;
  } cases[] = {
      {"/bin/bash", "/bin/bash"},
      {"/usr/bin/zsh", "/usr/bin/zsh"},
      {"/bin/dash", "/bin/dash"},
      {"/usr/bin/fish", "/bin/sh"},  // not a Bourne shell: /bin/sh runs instead
      {"", "/bin/sh"},
      {nullptr, "/bin/sh"},
  };
  for (const Case& c : cases) {
    ShellEnv env(c.shell);
    Session s;
    Probe probe;
    run_with(probe, "<Alt-X>");
    ASSERT_EQ(probe.shells.size(), 1u);
    const std::vector<std::string>& run = probe.shells[0];
    // After `-c` and the script, which is not checked here, sh takes the next argument as `$0` and
    // the rest as `$1` and `$2`: the shell to start and its directory.
    ASSERT_EQ(run.size(), 6u);
    EXPECT_EQ(run[0], c.expected);
    EXPECT_EQ(run[1], "-c");
    EXPECT_EQ(run[3], "solkaver");
    EXPECT_EQ(run[4], c.expected);
    EXPECT_EQ(run[5], s.dir.str());  // the shell starts in the working directory
  }
}

TEST(DosShell, AShellThatCannotStartJustReturns) {
  ShellEnv env("/bin/bash");
  Session s;
  // The failed start is simulated by the session's own backend, which still records the attempt,
  // hence one entry in `shells`.
  s.hl.shell_status = -1;
  s.run("ab");
  std::string before = screen();
  s.more("<Alt-X>");
  EXPECT_EQ(s.hl.shells.size(), 1u);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(s.beeps(), 0);
}

TEST(DosShell, NoRoomOnTheSaveHeapStartsNothing) {
  Session s;
  s.run("");
  // The top is raised by hand so that saving the screen fails. No key follows Alt-X, so the
  // message is still waiting on row 0 when it is read.
  TheDisplay.heap.top = 17000;
  s.more("<Alt-X>");
  EXPECT_TRUE(s.hl.shells.empty());
  EXPECT_EQ(s.row(0).substr(0, 37), "screen heap corrupted...press any key");
}

// The start-up script for real: each shell gets its prompt and leaves on
// EXIT, and the temporary directory is gone afterwards.
namespace {
// The status stays -1 if the spawn fails or a signal ends the shell, which no real exit code (0 to
// 255) can be mistaken for.
struct RealRun {
  int status = -1;
  std::string output;
};

RealRun run_for_real(const std::vector<std::string>& argv, const fs::path& home, const fs::path& tmp,
                     const std::string& input, const std::string& extra_env) {
  fs::path in = home / "input.txt", out = home / "output.txt";
  std::ofstream(in) << input;
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home.string(), "TMPDIR=" + tmp.string(),
                                  "TERM=dumb", std::string("PROMPT=") + kPrompt};
  // This must come before the pointers are collected: growing `env` later could move its strings
  // and leave `envp` dangling.
  if (!extra_env.empty()) env.push_back(extra_env);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order added, so stderr joins stdout only once that is the output file.
  // Interactive shells write their prompt to stderr, and the test looks for it there.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);  // no terminal to fall back on
  pid_t pid = -1;
  RealRun r;
  if (posix_spawn(&pid, argv[0].c_str(), &fa, &attr, args.data(), envp.data()) == 0) {
    int st = 0;
    // WNOHANG returns 0 while the child runs. At 10 ms a turn, turn 2000 kills a hung shell, and
    // the loop goes on until the child is reaped.
    for (int waited = 0; waitpid(pid, &st, WNOHANG) == 0; waited++) {
      if (waited == 2000) kill(pid, SIGKILL);  // about 20 s
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  std::ifstream o(out);
  std::stringstream ss;
  ss << o.rdbuf();
  r.output = ss.str();
  return r;
}
}  // namespace

TEST(DosShell, TheShellShowsThePromptAndLeavesOnExit) {
  struct Case {
    const char* shell;
    const char* user_rc;  // the user's own start-up file, read first
  } cases[] = {
      {"/bin/bash", ".bashrc"},
      {"/bin/dash", ".shrc"},
      {"/bin/sh", ".shrc"},
      {"/usr/bin/zsh", ".zshrc"},
  };
  for (const Case& c : cases) {
    // A shell that is not installed is skipped, not failed.
    if (!fs::exists(c.shell)) continue;
    for (const char* leave : {"EXIT", "exit"}) {
      SCOPED_TRACE(std::string(c.shell) + " " + leave);
      ShellEnv env(c.shell);
      Session s;
      Probe probe;
      // This run only captures the command line the program would start; `run_for_real` then
      // executes it.
      run_with(probe, "<Alt-X>");
      ASSERT_EQ(probe.shells.size(), 1u);
      fs::path home = s.dir.path / "home", tmp = s.dir.path / "tmp";
      fs::create_directories(home);
      fs::create_directories(tmp);
      // A user prompt that must give way, and an alias that must stay.
      std::ofstream(home / c.user_rc) << "PS1='user> '\nalias hello='echo user-rc-read'\n";
      std::vector<std::string> argv = probe.shells[0];
      // `${SOLKAVER_RCDIR-gone}` gives "gone" only if the variable is unset; one set but empty
      // would print nothing. The line after the leave command shows whether the shell really
      // stopped there.
      std::string input = std::string("hello\necho \"rcdir=${SOLKAVER_RCDIR-gone}\"\n") + leave + "\necho not-reached\n";
      // A plain sh finds its interactive start-up file through ENV, whereas .bashrc and .zshrc are
      // looked up under HOME.
      std::string user_env = std::string(c.user_rc) == ".shrc" ? "ENV=" + (home / ".shrc").string() : "";
      RealRun r = run_for_real(argv, home, tmp, input, user_env);
      // Symbolic links are resolved so that the path matches the one in the prompt.
      std::string dir = fs::canonical(s.dir.path).string();
      EXPECT_EQ(r.status, 0) << r.output;
      // The blank that kPrompt has before `$_` is not expected in the output.
      EXPECT_NE(r.output.find("Type EXIT to return to SOLKAVER\n" + dir + ">"), std::string::npos) << r.output;
      EXPECT_EQ(r.output.find("user> "), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("user-rc-read"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("rcdir=gone"), std::string::npos) << r.output;
      EXPECT_EQ(r.output.find("not-reached"), std::string::npos) << r.output;
      EXPECT_TRUE(fs::is_empty(tmp)) << "the temporary directory is removed";
    }
  }
}
