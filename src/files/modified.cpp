// Whether the design has changes not saved in an Info file, the title that
// says so, and the emergency save that keeps them when the program is killed.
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

std::vector<uint8_t> info_of_design() { return encode_info(capture_design()); }

// The design as the program starts it: the background alone, all blank.
bool design_is_empty() {
  if (Display.lay.layer_count != 1 || Fields.field_count != 0) return false;
  const Layer& bg = Display.lay.layers[0];
  const long cells = long(bg.bottom - bg.top + 1) * (bg.right - bg.left + 1);
  for (long i = 0; i < cells && bg.cells + i < kHeapCells; i++)
    if (Display.heap.cells[bg.cells + i] != kStartCell) return false;
  return true;
}
}  // namespace

bool design_modified() {
  if (!Files.have_last_info) return !design_is_empty();
  return info_of_design() != Files.last_info;
}

void note_info_saved(std::vector<uint8_t> bytes) {
  Files.last_info = std::move(bytes);
  Files.have_last_info = true;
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
