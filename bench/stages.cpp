// Where the time of one key goes in the terminal backend: the program runs on
// a pseudo-terminal in a thread of its own, as on a real terminal, while this
// side types keys one at a time and reads each answer. The backend reports
// when each stage of the key ended; the medians (and 90th percentiles) of
// every stage are printed, in microseconds, as JSON for bench/pty_bench.py.
//
//   solkaver_stages [keys per kind [ms between keys]]
// A pause between keys lets the caches go cold, as between keys typed by hand.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/terminal.h"

namespace {

int64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Hands each frame's times from the program's thread to this one.
class Probe : public term::KeyProbe {
 public:
  void frame_written(const term::KeyTimes& t) override {
    std::lock_guard<std::mutex> lock(mu_);
    last_ = t;
    frames_++;
    cv_.notify_all();
  }
  // The times of the frame after `seen` frames; false after 5 s without one.
  bool wait(long seen, term::KeyTimes& t) {
    std::unique_lock<std::mutex> lock(mu_);
    if (!cv_.wait_for(lock, std::chrono::seconds(5), [&] { return frames_ > seen; })) return false;
    t = last_;
    return true;
  }
  long frames() {
    std::lock_guard<std::mutex> lock(mu_);
    return frames_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  term::KeyTimes last_;
  long frames_ = 0;
};

// Reads what comes until `quiet_ms` pass without output; the time the first
// byte was there, or 0.
int64_t read_quiet(int fd, int quiet_ms, size_t& bytes) {
  int64_t first = 0;
  char buf[65536];
  pollfd pf{fd, POLLIN, 0};
  while (poll(&pf, 1, quiet_ms) > 0) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    if (!first) first = now_ns();
    bytes += size_t(n);
  }
  return first;
}

// Reads until `want` bytes came; the time the first of them was there.
int64_t read_bytes(int fd, size_t want) {
  int64_t first = 0;
  size_t got = 0;
  char buf[65536];
  pollfd pf{fd, POLLIN, 0};
  while (got < want && poll(&pf, 1, 5000) > 0) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    if (!first) first = now_ns();
    got += size_t(n);
  }
  return first;
}

struct Stage {
  const char* name;
  std::vector<double> us;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Sends `key` `count` times (each after the answer to the one before) and
// gathers the stages of each.
bool time_keys(int master, Probe& probe, const std::string& key, int count, std::vector<Stage>& stages,
               std::vector<double>& bytes, int pause_ms) {
  for (int i = 0; i < count; i++) {
    if (pause_ms > 0) usleep(useconds_t(pause_ms) * 1000);
    long seen = probe.frames();
    int64_t sent = now_ns();
    if (write(master, key.data(), key.size()) != ssize_t(key.size())) return false;
    term::KeyTimes t;
    if (!probe.wait(seen, t)) return false;
    int64_t got = read_bytes(master, t.bytes);
    if (!got) got = t.written;
    const int64_t ends[] = {t.woke, t.decoded, t.stepped, t.composed, t.rendered, t.written, got};
    int64_t from = sent;
    for (size_t s = 0; s < std::size(ends); s++) {
      stages[s].us.push_back(double(ends[s] - from) / 1000.0);
      from = ends[s];
    }
    stages.back().us.push_back(double(got - sent) / 1000.0);
    bytes.push_back(double(t.bytes));
  }
  return true;
}

void print_kind(const char* kind, const std::vector<Stage>& stages, const std::vector<double>& bytes, bool last) {
  std::printf("  \"%s\": {\"bytes\": %.1f", kind, percentile(bytes, 0.5));
  for (const Stage& s : stages)
    std::printf(", \"%s\": [%.2f, %.2f]", s.name, percentile(s.us, 0.5), percentile(s.us, 0.9));
  std::printf("}%s\n", last ? "" : ",");
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 200;
  int pause_ms = argc > 2 ? std::atoi(argv[2]) : 0;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master, slave;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    std::perror("openpty");
    return 2;
  }
  setenv("TERM", "xterm-256color", 1);
  unsetenv("TMUX");
  // The help file beside this program: nothing to find on PATH.
  setenv("PATH", "", 1);
  Probe probe;
  static term::TerminalBackend backend(slave, slave);
  std::thread program([&] {
    pc::power_on(term::adapter_for_terminal(slave), 25);
    pc::set_backend(&backend);
    backend.start();
    dos::set_working_dir(SOLKAVER_BUILD_DIR);
    reset_state();
    run_program();
  });
  size_t startup_bytes = 0;
  read_quiet(master, 300, startup_bytes);
  backend.set_key_probe(&probe);

  const char* names[] = {"pty to the program", "read and decode", "program step", "composition", "rendering",
                         "write", "pty to the reader", "total"};
  struct Kind {
    const char* name;
    std::vector<std::string> keys;  // sent in turn, `count` times each
  } kinds[] = {
      // A character typed, then rubbed out again.
      {"typed_char", {"x", "\x7f"}},
      {"cursor_move", {"\x1bOC", "\x1bOD"}},
  };
  std::printf("{\n");
  bool ok = true;
  for (size_t k = 0; k < std::size(kinds); k++) {
    std::vector<Stage> stages, skip;
    for (const char* n : names) stages.push_back({n, {}}), skip.push_back({n, {}});
    std::vector<double> bytes, skip_bytes;
    for (int i = 0; i < count && ok; i++) {
      ok = time_keys(master, probe, kinds[k].keys[0], 1, stages, bytes, pause_ms) &&
           time_keys(master, probe, kinds[k].keys[1], 1, skip, skip_bytes, pause_ms);
    }
    print_kind(kinds[k].name, stages, bytes, k + 1 == std::size(kinds));
  }
  std::printf("}\n");
  std::fflush(stdout);
  // The program's thread ends the process as the program does.
  _exit(ok ? 0 : 1);
}
