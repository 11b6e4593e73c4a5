#include "fuzz.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "files/design_builder.h"
#include "files/files.h"

namespace fuzz {

const std::string& work_dir() {
  // Never destroyed: the directory goes when the process ends normally (a
  // finding keeps it for a look), after every other static.
  static const std::string* dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto* pattern = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/solkaver-fuzz-XXXXXX");
    if (!::mkdtemp(pattern->data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*dir, ignored);
    });
    return pattern;
  }();
  return *dir;
}

// The directory is reused, so O_TRUNC matters: without it a 10-byte input after a 50-byte one
// would keep 40 old bytes. Size 0 leaves an empty file.
void write_file(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = work_dir() + "/" + name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < size) {
    // A write may take fewer bytes than asked; the next turn goes on from `done`.
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  if (::close(fd) != 0) std::abort();
}

Program::Program(pc::Adapter adapter, int rows) {
  pc::power_on(adapter, rows);
  pc::set_backend(&hl);
  dos::set_working_dir(work_dir());
  ::setenv("PATH", "", 1);
  reset_state();
  // Set after reset_state, so the reset cannot undo it.
  Help.look_in_program_dir = 0;
}

// Detaches the backend while `hl` still exists: members are destroyed after this body.
Program::~Program() { pc::set_backend(nullptr); }

void Program::keys(const std::string& notation) {
  std::string error;
  if (!headless::parse_keys(notation, hl.keys, error)) std::abort();
}

void start(Program& p) {
  // Queued before the run, since a program that wants a key and finds none ends the run with
  // false.
  p.keys("<Space>");
  FUZZ_CHECK(p.run([] { startup(); }));
}

// Runs nothing itself: the name and keys wait for the caller's next run.
void pick(Program& p, const char* file, int answers) {
  std::snprintf(Files.prompt.current_name, sizeof Files.prompt.current_name, "%s", file);
  p.keys("<Home><Down><Enter>");  // the list may open where it was left
  for (int i = 0; i < answers; i++) p.keys("<Space>");
}

InfoDesign base_design(Base which, int rows) {
  DesignBuilder b(0x17, rows);
  b.text(0, 3, 3, "before the load", 0x1E);
  switch (which) {
    case Base::kEmpty:
    case Base::kCount: break;
    case Base::kNestedBoxes: {
      const int outer = b.box(2, 2, 20, 60, 1, 0x1F);
      b.text(outer, 3, 4, "outer");
      b.box(5, 5, 12, 30, 0, 0x2E);
      b.field("INNER", 8, 8, 6, 0x70, 'G', 2);
      b.box(rows - 3, 70, rows - 1, 79, 4, 0x4F);
      break;
    }
    case Base::kFields: {
      // The background's fields stand right above it, a box's above the box.
      b.field("NAME", 20, 5, 20, 0x70, 'S').default_value.emplace("\"x\"");
      const int box = b.box(10, 10, 16, 50, 2, 0x3F);
      InfoField& f = b.field("AMOUNT", 12, 12, 8, 0x70, 'G', box);
      f.valid.emplace("AMOUNT>0");
      f.picture.emplace("99999.99");
      break;
    }
    case Base::kNearlyFull: {
      // Two Layers and two fields short of the tables, near the heap limit.
      const InfoDesign full = full_design();
      InfoDesign d = full;
      d.layers.erase(d.layers.begin() + 59, d.layers.begin() + 61);
      d.fields.erase(d.fields.begin() + 58, d.fields.end());
      // The Cells of the two fields dropped go; the later buffers move down.
      const int gone = full.layers[59].cells, n = 20;
      d.cells.erase(d.cells.begin() + gone, d.cells.begin() + gone + n);
      for (size_t i = 59; i < d.layers.size(); i++) d.layers[i].cells -= n;
      // A taller screen adds its rows to the background: boxes make room.
      const size_t boxes = rows > 43 ? 4 : rows > 25 ? 3 : 0;
      d.layers.resize(d.layers.size() - boxes);
      const Layer& last = d.layers.back();
      d.cells.resize(size_t(last.cells + (last.rect.bottom - last.rect.top + 1) * (last.rect.right - last.rect.left + 1)));
      return d;
    }
  }
  return b.d;
}

void install(Program& p, const InfoDesign& d) {
  const std::vector<uint8_t> bytes = encode_info(d);
  int loaded = 0;
  FUZZ_CHECK(p.run([&] { loaded = load_info_bytes(bytes.data(), bytes.size(), 0); }));
  FUZZ_CHECK(loaded == 1);
  // The base design is the one loaded: a load over it asks nothing.
  note_info_loaded();
}

DesignRecord DesignRecord::take() {
  DesignRecord r;
  r.design = encode_info(capture_info_design());
  r.screen.assign(shown(), shown() + pc::kVideoBytes);
  r.heap_top = Display.heap.top;
  r.layers = Display.lay.layer_count;
  r.fields = Fields.field_count;
  r.handles = Fields.handle_count;
  r.used_bytes = Fields.used_bytes;
  return r;
}

// The record comes last, so it holds the installed design and not the start screen.
DesignRecord start_on(Program& p, Base base, int rows) {
  start(p);
  install(p, base_design(base, rows));
  return DesignRecord::take();
}

void check_design_rules() {
  const std::string faults = design_faults();
  if (!faults.empty()) {
    std::fprintf(stderr, "design faults: %s\n", faults.c_str());
    std::abort();
  }
}

}  // namespace fuzz
