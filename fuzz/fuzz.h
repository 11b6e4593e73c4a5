// Shared pieces of the fuzz targets. A target is one file NAME.cpp in this
// folder defining
//
//   FUZZ_TARGET(const uint8_t* data, size_t size) { ... }
//
// and a seed corpus in corpus/NAME/. Built with clang and libFuzzer (make
// fuzz) it is a fuzzer; built with the tests it replays its corpus and
// regressions/NAME/ (the inputs of faults it found) as a test.
// Whatever the bytes, a target ends normally: a crash, a sanitizer report,
// a hang or a broken check (FUZZ_CHECK) is a finding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "files/info.h"
#include "help/help.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/pc.h"

#define FUZZ_TARGET(...) extern "C" int LLVMFuzzerTestOneInput(__VA_ARGS__)

// A check that holds whatever the input: its failure aborts, which the
// fuzzer reports with the input that broke it.
#define FUZZ_CHECK(cond)                                                               \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);   \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace fuzz {

// A screen a target runs the program on.
struct Screen {
  pc::Adapter adapter;
  int rows;
};
// The screen sizes the file loaders meet: 25 rows and the two taller ones.
constexpr Screen kLoadScreens[] = {{pc::Adapter::VGA, 25}, {pc::Adapter::EGA, 43}, {pc::Adapter::VGA, 50}};

// The video memory the current mode shows.
inline const uint8_t* shown() {
  const pc::Machine& m = pc::machine();
  return m.mode == 7 ? m.mono_mem : m.colour_mem;
}

// A private working directory for the files a target writes, made once per
// process and used again by every run.
const std::string& work_dir();

// Writes `data` to `name` in the working directory.
void write_file(const std::string& name, const uint8_t* data, size_t size);

// The program on the headless backend, freshly reset, with the working
// directory above as its DOS working directory and no help file anywhere
// (PATH empty, the program's own directory not searched).
struct Program {
  headless::Headless hl;
  explicit Program(pc::Adapter adapter = pc::Adapter::VGA, int rows = 25);
  ~Program();
  // Queues keys (replay notation; the notation must be valid).
  void keys(const std::string& notation);
  // Runs `f` until it returns, the keys run out or the program exits.
  // Returns false when it ran out of keys or exited.
  template <class F>
  bool run(F f) {
    try {
      f();
      return true;
    } catch (const headless::KeysExhausted&) {
    } catch (const headless::ProgramExit&) {
    }
    return false;
  }
};

// Starts the program on its screen; Space answers the message of the
// missing help file.
void start(Program& p);

// Names `file` to the next file-name prompt: its list holds "new name/wc"
// and the file alone, so Home Down Enter picks it; `answers` Spaces go on
// past a version question and answer messages.
void pick(Program& p, const char* file, int answers);

// The designs a file is loaded or overlaid onto, from the background alone
// to a design the tables barely take.
enum class Base { kEmpty, kNestedBoxes, kFields, kNearlyFull, kCount };
InfoDesign base_design(Base which, int rows);
// Puts a design in place of the current one, as a load does.
void install(Program& p, const InfoDesign& d);

// Everything a refused load must leave as it was: the design as its Info
// bytes (tables, Cells, texts), the counts around it and the video memory
// shown.
struct DesignRecord {
  std::vector<uint8_t> design;
  std::vector<uint8_t> screen;
  int heap_top = 0, layers = 0, fields = 0, handles = 0, used_bytes = 0;
  static DesignRecord take();
  bool operator==(const DesignRecord&) const = default;
};

// Starts the program with a base design in place and records it: what a
// load that refuses must leave as it was.
DesignRecord start_on(Program& p, Base base, int rows);

// Aborts with what is wrong when the design breaks a rule.
void check_design_rules();

}  // namespace fuzz
