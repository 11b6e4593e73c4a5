// The terminal backend on a pseudo-terminal: terminal modes, keys, frames,
// timing, the bell, interactive children and restoring the terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/terminal.h"
#include "platform/off_cpu.h"
#include "platform/vt_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point t) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// A pseudo-terminal whose output is collected as it comes.
class Pty {
 public:
  Pty(int rows, int cols) {
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    reader_ = std::thread([this] { read_loop(); });
  }
  ~Pty() {
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }
  std::string path() const { return ttyname(slave_); }

  void type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Bytes typed that no one has read yet.
  int unread() const {
    int n = 0;
    ioctl(slave_, FIONREAD, &n);
    return n;
  }
  void resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Everything written to the terminal so far and not taken yet: a mark
  // written after it comes out after it, however slowly the output flows.
  std::string take() {
    static const std::string kMark = "\x1b_taken\x1b\\";
    EXPECT_EQ(write(slave_, kMark.data(), kMark.size()), ssize_t(kMark.size()));
    std::unique_lock<std::mutex> lock(mu_);
    size_t at = std::string::npos;
    bool came = arrived_.wait_for(lock, std::chrono::seconds(30),
                                  [&] { return (at = out_.find(kMark)) != std::string::npos; });
    EXPECT_TRUE(came) << "the output did not come through";
    std::string s = out_.substr(0, at);
    out_.erase(0, came ? at + kMark.size() : std::string::npos);
    return s;
  }

 private:
  void read_loop() {
    while (!stop_) {
      pollfd pf{master_, POLLIN, 0};
      if (poll(&pf, 1, 10) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mu_);
      out_.append(buf, size_t(n));
      arrived_.notify_all();
    }
  }

  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::condition_variable arrived_;
  std::string out_;
};

// A pseudo-terminal for a program in a child process: both ends closed at
// the end of the scope.
struct PtyPair {
  int master = -1, slave = -1;
  explicit PtyPair(int rows = 25, int cols = 80) {
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) master = slave = -1;
  }
  ~PtyPair() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  bool ok() const { return master >= 0; }
};

