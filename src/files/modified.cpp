// Whether the design has changes not saved in an Info file, the title that
// says so, and the emergency save that keeps them when the program is killed.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "fields/fields.h"
#include "files/emergency.h"
#include "files/files.h"
#include "platform/dos.h"
#include "ui/ui.h"

namespace {
const char kProgram[] = "SOLKAVER";
const char kModifiedMark[] = " *";
// Emergency files are RESC0001.INF to RESC9999.INF: 8.3 names that the
// FILE LOAD Menu lists.
const char kEmergencyPattern[] = "RESC%04d.INF";
constexpr int kEmergencyNames = 9999;
constexpr Cell kStartCell = Cell(0x0F00 | ' ');  // the start-up screen's blank

// The Info bytes that tell whether two designs differ: where each Layer last
// had the cursor moves with the cursor (entering a box, an undo), not with
// the design, so it is left out.
std::vector<uint8_t> comparable(InfoDesign d) {
  for (Layer& l : d.layers) l.saved_row = l.saved_col = 0;
  return encode_info(d);
}

std::vector<uint8_t> info_of_design() { return comparable(capture_info_design()); }

// The design as the program starts it: the background alone, all blank.
bool is_start_design(const Design& d) {
  if (d.display.layers.size() != 1 || !d.fields.defs.empty()) return false;
  const Layer& bg = d.display.layers[0];
  const size_t end = size_t(bg.cells) + size_t(bg.rect.area());
  if (bg.cells < 0 || end > d.display.cells.size()) return false;
  return std::all_of(d.display.cells.begin() + bg.cells, d.display.cells.begin() + long(end),
                     [](Cell c) { return c == kStartCell; });
}

bool design_is_empty() { return is_start_design(capture_design()); }

// The bytes of every table the Info encoding is made from: equal tables
// encode equally.
std::vector<uint8_t> design_tables() {
  std::vector<uint8_t> raw;
  auto add = [&raw](const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    raw.insert(raw.end(), b, b + n);
  };
  const size_t layers = size_t(std::clamp<int>(Display.lay.layer_count, 0, kMaxLayers));
  const size_t cells = size_t(std::clamp<int>(Display.heap.top, 0, kHeapCells));
  add(&Display.lay.layer_count, sizeof Display.lay.layer_count);
  add(Display.lay.layers, layers * sizeof(Layer));
  add(Display.heap.cells, cells * sizeof(Cell));
  add(&Fields.field_count, sizeof Fields.field_count);
  add(Fields.defs, sizeof Fields.defs);
  add(Fields.pool, sizeof Fields.pool);
  add(Fields.handles, sizeof Fields.handles);
  return raw;
}
}  // namespace

bool design_modified() {
  std::vector<uint8_t> tables = design_tables();
  if (!Files.checked_tables.empty() && tables == Files.checked_tables) return Files.checked_modified;
  Files.checked_modified = Files.have_last_info ? info_of_design() != Files.last_info : !design_is_empty();
  Files.checked_tables = std::move(tables);
  return Files.checked_modified;
}

namespace {
// The background alone and blank in its own colour, as Zap leaves it.
bool design_is_blank() {
  if (Display.lay.layer_count != 1 || Fields.field_count != 0) return false;
  const Layer& bg = Display.lay.layers[0];
  const Cell blank = Cell((bg.inside_colour << 8) | ' ');
  for (long i = 0; i < bg.rect.area() && bg.cells + i < kHeapCells; i++)
    if (Display.heap.cells[bg.cells + i] != blank) return false;
  return true;
}
}  // namespace

// A design emptied (Zap) has nothing left to lose.
bool may_discard_design(bool flat) {
  return !design_modified() || design_is_blank() || ask_yes_no("Changes not saved: load anyway? (Y/N)", flat);
}

void note_info_saved(std::vector<uint8_t> bytes) {
  const InfoReadResult read = decode_info(bytes.data(), bytes.size());
  Files.last_info = read.status == InfoStatus::kOk ? comparable(read.design) : std::move(bytes);
  Files.have_last_info = true;
  Files.checked_tables.clear();
}

void note_info_loaded() { note_info_saved(info_of_design()); }

std::string design_title() {
  std::string title = kProgram;
  const char* name = Files.prompt.current_name;
  if (name[0] && !std::strpbrk(name, "*?")) title += std::string(" - ") + name;
  if (design_modified()) title += kModifiedMark;
  return title;
}

namespace {
// The places an emergency file may go, the working directory first.
std::vector<std::string> emergency_dirs() {
  std::vector<std::string> dirs = {""};
  for (const char* var : {"HOME", "TMPDIR"}) {
    const char* v = std::getenv(var);
    if (v && *v == '/') dirs.push_back(v);
  }
  dirs.push_back("/tmp");
  return dirs;
}

// A new file of the first free name in `dir` ("" the working directory):
// its name, or "" with `why` set.
std::string emergency_file_in(const std::string& dir, const std::vector<uint8_t>& bytes, std::string& why) {
  for (int n = 1; n <= kEmergencyNames; n++) {
    char name[16];
    std::snprintf(name, sizeof name, kEmergencyPattern, n);
    const std::string file = dir.empty() ? std::string(name) : dir + "/" + name;
    dos::Replacement out;
    const dos::Replacement::Begun begun = out.begin_new(file);
    if (begun == dos::Replacement::Begun::kTaken) continue;
    if (begun != dos::Replacement::Begun::kReady || out.write(bytes.data(), bytes.size()) != 0) {
      why = dos::last_reason();
      return "";
    }
    const int installed = out.install_new();
    if (installed == 0) return file;
    if (installed != dos::Replacement::kNameTaken) {  // taken meanwhile: the next name
      why = dos::last_reason();
      return "";
    }
  }
  why = "every name from RESC0001.INF to RESC9999.INF is taken";
  return "";
}
}  // namespace

EmergencySave emergency_save(const Design& design) {
  const InfoDesign info = info_design(design);
  if (Files.have_last_info ? comparable(info) == Files.last_info : is_start_design(design)) return {};
  const std::vector<uint8_t> bytes = encode_info(info);
  EmergencySave out;
  std::vector<std::string> tried;
  for (const std::string& dir : emergency_dirs()) {
    if (std::find(tried.begin(), tried.end(), dir) != tried.end()) continue;
    tried.push_back(dir);
    std::string why;
    out.file = emergency_file_in(dir, bytes, why);
    if (!out.file.empty()) {
      out.why.clear();
      return out;
    }
    const std::string place = dir.empty() ? "the working directory" : dir;
    out.why += (out.why.empty() ? "" : "; ") + place + ": " + why;
  }
  return out;
}
