// Try It on the full design (80 Layers, 60 fields): from the command to the
// form's first whole screen on a pseudo-terminal of 80x50, with the Harbour
// of the build (build/harbour, or HARBOUR_BIN). The first try warms the
// caches and is not counted.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "full_design.h"
#include "program/program.h"
#include "program/try_it.h"

namespace {
using Clock = std::chrono::steady_clock;

// The form's screen is whole when nothing more comes for this long.
constexpr int kQuietMs = 300;

std::string bench_hbmk2() {
  const char* bin = std::getenv("HARBOUR_BIN");
  const std::string at = bin ? std::string(bin) + "/hbmk2" : std::string(SOLKAVER_BUILD_DIR) + "/../harbour/bin/hbmk2";
  return ::access(at.c_str(), X_OK) == 0 ? at : "";
}

// Runs the form on a pseudo-terminal until its first screen is quiet; the
// time its last byte came, and how many bytes it sent.
Clock::time_point form_screen(const proc::Command& c, size_t& bytes) {
  winsize ws{};
  ws.ws_row = 50;
  ws.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    if (::chdir(c.dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm", 1);
    ::execl(c.program.c_str(), c.program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Clock::time_point last = Clock::now();
  char buf[65536];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, kQuietMs) <= 0) break;
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    bytes += size_t(n);
    last = Clock::now();
    // The terminal driver asks where the cursor is (to tell a UTF-8
    // terminal) and waits for the answer, as a terminal gives it at once.
    if (std::string_view(buf, size_t(n)).find("\x1b[6n") != std::string_view::npos) {
      const char answer[] = "\x1b[1;2R";
      (void)!::write(master, answer, sizeof answer - 1);
    }
  }
  ::kill(pid, SIGHUP);
  int st;
  ::waitpid(pid, &st, 0);
  ::close(master);
  return last;
}

void BM_TryFullDesign(benchmark::State& state) {
  const std::string hbmk2 = bench_hbmk2();
  if (hbmk2.empty()) {
    state.SkipWithError("no hbmk2 in build/harbour/bin (make test builds it) or HARBOUR_BIN");
    return;
  }
  bench_design::LoadedProgram p;
  p.hl.run_programs = true;
  Clock::time_point shown, compiled;
  size_t bytes = 0;
  p.hl.on_full_screen = [&](const proc::Command& c) {
    compiled = Clock::now();
    shown = form_screen(c, bytes);
    return 0;
  };
  auto one_try = [&] {
    const Clock::time_point start = Clock::now();
    const tryit::Plan plan = tryit::plan_of(absorbed_design(), "FULL.INF",
                                            program_of_design(CodeStyle::kHarbour, "FULL.INF"), true);
    const tryit::Result r = tryit::try_plan(plan, hbmk2, 50, nullptr);
    if (r.step != tryit::Result::Step::kRan) state.SkipWithError(r.message.c_str());
    return std::pair{std::chrono::duration<double>(compiled - start).count(),
                     std::chrono::duration<double>(shown - start).count()};
  };
  one_try();
  bytes = 0;
  double compile_total = 0;
  for (auto _ : state) {
    const auto [to_compiled, to_shown] = one_try();
    compile_total += to_compiled;
    state.SetIterationTime(to_shown);
  }
  state.counters["to_form_started_s"] = benchmark::Counter(compile_total, benchmark::Counter::kAvgIterations);
  state.counters["form_screen_bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TryFullDesign)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