// A child process on the slave side of a pseudo-terminal: `body` runs in it
// and must not return. Its standard error is kept apart in a pipe: what a
// dying program says there (the C++ runtime's "terminate called ...")
// belongs to the test, not to the test log, where it would look like a
// crash of the tests.
struct Child {
  pid_t pid = -1;
  int err = -1;
  template <typename Body>
  Child(const PtyPair& pty, Body body) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(pty.master);
      close(fds[0]);
      dup2(fds[1], STDERR_FILENO);
      close(fds[1]);
      body();
      _exit(99);
    }
    close(fds[1]);
    err = fds[0];
  }
  ~Child() {
    if (err >= 0) close(err);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool ok() const { return pid > 0 && err >= 0; }
  // What it wrote to standard error, once it is gone.
  std::string said() {
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(err, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    return out;
  }
  int wait() {
    int st = 0;
    waitpid(pid, &st, 0);
    return st;
  }
};

// The terminal backend on a pseudo-terminal of its own, the program's
// backend, started (each test stops it).
struct Attached {
  Pty pty;
  term::TerminalBackend b;
  explicit Attached(int rows = 25, int cols = 80) : pty(rows, cols), b(pty.slave(), pty.slave()) {
    pc::set_backend(&b);
    b.start();
  }
};

// The program has the terminal again: raw, and `out` repaints the screen in
// full on the alternate screen (its first cell 'A', its last 'Z').
void expect_taken_again(int tty, const std::string& out) {
  termios modes{};
  tcgetattr(tty, &modes);
  EXPECT_FALSE(modes.c_lflag & ICANON) << "raw again";
  VtScreen vt(25, 80);
  vt.feed(out);
  EXPECT_TRUE(vt.alt_screen);
  EXPECT_EQ(vt.glyph(0, 0), uint32_t('A')) << "repainted in full";
  EXPECT_EQ(vt.glyph(24, 79), uint32_t('Z')) << "repainted in full";
}

size_t count(const std::string& s, char c) { return size_t(std::count(s.begin(), s.end(), c)); }

std::string drain(int master, int quiet_ms = 100) {
  std::string out;
  char buf[4096];
  pollfd pf{master, POLLIN, 0};
  while (poll(&pf, 1, quiet_ms) > 0) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

// Output until `done` holds for it (30 s at most, however loaded the host),
// then whatever follows at once.
template <class Done>
std::string read_until(int master, Done done) {
  std::string out;
  char buf[4096];
  pollfd pf{master, POLLIN, 0};
  auto until = Clock::now() + std::chrono::seconds(30);
  while (!done(out) && Clock::now() < until) {
    if (poll(&pf, 1, 100) <= 0) continue;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  EXPECT_TRUE(done(out)) << "not seen in 30 s: " << out;
  return out + drain(master);
}
bool has(const std::string& out, const char* what) { return out.find(what) != std::string::npos; }
// The program's whole first screen: its last cell is 'Z'.
bool whole_screen(const std::string& out) {
  size_t at = out.rfind("\x1b[?1049h");
  return at != std::string::npos && out.find('Z', at) != std::string::npos;
}

// What the program does at its top: a key wait that a signal unwinds ends
// the program for it.
[[noreturn]] void wait_until_ended(term::TerminalBackend& b) {
  for (;;) {
    try {
      b.wait_key();
    } catch (const pc::EndedBySignal& e) {
      b.end_by_signal(e.signal);
    }
  }
}

struct BackendTest : ::testing::Test {
  void SetUp() override { pc::power_on(pc::Adapter::CGA); }
  void TearDown() override { pc::set_backend(nullptr); }
  pc::Machine& m = pc::machine();
};

TEST_F(BackendTest, StartAndStopLeaveTheTerminalAsFound) {
  Pty pty(25, 80);
  termios before{};
  tcgetattr(pty.slave(), &before);
  term::TerminalBackend b(pty.slave(), pty.slave());
  b.start();
  termios during{};
  tcgetattr(pty.slave(), &during);
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) << "Ctrl-C, Ctrl-Z are keys";
  EXPECT_FALSE(during.c_iflag & (IXON | ICRNL)) << "Ctrl-S, Ctrl-Q are keys, Enter stays CR";
  std::string started = pty.take();
  // A write past the file size limit fails instead of killing the program.
  struct sigaction xfsz{};
  sigaction(SIGXFSZ, nullptr, &xfsz);
  EXPECT_EQ(xfsz.sa_handler, SIG_IGN);
  b.stop();
  std::string stopped = pty.take();
  sigaction(SIGXFSZ, nullptr, &xfsz);
  EXPECT_EQ(xfsz.sa_handler, SIG_DFL);

  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  // kitty keeps a key mode stack per screen: push on the alternate one, pop before leaving it.
  EXPECT_LT(started.find("\x1b[?1049h"), started.find("\x1b[>1u"));
  EXPECT_LT(stopped.find("\x1b[<u"), stopped.find("\x1b[?1049l"));
  EXPECT_NE(stopped.find("\x1b>"), std::string::npos);
  EXPECT_NE(stopped.find("\x1b[?1l"), std::string::npos);
  // Mouse reports asked for after the alternate screen, switched off before leaving it.
  EXPECT_LT(started.find("\x1b[?1049h"), started.find("\x1b[?1000h\x1b[?1002h\x1b[?1006h"));
  EXPECT_LT(stopped.find("\x1b[?1006l\x1b[?1002l\x1b[?1000l"), stopped.find("\x1b[?1049l"));
  VtScreen vt(25, 80);
  vt.feed(started);
  EXPECT_TRUE(vt.alt_screen);
  vt.feed("\x1b[?25l" + stopped);
  EXPECT_FALSE(vt.alt_screen);
  EXPECT_TRUE(vt.cursor_visible);
}

TEST_F(BackendTest, KeysArriveDecodedAfterTheScreenIsShown) {
  Attached on;
  auto& [pty, b] = on;
  m.colour_mem[(3 * 80 + 4) * 2] = 'Q';
  m.cursor_row = 3;
  m.cursor_col = 5;
  pty.type("\x1b[Aa\x1bOR\x03\x1b[13;3~");
  EXPECT_EQ(b.wait_key(), 0x4800);
  EXPECT_EQ(b.wait_key(), 0x1E61);
  EXPECT_EQ(b.wait_key(), 0x3D00);
  EXPECT_EQ(b.wait_key(), 0x2E03);
  EXPECT_EQ(b.wait_key(), 0x6A00);
  VtScreen vt(25, 80);
  vt.feed(pty.take());
  EXPECT_EQ(vt.glyph(3, 4), uint32_t('Q'));
  EXPECT_EQ(vt.cursor().row, 3);
  EXPECT_EQ(vt.cursor().col, 5);

  // A lone Esc waits a moment for the rest of a sequence, then is Esc.
  pty.type("\x1b");
  auto t = Clock::now();
  OffCpu waited;
  EXPECT_EQ(b.wait_key(), 0x011B);
  EXPECT_GE(ms_since(t), 25);
  EXPECT_LT(waited.ms(), 500);

  // The start of a sequence read with a key before it, and the program busy
  // for longer than the Esc wait: what has arrived since counts.
  pty.type("a\x1b");
  EXPECT_EQ(b.wait_key(), 0x1E61);
  pty.type("[B");
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * term::kEscWaitMs));
  while (pty.unread() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(b.wait_key(), 0x5000);
  b.stop();
}

// A character code page 437 has no place for is no key: it rings the bell
// and the next key comes through; one it holds is typed.
TEST_F(BackendTest, ACharacterCodePage437CannotHoldRingsTheBell) {
  Attached on;
  auto& [pty, b] = on;
  pty.type("\xE2\x82\xAC" "a\xC3\xA9");
  EXPECT_EQ(b.wait_key(), 0x1E61);
  EXPECT_EQ(b.wait_key(), 0x0082);
  b.stop();
  const std::string out = pty.take();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 1) << "once, for the euro sign";
}

