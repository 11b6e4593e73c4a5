// The backend on a real terminal: raw mode and the alternate screen while the
// program runs, keys decoded from what the terminal sends, the screen sent
// whenever the program waits, and the terminal put back however it ends.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>

#include "platform/terminal.h"

namespace term {
namespace {

// Set up after the alternate screen so that kitty's per-screen key mode stack
// is the alternate screen's. Alt sends ESC (1036), NumLock leaves the keypad
// in application mode (1035); both are saved first (XTSAVE) and restored.
constexpr char kEnter[] =
    "\x1b[?1049h"
    "\x1b[?1036;1035s"
    "\x1b="
    "\x1b[?1h"
    "\x1b[?1036h"
    "\x1b[?1035l"
    "\x1b[>1u";
// Mouse reports: presses and releases (1000), moves with a button held
// (1002), in the SGR form (1006). Shift with the mouse stays the terminal's
// own selection: xterm-like terminals keep it so while no Shift report is
// asked for.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
// The same undone in reverse order; the mouse is switched off whether or not
// it was on, so that every way out leaves the terminal reporting nothing.
constexpr char kLeave[] =
    "\x1b[?1006l\x1b[?1002l\x1b[?1000l"
    "\x1b[<u"
    "\x1b[?1036;1035r"
    "\x1b[?1l"
    "\x1b>"
    "\x1b[0m"
    "\x1b[?25h"
    "\x1b[?1049l";

// How close tones must follow each other to count as one sound (one ring).
constexpr uint64_t kToneRunGapUs = 100000;
// Silent busy time looks at the screen once this much has gathered.
constexpr uint64_t kLookChunkUs = 2000;
// A hold longer than this is cut short: the screen is not frozen for longer.
constexpr uint64_t kMaxHoldUs = 5'000'000;
// How long the notice about a small terminal stays.
constexpr int64_t kNoticeNs = 3'000'000'000;
// Alt-E (or its menu entry) asks for 43/50 lines, which the adapter chosen
// for a small or colourless terminal does not have: it beeps, and the notice
// says why.
constexpr char kNoLinesSmall[] = "43/50 lines need a terminal of 43 rows or more when SOLKAVER starts";
constexpr char kNoLinesMono[] = "43/50 lines need a colour terminal of 43 rows or more when SOLKAVER starts";

// Signals that end the program. Faults end it at once, from their handler;
// the others are noticed at the next key wait, which unwinds the program so
// that the design is whole when it is saved.
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
const int kOutsideSignals[] = {SIGTERM, SIGHUP,   SIGINT,  SIGQUIT, SIGPIPE, SIGUSR1,   SIGUSR2,
                               SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGSTKFLT, SIGPOLL};
// How long the program may take to reach its key wait after such a signal
// before its handler saves what it can.
long g_grace_us = 2000000;

void start_grace() {
  itimerval grace{};
  grace.it_value.tv_sec = g_grace_us / 1000000;
  grace.it_value.tv_usec = g_grace_us % 1000000;
  setitimer(ITIMER_REAL, &grace, nullptr);
}

// Every signal whose default is to end the process and that can be caught,
// the real-time ones included (those below SIGRTMIN belong to the C library).
template <typename Fn>
void for_each_outside_signal(Fn fn) {
  for (int sig : kOutsideSignals) fn(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) fn(sig);
}
template <typename Fn>
void for_each_fatal_signal(Fn fn) {
  for (int sig : kFaultSignals) fn(sig);
  for_each_outside_signal(fn);
}

// What the signal handlers need, so it is kept where they can reach it
// without locks or allocation.
volatile sig_atomic_t g_active = 0;  // the terminal is in the program's modes
volatile sig_atomic_t g_take_back = 0;  // stopped while in them: take the terminal back on SIGCONT
volatile pid_t g_child = 0;             // the interactive program running, 0 for none
int g_in_fd = -1, g_out_fd = -1;
termios g_saved;
bool g_have_saved = false;
int g_pipe[2] = {-1, -1};  // signals to the main loop: 'w' resize, 'c' continued
struct sigaction g_old_fatal[NSIG], g_old_winch, g_old_cont, g_old_tstp, g_old_xfsz;
volatile sig_atomic_t g_pending = 0;      // a signal that is to end the program at its key wait
volatile sig_atomic_t g_dying = 0;        // the signal a handler is ending the program for
volatile sig_atomic_t g_title_pushed = 0;  // the terminal's title is on its title stack
TerminalBackend::LastWords g_last_words = nullptr;

// How long a child asked to end on a fatal signal may take before it is killed.
constexpr int64_t kChildGraceNs = 2'000'000'000;
constexpr long kChildPollNs = 10'000'000;
std::terminate_handler g_old_terminate = nullptr;

void write_raw(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= size_t(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && errno == EAGAIN) {
      pollfd pf{fd, POLLOUT, 0};
      ::poll(&pf, 1, 100);
    } else {
      return;  // the terminal is gone; nothing more can be shown
    }
  }
}

// The title stack (xterm's, also kitty's, VTE's and tmux's): the title the
// terminal had comes back when the program's is popped.
constexpr char kPushTitle[] = "\x1b[22;0t";
constexpr char kPopTitle[] = "\x1b[23;0t";

// Async-signal-safe: only write() and tcsetattr().
void restore_now() {
  if (!g_active) return;
  g_active = 0;
  if (g_title_pushed) write_raw(g_out_fd, kPopTitle, sizeof kPopTitle - 1);
  g_title_pushed = 0;
  write_raw(g_out_fd, kLeave, sizeof kLeave - 1);
  if (g_have_saved) tcsetattr(g_in_fd, TCSAFLUSH, &g_saved);
}

// Async-signal-safe. An interactive shell ignores SIGTERM and SIGINT, so
// the child (and the process group it may have made its own) gets SIGHUP, as
// from a terminal that went away; one that does not end in time is killed.
// Left running, it would go on reading the terminal beside the parent's shell.
void end_child() {
  pid_t child = g_child;
  if (child <= 0) return;
  ::kill(-child, SIGHUP);
  ::kill(child, SIGHUP);
  ::kill(-child, SIGCONT);
  ::kill(child, SIGCONT);
  timespec step{0, kChildPollNs};
  for (int64_t waited = 0;; waited += kChildPollNs) {
    int st;
    pid_t w = ::waitpid(child, &st, WNOHANG);
    if (w == child || (w < 0 && errno != EINTR)) break;
    if (waited >= kChildGraceNs) {
      ::kill(-child, SIGKILL);
      ::kill(child, SIGKILL);
      while (::waitpid(child, &st, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    ::nanosleep(&step, nullptr);
  }
  g_child = 0;
  // The shell had the terminal in its own modes; put back what the program found.
  if (g_have_saved && ::tcgetpgrp(g_in_fd) == ::getpgrp()) tcsetattr(g_in_fd, TCSAFLUSH, &g_saved);
}

// Once: what the program saved, on standard error (the terminal is back).
void say_last_words() {
  TerminalBackend::LastWords f = g_last_words;
  g_last_words = nullptr;
  if (!f) return;
  try {
    const std::string line = f();
    write_raw(STDERR_FILENO, line.data(), line.size());
  } catch (...) {
  }
}

void cancel_grace() {
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
}

[[noreturn]] void die_plainly(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + sig);
}

// The end, from a handler: as much as can be done there. The save may hang
// (a fault inside the allocator, say): the timer then ends the program.
[[noreturn]] void die_now(int sig) {
  cancel_grace();
  end_child();
  proc::remove_private_dirs_now();
  restore_now();
  g_dying = sig;
  start_grace();
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
  say_last_words();
  die_plainly(sig);
}

// Installed with SA_RESETHAND: a fault while saving ends the program plainly.
void on_fault_signal(int sig) { die_now(sig); }

void on_outside_signal(int sig) {
  if (g_dying) die_plainly(g_dying);
  int saved = errno;
  // The program did not reach its key wait in time, or is sent a second
  // signal: it is ended from here.
  if (sig == SIGALRM && g_pending) die_now(g_pending);
  if (g_pending) die_now(sig);
  g_pending = sig;
  // A shell started from the program ends first, so that the program gets back to its key wait.
  end_child();
  start_grace();
  char c = 'f';
  if (g_pipe[1] >= 0) (void)::write(g_pipe[1], &c, 1);
  errno = saved;
}

// At a key wait: the pending signal unwinds the program, with nothing to
// interrupt the unwinding and the save.
[[noreturn]] void unwind_for_signal() {
  sigset_t set;
  sigemptyset(&set);
  for_each_outside_signal([&](int sig) { sigaddset(&set, sig); });
  sigprocmask(SIG_BLOCK, &set, nullptr);
  cancel_grace();
  throw pc::EndedBySignal{int(g_pending)};
}

// A stop from outside (Ctrl-Z is a key in raw mode, so kill -TSTP or a job
// control stop): the terminal is put back first, and taken back on SIGCONT.
void on_stop_signal(int sig) {
  int saved = errno;
  if (g_active) {
    restore_now();
    g_take_back = 1;
  }
  struct sigaction dfl{}, mine{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &set, nullptr);
  sigaction(sig, &mine, nullptr);
  // The main loop takes the terminal back: after SIGCONT, or at once when
  // the kernel did not stop us (an orphaned process group ignores stops).
  char c = 'c';
  if (g_pipe[1] >= 0) (void)::write(g_pipe[1], &c, 1);
  errno = saved;
}

void on_notify_signal(int sig) {
  int saved = errno;
  char c = sig == SIGWINCH ? 'w' : 'c';
  if (g_pipe[1] >= 0) (void)::write(g_pipe[1], &c, 1);
  errno = saved;
}

void on_terminate() {
  restore_now();
  if (g_old_terminate) g_old_terminate();
  std::abort();
}

void restore_at_exit() { restore_now(); }

timespec now_mono() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

int64_t ns_between(const timespec& a, const timespec& b) {
  return (int64_t(b.tv_sec) - int64_t(a.tv_sec)) * 1'000'000'000 + (int64_t(b.tv_nsec) - int64_t(a.tv_nsec));
}

int64_t probe_clock() {
  timespec t = now_mono();
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

timespec add_ns(timespec t, int64_t ns) {
  int64_t total = int64_t(t.tv_nsec) + ns;
  t.tv_sec += time_t(total / 1'000'000'000);
  t.tv_nsec = long(total % 1'000'000'000);
  if (t.tv_nsec < 0) {
    t.tv_nsec += 1'000'000'000;
    t.tv_sec -= 1;
  }
  return t;
}

}  // namespace

TerminalBackend::TerminalBackend(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) { query_size(); }

TerminalBackend::~TerminalBackend() { stop(); }

void TerminalBackend::start() {
  if (started_) return;
  const char* t = std::getenv("TERM");
  keypad_ = (t && std::string_view(t).starts_with("linux")) ? Keypad::LinuxConsole : Keypad::Xterm;
  renderer_.set_erase_keeps_colour(terminal_erases_in_colour(t, std::getenv("TMUX")));
  g_in_fd = in_fd_;
  g_out_fd = out_fd_;
  g_have_saved = tcgetattr(in_fd_, &g_saved) == 0;
  if (pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_pipe[0] = g_pipe[1] = -1;

  g_pending = 0;
  struct sigaction fault{}, outside{}, ignore{};
  fault.sa_handler = on_fault_signal;
  fault.sa_flags = SA_RESETHAND;
  sigemptyset(&fault.sa_mask);
  for (int sig : kFaultSignals) sigaction(sig, &fault, &g_old_fatal[sig]);
  outside.sa_handler = on_outside_signal;
  outside.sa_flags = SA_RESTART;
  sigemptyset(&outside.sa_mask);
  for_each_outside_signal([&](int sig) { sigaction(sig, &outside, &g_old_fatal[sig]); });
  // A write past the file size limit fails, and the save says so.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &g_old_xfsz);
  struct sigaction notify{};
  notify.sa_handler = on_notify_signal;
  notify.sa_flags = SA_RESTART;
  sigemptyset(&notify.sa_mask);
  sigaction(SIGWINCH, &notify, &g_old_winch);
  sigaction(SIGCONT, &notify, &g_old_cont);
  struct sigaction stop_action{};
  stop_action.sa_handler = on_stop_signal;
  stop_action.sa_flags = SA_RESTART;
  sigemptyset(&stop_action.sa_mask);
  sigaction(SIGTSTP, &stop_action, &g_old_tstp);
  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(restore_at_exit) == 0;
  g_old_terminate = std::set_terminate(on_terminate);

  started_ = true;
  enter_terminal();
  query_size();
}

void TerminalBackend::stop() {
  if (!started_) return;
  started_ = false;
  restore_now();
  std::set_terminate(g_old_terminate);
  cancel_grace();
  for_each_fatal_signal([](int sig) { sigaction(sig, &g_old_fatal[sig], nullptr); });
  sigaction(SIGXFSZ, &g_old_xfsz, nullptr);
  sigaction(SIGWINCH, &g_old_winch, nullptr);
  sigaction(SIGCONT, &g_old_cont, nullptr);
  sigaction(SIGTSTP, &g_old_tstp, nullptr);
  g_take_back = 0;
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void TerminalBackend::enter_terminal() {
  if (g_have_saved) {
    termios raw = g_saved;
    cfmakeraw(&raw);  // Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q become keys
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(in_fd_, TCSAFLUSH, &raw);
  }
  // CR and LF can move the cursor only where the output is not translated.
  termios out{};
  renderer_.set_raw_output(tcgetattr(out_fd_, &out) == 0 && !(out.c_oflag & OPOST));
  g_active = 1;
  write_out(kEnter);
  if (mouse_) write_out(kMouseOn);
  renderer_.invalidate();
  title_shown_.clear();  // the terminal's own title is back after a stop or a shell
}

void TerminalBackend::update_title() {
  if (!title_source_ || !g_active) return;
  std::string title;
  for (char c : title_source_())
    if (c >= ' ' && c < 0x7F) title += c;
  if (title == title_shown_) return;
  if (!g_title_pushed) {
    write_out(kPushTitle);
    g_title_pushed = 1;
  }
  write_out("\x1b]2;" + title + "\a");
  title_shown_ = title;
}

void TerminalBackend::set_last_words(LastWords f) { g_last_words = f; }

void TerminalBackend::set_grace_us(long us) { g_grace_us = us > 0 ? us : 1; }

void TerminalBackend::end_by_signal(int signal) {
  cancel_grace();
  end_child();
  proc::remove_private_dirs_now();
  stop();
  // The last words may write a file: past the file size limit the write
  // must fail and be told, not end the program half-way through it.
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
  say_last_words();
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  raise(signal);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + signal);
}

void TerminalBackend::leave_terminal() { restore_now(); }

void TerminalBackend::write_out(std::string_view bytes) { write_raw(out_fd_, bytes.data(), bytes.size()); }

void TerminalBackend::query_size() {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) renderer_.resize(ws.ws_row, ws.ws_col);
  else renderer_.invalidate();
}

void TerminalBackend::handle_signals() {
  if (g_pipe[0] < 0) return;
  bool resized = false, continued = false;
  char buf[64];
  ssize_t n;
  while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; i++) {
      if (buf[i] == 'w') resized = true;
      if (buf[i] == 'c') continued = true;
    }
  }
  // Whoever stopped us may have reset the terminal; a stop that put it back
  // is undone here.
  if (continued && (g_active || g_take_back)) {
    g_take_back = 0;
    enter_terminal();
  }
  if (resized || continued) query_size();
}

void TerminalBackend::update_notice() {
  const pc::Machine& m = pc::machine();
  int rows = renderer_.rows(), cols = renderer_.cols();
  if (!hint_.empty()) {
    if (ns_between(now_mono(), hint_until_) > 0) {
      renderer_.set_notice(hint_);
      return;
    }
    hint_.clear();
  }
  if (rows >= m.rows && cols >= pc::kCols) {
    renderer_.set_notice("");
    noticed_rows_ = noticed_cols_ = noticed_need_ = -1;
    return;
  }
  timespec now = now_mono();
  if (rows != noticed_rows_ || cols != noticed_cols_ || m.rows != noticed_need_) {
    noticed_rows_ = rows;
    noticed_cols_ = cols;
    noticed_need_ = m.rows;
    notice_until_ = add_ns(now, kNoticeNs);
  }
  bool showing = ns_between(now, notice_until_) > 0;
  renderer_.set_notice(showing ? "SOLKAVER needs 80x" + std::to_string(m.rows) + ": enlarge the terminal" : "");
}

void TerminalBackend::update_screen() {
  handle_signals();
  show_screen();
}

void TerminalBackend::show_screen() {
  update_notice();
  renderer_.compose(pc::machine());
  if (timing_frame_) times_.composed = probe_clock();
  const std::string& frame = renderer_.paint();
  if (timing_frame_) times_.rendered = probe_clock();
  show_after_hold(frame);
  if (timing_frame_) {
    timing_frame_ = false;
    times_.written = probe_clock();
    times_.bytes = frame.size();
    probe_->frame_written(times_);
  }
}

void TerminalBackend::show_after_hold(const std::string& frame) {
  if (frame.empty()) return;
  // The screen on the terminal was shown for a time on the PC before this one
  // replaced it: keep it there as long.
  if (owed_us_ > 0) {
    const uint64_t hold_us = std::min(owed_us_, kMaxHoldUs);
    held_us_ += hold_us;
    timespec until = add_ns(hold_from_, int64_t(hold_us) * 1000);
    // A signal that is to end the program cuts the hold short.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && !g_pending) {
    }
  }
  write_out(frame);
  shown_once_ = true;
  owed_us_ = 0;
  hold_from_ = now_mono();
}

// How long the key wait may last before something is due: the end of a
// partial sequence's Esc wait or of a notice; -1 for none.
int TerminalBackend::poll_timeout_ms() const {
  const int64_t esc_wait_ns = int64_t(kEscWaitMs) * 1'000'000;
  timespec now = now_mono();
  int timeout_ms = -1;
  if (!input_.empty()) timeout_ms = int(std::max<int64_t>(0, esc_wait_ns - ns_between(input_at_, now)) / 1'000'000) + 1;
  for (const timespec* until : {&notice_until_, &hint_until_}) {
    bool pending = until == &hint_until_ ? !hint_.empty() : noticed_rows_ >= 0;
    if (!pending || ns_between(now, *until) <= 0) continue;
    int until_ms = int(ns_between(now, *until) / 1'000'000) + 1;
    timeout_ms = timeout_ms < 0 ? until_ms : std::min(timeout_ms, until_ms);
  }
  return timeout_ms;
}

void TerminalBackend::read_input() {
  if (probe_) times_.woke = probe_clock();
  char buf[256];
  ssize_t r = ::read(in_fd_, buf, sizeof buf);
  if (r > 0) {
    input_.append(buf, size_t(r));
    input_at_ = now_mono();
  } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The terminal has gone away: a hang-up, whether or not its signal came.
    g_pending = SIGHUP;
    unwind_for_signal();
  }
}

uint16_t TerminalBackend::wait_key() {
  for (;;)
    if (const Input in = wait_input(); in.is_key()) return in.key;
}

std::optional<Input> TerminalBackend::mouse_input(const MouseReport& r) const {
  // The terminal shows the screen from the view's top left corner on.
  const int row = r.row + renderer_.view_top(), col = r.col + renderer_.view_left();
  if (row >= pc::machine().rows || col >= pc::kCols) return std::nullopt;
  const uint8_t mods = uint8_t((r.mods & kMouseShift ? kModShift : 0) | (r.mods & kMouseAlt ? kModAlt : 0) |
                               (r.mods & kMouseCtrl ? kModCtrl : 0));
  static constexpr MouseButton kButtons[] = {MouseButton::None, MouseButton::Left, MouseButton::Middle, MouseButton::Right};
  switch (r.action) {
    case MouseAction::WheelUp: return Input::mouse(InputKind::Wheel, MouseButton::WheelUp, row, col, mods);
    case MouseAction::WheelDown: return Input::mouse(InputKind::Wheel, MouseButton::WheelDown, row, col, mods);
    case MouseAction::Press: return Input::mouse(InputKind::Press, kButtons[r.button & 3], row, col, mods);
    case MouseAction::Drag: return Input::mouse(InputKind::Drag, kButtons[r.button & 3], row, col, mods);
    case MouseAction::Release: return Input::mouse(InputKind::Release, kButtons[r.button & 3], row, col, mods);
  }
  return std::nullopt;
}

// The first input of the bytes read: nullopt while they are the start of a
// longer sequence (or were dropped: `input_` is shorter then).
std::optional<Input> TerminalBackend::decode_input(bool timed_out) {
  if (starts_mouse_report(input_)) {
    const MouseDecoded m = decode_mouse(input_, timed_out);
    if (m.status == KeyStatus::NeedMore) return std::nullopt;
    input_.erase(0, std::max<size_t>(m.length, 1));
    if (m.status == KeyStatus::Key)
      if (std::optional<Input> in = mouse_input(m.report)) return input_arrived(*in);
    return std::nullopt;
  }
  const Decoded d = decode_key(input_, timed_out, keypad_);
  if (d.status == KeyStatus::NeedMore) return std::nullopt;
  input_.erase(0, std::max<size_t>(d.length, 1));
  if (d.status == KeyStatus::Key) return input_arrived(Input(d.key));
  if (d.status == KeyStatus::NoGlyph) write_out("\a");  // refused, as a key the program refuses
  return std::nullopt;
}

Input TerminalBackend::wait_input() {
  key_since_tone_ = true;
  if (probe_ && times_.decoded) {
    times_.stepped = probe_clock();
    timing_frame_ = true;
  }
  const int64_t esc_wait_ns = int64_t(kEscWaitMs) * 1'000'000;
  if (g_pending) unwind_for_signal();
  // The screen is sent once; while the key is awaited it changes only when
  // a signal or a timer says so, not for the bytes of the key coming in.
  show_screen();
  bool title_due = true;  // brought up to date once the keys pause
  for (;;) {
    if (!input_.empty()) {
      const size_t had = input_.size();
      if (std::optional<Input> in = decode_input(false)) return *in;
      if (input_.size() < had) continue;
    }
    // A partial sequence waits for the rest until kEscWaitMs after its last
    // byte came; the wait may be over already, but bytes that have arrived
    // meanwhile are read before it is decided.
    // The program's first title goes out with the first frame.
    if (title_due && input_.empty() && title_shown_.empty()) {
      update_title();
      title_due = false;
    }
    int timeout_ms = poll_timeout_ms();
    const bool title_waits = title_due && input_.empty();
    if (title_waits) timeout_ms = timeout_ms < 0 ? kTitlePauseMs : std::min(timeout_ms, kTitlePauseMs);
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
    int n = ::poll(fds, g_pipe[0] >= 0 ? 2 : 1, timeout_ms);
    if (g_pending) unwind_for_signal();
    if (n < 0 && errno != EINTR) exit_program(1);
    if (n == 0 && title_waits) {
      update_title();
      title_due = false;
    }
    bool redraw = n == 0;  // a notice may have run out
    if (n > 0 && g_pipe[0] >= 0 && fds[1].revents) {
      handle_signals();
      redraw = true;
    }
    if (n > 0 && fds[0].revents) {
      read_input();
    } else if (n == 0 && !input_.empty() && ns_between(input_at_, now_mono()) >= esc_wait_ns) {
      if (std::optional<Input> in = decode_input(true)) return *in;
    }
    if (redraw) show_screen();
  }
}

Input TerminalBackend::input_arrived(Input key) {
  if (probe_) times_.decoded = probe_clock();
  // Time spent waiting for the key is not owed; the screen now on the
  // terminal is held from here on.
  busy_us_ = owed_us_ = 0;
  hold_from_ = now_mono();
  return key;
}

void TerminalBackend::elapse(uint64_t us) {
  const pc::Machine& m = pc::machine();
  if (m.speaker_freq) {
    // A tone rings the bell and costs no real time.
    note_tone_start(m.speaker_since);
    return;
  }
  if (!shown_once_) return;  // nothing is on the terminal that could be held
  busy_us_ += us;
  if (busy_us_ < kLookChunkUs) return;
  owed_us_ += busy_us_;
  busy_us_ = 0;
  update_screen();
}

void TerminalBackend::note_tone_start(uint64_t start_us) {
  if (tone_pending_start_ && current_tone_start_ == start_us) return;
  tone_pending_start_ = true;
  current_tone_start_ = start_us;
  // A terminal bell cannot follow a melody or a siren: ring once per run.
  bool ring = !any_tone_ || key_since_tone_ || start_us > last_tone_end_ + kToneRunGapUs;
  key_since_tone_ = false;
  if (ring) write_out("\a");
}

void TerminalBackend::tone(int, uint64_t us) {
  uint64_t now = pc::machine().clock_us;
  note_tone_start(now >= us ? now - us : 0);
  any_tone_ = true;
  last_tone_end_ = now;
  tone_pending_start_ = false;
}

void TerminalBackend::lines_refused() {
  pc::Adapter adapter = pc::machine().adapter;
  if (adapter != pc::Adapter::CGA && adapter != pc::Adapter::Mono) return;
  hint_ = adapter == pc::Adapter::Mono ? kNoLinesMono : kNoLinesSmall;
  hint_until_ = add_ns(now_mono(), kNoticeNs);
}

int TerminalBackend::run_interactive(const std::string& program, const std::vector<std::string>& args) {
  return run_full_screen(proc::Command{program, args, "", {}});
}

int TerminalBackend::run_full_screen(const proc::Command& command) {
  update_screen();
  bool was_active = g_active;
  leave_terminal();
  // The program starts on a cleared screen, as it would on the PC, not over
  // whatever the terminal showed before.
  if (was_active) write_out("\x1b[0m\x1b[H\x1b[2J");
  // Like system(): Ctrl-C and Ctrl-\ in the child's terminal are the child's.
  struct sigaction ignore{}, old_int, old_quit;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  const int status = proc::run_waiting(command, &g_child);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (was_active) enter_terminal();
  query_size();
  busy_us_ = owed_us_ = 0;
  update_screen();
  return status;
}

int TerminalBackend::run_gathering(const proc::Command& command, std::string& output) {
  // What the screen says while the program works is on the terminal first.
  update_screen();
  return proc::run_gathering(command, output, &g_child);
}

int TerminalBackend::full_screen_rows() const {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  return renderer_.rows();
}

void TerminalBackend::exit_program(int status) {
  stop();
  std::exit(status);
}

}  // namespace term
