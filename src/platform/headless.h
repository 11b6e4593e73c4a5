// The headless backend: keys from a script, the screen in memory, tones
// recorded, no real delays. Used by the tests and by solkaver-replay.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc.h"

namespace headless {

// Thrown by wait_input when the script has no more keys.
struct KeysExhausted {};
// Thrown by exit_program: the program ended with this status.
struct ProgramExit {
  int status;
};

class Headless : public pc::Backend {
 public:
  std::vector<Input> keys;
  size_t next_key = 0;
  std::vector<std::pair<int, uint64_t>> tones;  // frequency, duration in microseconds
  std::vector<std::vector<std::string>> shells;  // program and arguments of each interactive run
  int shell_status = 0;                          // what an interactive run returns

  // Called at the key wait where the script has run out, before the run
  // unwinds: what it sees is what the user sees at that wait.
  std::function<void()> on_exhausted;

  Input wait_input() override;
  void elapse(uint64_t) override {}
  void tone(int freq, uint64_t us) override { tones.emplace_back(freq, us); }
  void lines_refused() override { lines_refusals++; }
  int lines_refusals = 0;  // times the switch to 43/50 lines was refused
  int run_interactive(const std::string& program, const std::vector<std::string>& args) override;

  // Programs run full screen and run gathering, in order. A full-screen run
  // calls `on_full_screen` (for a test standing in for the program) and
  // returns what it returns, or shell_status without one. A gathering run
  // really runs when `run_programs` is set; otherwise it gives
  // `gathered_output` and `gathered_status`.
  std::vector<proc::Command> full_screen_runs, gathering_runs;
  std::function<int(const proc::Command&)> on_full_screen;
  std::function<void(const proc::Command&)> on_gathering;  // called as a gathering run starts
  bool run_programs = false;
  std::string gathered_output;
  int gathered_status = 0;
  int rows_for_programs = pc::kMaxRows;  // what full_screen_rows() says
  int run_full_screen(const proc::Command& command) override;
  int run_gathering(const proc::Command& command, std::string& output) override;
  int full_screen_rows() const override { return rows_for_programs; }
  [[noreturn]] void exit_program(int status) override { throw ProgramExit{status}; }

  // Warning beeps sounded so far (tones of 1760 Hz).
  int beeps() const;
};

// Parses key notation: a printable character stands for its key, "<<" is '<',
// named keys in angle brackets (<Esc> <Enter> <F1> <Alt-X> <Ctrl-S> <0x1F13> ...),
// mouse reports as <KIND-BUTTON ROW,COL> with KIND Press, Release or Drag and
// BUTTON Left, Middle or Right, or Wheel-Up / Wheel-Down, each perhaps after
// S-, Alt- and Ctrl- (<Press-Left 5,10>, <Ctrl-Wheel-Up 3,0>), and a new
// terminal size as <Resize ROWS,COLS>. Line breaks are ignored. Returns false
// with a message on an unknown name.
bool parse_keys(const std::string& text, std::vector<Input>& out, std::string& error);
// The notation of one input, as parse_keys reads it back.
std::string notation(const Input& in);

// The screen as the emulated adapter shows it now: one line per row.
std::string screen_text();   // UTF-8 glyphs, 80 per row, nothing trimmed
std::string screen_attrs();  // 80 two-digit lower-case hex attributes per row
// One row of the screen as UTF-8 text.
std::string row_text(int row);

}  // namespace headless