std::string g_test_title;
int g_title_asked = 0;

// The first title goes out with the first frame; after that the title is
// brought up to date when the keys pause, not between keys typed back to back.
TEST_F(BackendTest, TheTitleIsPushedSetWhenItChangesAndPoppedAtTheEnd) {
  Pty pty(25, 80);
  term::TerminalBackend b(pty.slave(), pty.slave());
  pc::set_backend(&b);
  b.set_title_source([] {
    g_title_asked++;
    return g_test_title;
  });
  g_test_title = "SOLKAVER";
  g_title_asked = 0;
  b.start();
  auto typed_after_a_pause = [&pty](const char* keys) {
    return std::thread([&pty, keys] {
      std::this_thread::sleep_for(std::chrono::milliseconds(4 * term::kTitlePauseMs));
      pty.type(keys);
    });
  };
  pty.type("ab");
  EXPECT_EQ(b.wait_key(), 0x1E61);
  EXPECT_EQ(b.wait_key(), 0x3062);
  EXPECT_EQ(g_title_asked, 1) << "the first title at once, then none between keys back to back";
  std::thread later = typed_after_a_pause("a");
  EXPECT_EQ(b.wait_key(), 0x1E61);
  later.join();
  EXPECT_EQ(g_title_asked, 2);
  g_test_title = "SOLKAVER - FORM.INF *\x1b]0;evil\a";  // nothing but printable text reaches the terminal
  later = typed_after_a_pause("a");
  EXPECT_EQ(b.wait_key(), 0x1E61);
  later.join();
  later = typed_after_a_pause("a");
  EXPECT_EQ(b.wait_key(), 0x1E61);
  later.join();
  const std::string during = pty.take();
  b.stop();
  const std::string stopped = pty.take();
  const size_t push = during.find("\x1b[22;0t");
  ASSERT_NE(push, std::string::npos);
  EXPECT_LT(push, during.find("\x1b]2;SOLKAVER\a"));
  EXPECT_EQ(during.find("\x1b]2;SOLKAVER\a", during.find("\x1b]2;SOLKAVER\a") + 1), std::string::npos) << "sent once";
  const size_t changed = during.find("\x1b]2;SOLKAVER - FORM.INF *]0;evil\a");
  EXPECT_NE(changed, std::string::npos);
  EXPECT_EQ(during.find("\x1b]2;", changed + 1), std::string::npos) << "unchanged, not sent again";
  EXPECT_EQ(during.find("\x1b[22;0t", push + 1), std::string::npos);
  EXPECT_NE(stopped.find("\x1b[23;0t"), std::string::npos);
}

