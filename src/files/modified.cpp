// Whether the design has changes not saved in an Info file, the title that
// says so, and the emergency save that keeps them when the program is killed.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "fields/fields.h"
#include "files/files.h"
#include "platform/dos.h"

namespace {
const char kProgram[] = "SOLKAVER";
const char kModifiedMark[] = " *";
// Emergency files are RESC0001.INF to RESC9999.INF: 8.3 names that the
// FILE LOAD Menu lists.
const char kEmergencyPattern[] = "RESC%04d.INF";
constexpr int kEmergencyNames = 9999;
constexpr Cell kStartCell = Cell(0x0F00 | ' ');  // the start-up screen's blank

std::vector<uint8_t> info_of_design() { return encode_info(capture_info_design()); }

// The design as the program starts it: the background alone, all blank.
bool design_is_empty() {
  if (Display.lay.layer_count != 1 || Fields.field_count != 0) return false;
  const Layer& bg = Display.lay.layers[0];
  const long cells = long(bg.bottom - bg.top + 1) * (bg.right - bg.left + 1);
  for (long i = 0; i < cells && bg.cells + i < kHeapCells; i++)
    if (Display.heap.cells[bg.cells + i] != kStartCell) return false;
  return true;
}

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

void note_info_saved(std::vector<uint8_t> bytes) {
  Files.last_info = std::move(bytes);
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

std::string emergency_save() {
  if (!design_modified()) return "";
  const std::vector<uint8_t> bytes = info_of_design();
  for (int n = 1; n <= kEmergencyNames; n++) {
    char name[16];
    std::snprintf(name, sizeof name, kEmergencyPattern, n);
    dos::Replacement file;
    const dos::Replacement::Begun begun = file.begin_new(name);
    if (begun == dos::Replacement::Begun::kTaken) continue;
    if (begun != dos::Replacement::Begun::kReady || file.write(bytes.data(), bytes.size()) != 0) return "";
    const int installed = file.install_new();
    if (installed == 0) return name;
    if (installed != dos::Replacement::kNameTaken) return "";  // taken meanwhile: the next name
  }
  return "";
}
