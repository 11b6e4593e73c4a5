// The reader of xBase programs: the screen statements of a PRG file (the
// @ SAY/GET, box, clear and colour statements of dBASE III, Clipper and
// Harbour, both styles this program writes among them) painted onto a
// design as this program would have made it: the background, a box Layer
// for every box, a field Layer and FieldDef for every SAY or GET of a
// variable, with the Cells the program's screen shows. Every line not taken
// is reported with its reason.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/info.h"

struct PrgOptions {
  int rows = 25;     // the screen's rows until the program sets its own (25, 43 or 50)
  bool all = false;  // the whole file, not just up to the first READ of the first procedure
  // The bytes of a table a USE statement opens (its name as the program
  // gives it), or nullopt when there is none: the fields' types and widths.
  std::function<std::optional<std::vector<uint8_t>>(const std::string& name)> open_table;
};

// A line not taken (or taken only in part), and why.
struct PrgNote {
  int line = 0;
  std::string why;
};

struct PrgRead {
  enum class Outcome { kRead, kNotAProgram, kPaintsNothing };
  Outcome outcome = Outcome::kNotAProgram;
  InfoDesign design;  // kRead: the design, its background as tall as the screen
  int rows = 25;      // the screen's rows at the end
  std::vector<PrgNote> notes;
  explicit operator bool() const { return outcome == Outcome::kRead; }
};

PrgRead read_prg(const uint8_t* data, size_t size, const PrgOptions& options);

// The report: one "line N: why" line per note.
std::string prg_report(const PrgRead& read);
// What the refusal says ("" for a design read).
const char* prg_refusal(const PrgRead& read);