// A sequence split between reads is still one key when the rest comes
// within the Esc wait. Whether it did is up to the scheduler: a try where
// the rest came late proves nothing and is made again.
TEST_F(BackendTest, SequenceSplitBetweenReadsIsOneKey) {
  constexpr int kTries = 10;
  int proven = 0;
  for (int attempt = 0; attempt < kTries && !proven; attempt++) {
    Attached on;
    auto& [pty, b] = on;
    pty.type("\x1b[");
    while (pty.unread() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<bool> in_time{false};
    std::thread rest([&] {
      // Typed as soon as the start has been read.
      auto unread_seen = Clock::now();
      while (pty.unread() > 0) {
        unread_seen = Clock::now();
        std::this_thread::yield();
      }
      pty.type("1;5D");
      in_time = ms_since(unread_seen) < term::kEscWaitMs / 2;
    });
    uint16_t key = b.wait_key();
    rest.join();
    b.stop();
    if (!in_time) continue;
    EXPECT_EQ(key, 0x7300);
    proven++;
  }
  EXPECT_EQ(proven, 1) << "the rest never came within half the Esc wait in " << kTries << " tries";
}

TEST_F(BackendTest, ResizeRepaintsInFull) {
  Attached on;
  auto& [pty, b] = on;
  for (int i = 0; i < 25 * 80; i++) {
    m.colour_mem[i * 2] = uint8_t('A' + i % 26);
    m.colour_mem[i * 2 + 1] = uint8_t(1 + i % 15);  // seen on black
  }
  pty.type("x");
  b.wait_key();
  pty.take();
  pty.type("y");
  b.wait_key();
  EXPECT_LT(pty.take().size(), 20u) << "nothing changed";

  pty.resize(30, 100);
  raise(SIGWINCH);
  pty.type("z");
  b.wait_key();
  EXPECT_EQ(b.renderer().rows(), 30);
  EXPECT_EQ(b.renderer().cols(), 100);
  VtScreen vt(30, 100);
  vt.feed("\x1b[?1049h" + pty.take());
  for (int r = 0; r < 30; r++)
    for (int c = 0; c < 100; c++) {
      uint32_t want = r < 25 && c < 80 ? uint32_t('A' + (r * 80 + c) % 26) : uint32_t(' ');
      ASSERT_EQ(vt.glyph(r, c), want) << r << "," << c;
    }
  b.stop();
}

TEST_F(BackendTest, TooSmallTerminalSaysWhatItNeeds) {
  Attached on(24, 80);
  auto& [pty, b] = on;
  pty.type("x");
  b.wait_key();
  std::string out = pty.take();
  EXPECT_NE(out.find("SOLKAVER needs 80x25: enlarge the terminal"), std::string::npos);
  for (int i = 0; i < pc::kVideoBytes; i += 2) ASSERT_NE(m.colour_mem[i], 'S') << "not in video memory";
  b.stop();

  Attached big_on;
  auto& [big, fits] = big_on;
  big.type("x");
  fits.wait_key();
  EXPECT_EQ(big.take().find("SOLKAVER needs"), std::string::npos);
  fits.stop();
}

TEST_F(BackendTest, BellRingsOncePerRunOfTones) {
  struct Tone {
    uint64_t gap_ms, length_ms;
    bool key_wait_before = false;
  };
  struct Case {
    const char* what;
    std::vector<Tone> tones;
    size_t bells;
  };
  std::vector<Tone> siren(195, Tone{0, 10});
  const Case cases[] = {
      {"siren", siren, 1},
      {"two beeps apart", {{0, 10}, {500, 10}}, 2},
      {"two beeps close", {{0, 10}, {50, 10}}, 1},
      {"a key between", {{0, 10}, {0, 10, true}}, 2},
      {"long tone", {{0, 2000}}, 1},
  };
  for (const Case& c : cases) {
    pc::power_on(pc::Adapter::CGA);
    Attached on;
    auto& [pty, b] = on;
    for (const Tone& t : c.tones) {
      if (t.key_wait_before) {
        pty.type("k");
        b.wait_key();
      }
      m.clock_us += t.gap_ms * 1000;
      m.clock_us += t.length_ms * 1000;
      b.tone(440, t.length_ms * 1000);
    }
    b.stop();
    EXPECT_EQ(count(pty.take(), '\a'), c.bells) << c.what;
  }
}

TEST_F(BackendTest, TonesNeverHoldTheProgramUp) {
  Attached on;
  auto& [pty, b] = on;
  pty.type("k");
  b.wait_key();
  pty.take();
  // 20 back-to-back tones of 10 ms machine time (222 busy passes of 45 us each),
  // the screen changing between them.
  OffCpu t;
  for (int i = 0; i < 20; i++) {
    m.colour_mem[i * 2] = 'T';
    pc::speaker_on(100 + i * 10);
    for (int p = 0; p < 222; p++) pc::busy_pass();
  }
  pc::speaker_off();
  EXPECT_LT(t.ms(), 50) << "200 ms of tones";
  EXPECT_EQ(b.held_us(), 0u);
  EXPECT_EQ(count(pty.take(), '\a'), 1u);

  // A tone rings as it starts, not when it ends.
  pty.type("k");
  b.wait_key();
  pc::speaker_on(1760);
  for (int p = 0; p < 50; p++) pc::busy_pass();
  EXPECT_EQ(count(pty.take(), '\a'), 1u);
  pc::speaker_off();
  EXPECT_EQ(count(pty.take(), '\a'), 0u);
  b.stop();
}

// A silent wait keeps real time only where it shows: a screen held for a
// while and then replaced.
TEST_F(BackendTest, SilentWaitKeepsRealTimeWhereItShows) {
  Attached on;
  auto& [pty, b] = on;
  pty.type("k");
  b.wait_key();
  pty.take();
  auto wait_100ms = [] {
    for (int p = 0; p < 2222; p++) pc::busy_pass();
  };

  // The holds add up to the machine time of the wait, but for its last part
  // too short to look at the screen for (under 2 ms), whatever the load on
  // the host.
  auto held_for_the_wait = [&](uint64_t since) {
    uint64_t held = b.held_us() - since;
    EXPECT_GE(held, 95'000u);
    EXPECT_LE(held, 100'000u);
  };

  // 'A' is shown for the wait, then 'B' replaces it.
  pty.type("k");
  auto t = Clock::now();
  uint64_t held = b.held_us();
  m.colour_mem[0] = 'A';
  wait_100ms();
  m.colour_mem[0] = 'B';
  b.wait_key();
  EXPECT_GE(ms_since(t), 95);
  held_for_the_wait(held);
  std::string out = pty.take();
  ASSERT_NE(out.find('A'), std::string::npos) << "the held screen was shown";
  EXPECT_LT(out.find('A'), out.find('B'));

  // Nothing replaces what the wait shows: no time is lost.
  pty.type("k");
  OffCpu off;
  held = b.held_us();
  m.colour_mem[0] = 'C';
  wait_100ms();
  b.wait_key();
  EXPECT_LT(off.ms(), 50);
  EXPECT_LT(b.held_us() - held, 5'000u) << "only the first look (2 ms) that replaced 'B'";

  // Time spent waiting for a key is not owed.
  pty.type("k");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  t = Clock::now();
  b.wait_key();
  held = b.held_us();
  wait_100ms();
  m.colour_mem[0] = 'D';
  pty.type("k");
  b.wait_key();
  EXPECT_GE(ms_since(t), 95);
  held_for_the_wait(held);
  b.stop();
}

// The delay calibration before the first frame is machine time only, and
// comes out as it does without a terminal.
TEST_F(BackendTest, CalibrationTakesNoRealTime) {
  headless::Headless hl;
  pc::set_backend(&hl);
  calibrate_delay();
  const uint16_t headless_value = Display.video.delay_calibration;
  ASSERT_GT(headless_value, 0);

  pc::power_on(pc::Adapter::CGA);
  Attached on;
  auto& [pty, b] = on;
  OffCpu t;
  calibrate_delay();
  EXPECT_LT(t.ms(), 50) << "calibration is about 250 ms of machine time";
  EXPECT_EQ(b.held_us(), 0u);
  EXPECT_EQ(Display.video.delay_calibration, headless_value);
  b.stop();
  EXPECT_EQ(pty.take().find('\x20'), std::string::npos) << "no frame was drawn";
}

TEST_F(BackendTest, RunInteractiveHandsOverTheTerminal) {
  Attached on;
  auto& [pty, b] = on;
  m.colour_mem[0] = 'A';
  m.colour_mem[2 * (25 * 80 - 1)] = 'Z';
  pty.type("x");
  b.wait_key();
  pty.take();
  std::string tty = pty.path();
  // The child sees a cooked terminal, writes to it, and gets its arguments unchanged.
  std::string script = "stty -a <" + tty + " | tr ' ;' '\\n\\n' | grep -qx icanon && echo \"child:$1\" >" + tty;
  EXPECT_EQ(b.run_interactive("sh", {"-c", script, "sh", "a b;c"}), 0);
  std::string out = pty.take();
  size_t child = out.find("child:a b;c");
  ASSERT_NE(child, std::string::npos) << out;
  EXPECT_LT(out.find("\x1b[?1049l"), child);
  EXPECT_LT(out.find("\x1b[2J", out.find("\x1b[?1049l")), child) << "the child starts on a cleared screen";
  EXPECT_GT(out.find("\x1b[?1049h", child), child);
  expect_taken_again(pty.slave(), out);

  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {"sh", {"-c", "exit 3"}, 3},
      {"/nonexistent/program", {}, -1},
      {"sh", {"-c", "kill -TERM $$"}, 128 + SIGTERM},
      {"sh", {"-c", "kill -INT $PPID; exit 0"}, 0},  // Ctrl-C in the child is the child's
  };
  for (const Case& c : cases) EXPECT_EQ(b.run_interactive(c.program, c.args), c.status) << c.program;
  b.stop();
}

TEST_F(BackendTest, TerminalIsRestoredHoweverTheProgramEnds) {
  struct Case {
    std::string what;
    int signal;  // the child dies of it; 0: exits with status 5
    bool sent;   // by another process while the program waits for a key
  };
  std::vector<Case> cases = {{"raised SIGTERM", SIGTERM, false}, {"raised SIGSEGV", SIGSEGV, false},
                             {"terminate", SIGABRT, false},      {"exit_program", 0, false}};
  // Every signal that ends a process and can be caught, sent from outside.
  for (int sig : {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
                  SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
                  SIGSYS,  SIGRTMIN, SIGRTMAX})
    cases.push_back({std::string("sent ") + strsignal(sig), sig, true});
  for (const Case& c : cases) {
    PtyPair pair;
    ASSERT_TRUE(pair.ok());
    const int master = pair.master, slave = pair.slave;
    termios before{};
    tcgetattr(slave, &before);
    Child child(pair, [&] {
      static term::TerminalBackend b(slave, slave);
      b.set_last_words([] { return std::string("last words\n"); });
      b.start();
      if (c.what == "terminate") std::terminate();
      if (c.what == "exit_program") b.exit_program(5);
      if (!c.sent) raise(c.signal);
      wait_until_ended(b);
    });
    ASSERT_TRUE(child.ok());
    std::string out = read_until(master, [](const std::string& o) { return has(o, "\x1b[?1049h"); });
    if (c.sent) kill(child.pid, c.signal);
    const std::string said = child.said();
    const int st = child.wait();
    EXPECT_EQ(has(said, "terminate called"), std::string(c.what) == "terminate") << c.what << ": " << said;
    if (c.signal) {
      EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == c.signal) << c.what << " status " << st;
    } else {
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 5) << c.what << " status " << st;
    }
    // The last words come for every signal that ends the program.
    if (c.what != "terminate" && c.what != "exit_program") {
      EXPECT_EQ(said, "last words\n") << c.what;
    }
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.what;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << c.what;
    if (!has(out, "\x1b[?1049l")) out += read_until(master, [](const std::string& o) { return has(o, "\x1b[?1049l"); });
    // The kitty key mode popped, the keypad back in numeric mode.
    const size_t left = out.rfind("\x1b[<u");
    EXPECT_NE(left, std::string::npos) << c.what;
    EXPECT_NE(out.find("\x1b>", left == std::string::npos ? 0 : left), std::string::npos) << c.what;
    // No mouse reports once the program has gone.
    EXPECT_NE(out.rfind("\x1b[?1006l\x1b[?1002l\x1b[?1000l"), std::string::npos) << c.what;
    EXPECT_GT(out.rfind("\x1b[?1006l\x1b[?1002l\x1b[?1000l"), out.rfind("\x1b[?1000h")) << c.what;
    VtScreen vt(25, 80);
    vt.feed(out);
    EXPECT_FALSE(vt.alt_screen) << c.what;
    EXPECT_TRUE(vt.cursor_visible) << c.what;
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << c.what;
  }
}

TEST_F(BackendTest, RefusedLinesOnTheSmallAdapterSayWhyItBeeps) {
  struct Case {
    pc::Adapter adapter;
    const char* hint;  // nullptr: no hint
  } cases[] = {
      {pc::Adapter::CGA, "43/50 lines need a terminal of 43 rows or more when SOLKAVER starts"},
      {pc::Adapter::Mono, "43/50 lines need a colour terminal of 43 rows or more when SOLKAVER starts"},
      {pc::Adapter::EGA, nullptr},
  };
  for (const Case& c : cases) {
    pc::power_on(c.adapter);
    Attached on;
    auto& [pty, b] = on;
    pty.type("\x1b" "e");
    EXPECT_EQ(b.wait_key(), 0x1200);
    b.lines_refused();
    b.tone(1760, 100000);
    pty.type("x");
    b.wait_key();
    std::string out = pty.take();
    EXPECT_EQ(out.find("43/50 lines") != std::string::npos, c.hint != nullptr);
    if (c.hint) {
      EXPECT_NE(out.find(c.hint), std::string::npos);
    }
    b.stop();
  }
  // Another beep says nothing.
  pc::power_on(pc::Adapter::CGA);
  Attached on;
  auto& [pty, b] = on;
  pty.type("q");
  b.wait_key();
  b.tone(1760, 100000);
  pty.type("x");
  b.wait_key();
  EXPECT_EQ(pty.take().find("43/50"), std::string::npos);
  b.stop();
}

// A program on a pseudo-terminal in a child process, ending with status 7 on
// 'q'. It has a process group of its own, whose parent (the test) is outside
// it: the kernel stops a process of an orphaned group on no signal.
pid_t start_program(int slave) {
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    static term::TerminalBackend b(slave, slave);
    pc::set_backend(&b);
    pc::machine().colour_mem[0] = 'A';
    pc::machine().colour_mem[2 * (25 * 80 - 1)] = 'Z';
    b.start();
    for (;;)
      if (b.wait_key() == 0x1071) b.exit_program(7);
  }
  if (pid > 0) setpgid(pid, pid);
  return pid;
}

