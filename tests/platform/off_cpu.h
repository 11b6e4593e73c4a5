// Real time a thread or process gave up of its own accord (sleeping, waiting
// for input), as opposed to running or waiting for a CPU. Load on the machine
// stretches wall-clock time but not this, so a test can bound it tightly.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>

class OffCpu {
 public:
  // The calling thread, or the process `pid` (single-threaded).
  OffCpu() : path_("/proc/thread-self/schedstat") { reset(); }
  explicit OffCpu(pid_t pid) : path_("/proc/" + std::to_string(pid) + "/schedstat") { reset(); }

  void reset() {
    start_ = std::chrono::steady_clock::now();
    on_cpu_start_ = on_cpu();
    queued_start_ = queued();
  }
  // Since reset(). Where the kernel keeps no scheduler times, all of the
  // wall-clock time counts, as the strictest reading.
  long ms() const { return ms_until(std::chrono::steady_clock::now()); }
  long ms_until(std::chrono::steady_clock::time_point end) const {
    auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start_).count();
    return long((wall - (on_cpu() - on_cpu_start_)) / 1'000'000);
  }
  // Of the time on a CPU, how long it waited for one.
  long queued_ms() const { return long((queued() - queued_start_) / 1'000'000); }

 private:
  // Nanoseconds run plus nanoseconds waited on a run queue.
  long long on_cpu() const {
    long long run = 0, waited = 0;
    read(run, waited);
    return run + waited;
  }
  long long queued() const {
    long long run = 0, waited = 0;
    read(run, waited);
    return waited;
  }
  void read(long long& run, long long& waited) const {
    std::ifstream f(path_);
    if (!(f >> run >> waited)) run = waited = 0;
  }

  std::string path_;
  std::chrono::steady_clock::time_point start_;
  long long on_cpu_start_ = 0, queued_start_ = 0;
};