TEST_F(BackendTest, StopPutsTheTerminalBackAndContinueTakesItAgain) {
  PtyPair pair;
  ASSERT_TRUE(pair.ok());
  const int master = pair.master, slave = pair.slave;
  termios before{};
  tcgetattr(slave, &before);
  pid_t pid = start_program(slave);
  read_until(master, whole_screen);  // its handlers are in place before it shows anything
  kill(pid, SIGTSTP);
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(st));
  std::string stopped = read_until(master, [](const std::string& o) { return has(o, "\x1b[?1049l"); });
  termios during{};
  tcgetattr(slave, &during);
  EXPECT_EQ(during.c_lflag, before.c_lflag) << "cooked while stopped";
  EXPECT_NE(stopped.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(stopped.find("\x1b[?25h"), std::string::npos);

  kill(pid, SIGCONT);
  std::string back = read_until(master, whole_screen);
  EXPECT_NE(back.find("\x1b[?1049h"), std::string::npos);
  expect_taken_again(slave, back);
  ASSERT_EQ(write(master, "q", 1), 1);
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 7);
}

TEST_F(BackendTest, AStopTheKernelIgnoresStillGivesTheTerminalBack) {
  // In an orphaned process group (its parent gone) SIGTSTP stops nothing:
  // the program, having put the terminal back, takes it again at once.
  PtyPair pair;
  ASSERT_TRUE(pair.ok());
  const int master = pair.master, slave = pair.slave;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t middle = fork();
  if (middle == 0) {
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      close(report[0]);
      close(report[1]);
      // Until the middle process is gone.
      for (int i = 0; i < 30000 && getppid() == parent; i++) usleep(1000);
      static term::TerminalBackend b(slave, slave);
      pc::set_backend(&b);
      b.start();
      for (;;)
        if (b.wait_key() == 0x1071) b.exit_program(7);
    }
    (void)!write(report[1], &pid, sizeof pid);
    _exit(0);
  }
  close(report[1]);
  pid_t pid = 0;
  ASSERT_EQ(read(report[0], &pid, sizeof pid), ssize_t(sizeof pid));
  close(report[0]);
  waitpid(middle, nullptr, 0);
  std::string out = read_until(master, [](const std::string& o) { return has(o, "\x1b[?1049h"); });
  ASSERT_TRUE(has(out, "\x1b[?1049h"));
  kill(pid, SIGTSTP);
  std::string back = read_until(master, [](const std::string& o) { return has(o, "\x1b[?1049h"); });
  EXPECT_LT(back.find("\x1b[?1049l"), back.find("\x1b[?1049h")) << "put back, then taken again";
  termios during{};
  tcgetattr(slave, &during);
  EXPECT_FALSE(during.c_lflag & ICANON) << "raw again";
  ASSERT_EQ(write(master, "q", 1), 1);
  // Not ours to reap: ended once it is gone or a zombie (30 s at most; its
  // leak check at exit takes a while on a loaded host).
  auto ended = [pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    size_t paren = line.rfind(')');
    return paren == std::string::npos || line.substr(paren + 2, 1) == "Z";
  };
  for (int i = 0; i < 3000 && !ended(); i++) usleep(10000);
  EXPECT_TRUE(ended()) << "ended on q";
  if (!ended()) kill(pid, SIGKILL);
}

// A save that hangs in a fault's handler (say, inside the allocator) does
// not keep the program from ending.
// The grace time of the tests that wait it out.
constexpr long kGraceUs = 300000;

TEST_F(BackendTest, ASaveThatHangsInAFaultStillEnds) {
  PtyPair pair;
  ASSERT_TRUE(pair.ok());
  const int master = pair.master, slave = pair.slave;
  Child child(pair, [&] {
    static term::TerminalBackend b(slave, slave);
    term::TerminalBackend::set_grace_us(kGraceUs);
    b.set_last_words([]() -> std::string {
      for (;;) pause();
    });
    b.start();
    raise(SIGSEGV);
  });
  ASSERT_TRUE(child.ok());
  const pid_t pid = child.pid;
  const auto t = Clock::now();
  int st = 0;
  bool ended = false;
  for (int i = 0; i < 1000 && !ended; i++) {
    ended = waitpid(pid, &st, WNOHANG) == pid;
    if (!ended) usleep(10000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
  }
  EXPECT_TRUE(ended) << "still running after 10 s";
  EXPECT_LT(ms_since(t), 9000);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGSEGV) << st;
  drain(master);
}

// A signal that comes while the program computes is acted on at its next
// key wait; one that never comes is waited for the grace time (two seconds
// in the program, shorter here), then the handler saves what it can.
TEST_F(BackendTest, ASignalDuringAComputationThatNeverEndsIsHandledInTime) {
  PtyPair pair;
  ASSERT_TRUE(pair.ok());
  const int slave = pair.slave;
  Child child(pair, [&] {
    static term::TerminalBackend b(slave, slave);
    term::TerminalBackend::set_grace_us(kGraceUs);
    b.set_last_words([] { return std::string("saved\n"); });
    b.start();
    raise(SIGTERM);
    volatile long spin = 0;
    for (;;) spin = 1 - spin;
  });
  ASSERT_TRUE(child.ok());
  const auto t = Clock::now();
  const std::string said = child.said();
  const int st = child.wait();
  EXPECT_GE(ms_since(t), kGraceUs / 1000 - 20);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
  EXPECT_EQ(said, "saved\n");
  drain(pair.master);
}

TEST_F(BackendTest, FatalSignalDuringAShellEndsTheShellFirst) {
  for (int sig : {SIGTERM, SIGHUP}) {
    PtyPair pair;
    ASSERT_TRUE(pair.ok());
    const int master = pair.master, slave = pair.slave;
    termios before{};
    tcgetattr(slave, &before);
    char pidfile[] = "/tmp/solkaver-child-XXXXXX";
    int fd = mkstemp(pidfile);
    ASSERT_GE(fd, 0);
    close(fd);
    pid_t pid = fork();
    if (pid == 0) {
      static term::TerminalBackend b(slave, slave);
      pc::set_backend(&b);
      b.start();
      // Like an interactive shell: SIGTERM and SIGINT do not end it.
      b.run_interactive("sh", {"-c", "trap '' TERM INT; echo $$ >\"$1\"; while :; do sleep 0.02; done", "sh", pidfile});
      wait_until_ended(b);
    }
    pid_t child = 0;
    for (int i = 0; i < 3000 && child <= 0; i++) {  // 30 s
      FILE* f = fopen(pidfile, "r");
      if (f) {
        if (fscanf(f, "%d", &child) != 1) child = 0;
        fclose(f);
      }
      if (child <= 0) usleep(10000);
    }
    ASSERT_GT(child, 0);
    drain(master);
    kill(pid, sig);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << st;
    EXPECT_EQ(kill(child, 0), -1) << "the shell is gone, reaped by the program";
    EXPECT_EQ(errno, ESRCH);
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    unlink(pidfile);
  }
}

TEST(Adapter, EraseInColourExceptUnderGnuScreen) {
  struct Case {
    const char* term;
    const char* tmux;
    bool colour_erase;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, true}, {"linux", nullptr, true},       {"tmux-256color", "/tmp/t,1,0", true},
      {"screen", "/tmp/t,1,0", true},    {"screen", nullptr, false},     {"screen.xterm-256color", "", false},
      {nullptr, nullptr, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(term::terminal_erases_in_colour(c.term, c.tmux), c.colour_erase) << (c.term ? c.term : "(unset)");
}

TEST(Adapter, ChosenFromRowsAndColours) {
  struct Case {
    int rows;
    const char* term;
    const char* no_color;
    pc::Adapter adapter;
  };
  const Case cases[] = {
      {24, "xterm-256color", nullptr, pc::Adapter::CGA},
      {25, "xterm-256color", nullptr, pc::Adapter::CGA},
      {42, "tmux-256color", nullptr, pc::Adapter::CGA},
      {43, "tmux-256color", nullptr, pc::Adapter::EGA},
      {49, "screen", nullptr, pc::Adapter::EGA},
      {50, "linux", nullptr, pc::Adapter::VGA},
      {60, "xterm-kitty", "", pc::Adapter::VGA},  // NO_COLOR set but empty does not count
      {60, "xterm-kitty", "1", pc::Adapter::Mono},
      {25, "vt100", nullptr, pc::Adapter::Mono},
      {25, "vt220", nullptr, pc::Adapter::Mono},
      {25, "vte-256color", nullptr, pc::Adapter::CGA},
      {25, "dumb", nullptr, pc::Adapter::Mono},
      {25, "xterm-mono", nullptr, pc::Adapter::Mono},
      {25, nullptr, nullptr, pc::Adapter::Mono},
  };
  for (const Case& c : cases)
    EXPECT_EQ(term::choose_adapter(c.rows, term::terminal_has_colour(c.term, c.no_color)), c.adapter)
        << c.rows << " rows, TERM=" << (c.term ? c.term : "(unset)");
}

}  // namespace
