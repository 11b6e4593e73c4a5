/*
 * Runs the program inside the test process on a headless backend, so that a test can feed it keys
 * and then look at screen memory and program state. A Session powers on the machine and resets the
 * state; run() or more() then queues keys and drives the program until a key wait finds none left,
 * which arrives here as KeysExhausted. Machine, display and environment belong to the whole
 * process, so a newer Session takes them over from an older one.
 */
#include "harness.h"

#include "files/design_builder.h"

#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  // Made by mkdtemp, so that no other test, here or in a parallel run, can have it.
  std::string name = (fs::temp_directory_path() / "solkaver-test-XXXXXX").string();
  if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp: " + name);
  path = name;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal through ec, so nothing is thrown out of the
  // destructor.
  fs::remove_all(path, ec);
}

EnvKeeper::EnvKeeper(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* v = getenv(name);
    // An unset variable and an empty one both give "" here; the flag tells them apart, so the
    // destructor unsets the first and sets the second.
    saved.push_back({name, v ? v : "", v != nullptr});
  }
}

EnvKeeper::~EnvKeeper() {
  for (const Saved& s : saved) {
    if (s.had) setenv(s.name.c_str(), s.value.c_str(), 1);
    else unsetenv(s.name.c_str());
  }
}

Session::Session(pc::Adapter adapter, int rows, bool with_help) {
  pc::power_on(adapter, rows);
  pc::set_backend(&hl);
  dos::set_working_dir(dir.str());
  reset_state();
  // A test that puts its own hook here leaves last_wait at -1, -1.
  hl.on_exhausted = [this] { last_wait = {open_menu_windows(), TheDisplay.heap.top}; };
  if (with_help) fs::copy_file(SOLKAVER_HELP_FILE, dir.path / "solkaver.hlp");
  // The built help file also lies beside the test binary; a test without
  // help must not find it there.
  else Help.look_in_program_dir = 0;
  // Without a help file next to the test binary, PATH is searched; keep it
  // empty, and give it back afterwards for the tests that start programs.
  if (const char* path = std::getenv("PATH")) saved_path = path;
  else had_path = false;
  setenv("PATH", "", 1);
}

Session::~Session() {
  // The backend is the member hl, destroyed right after this body, so the global pointer has to be
  // cleared first.
  pc::set_backend(nullptr);
  if (had_path) setenv("PATH", saved_path.c_str(), 1);
  else unsetenv("PATH");
}

void Session::keys(const std::string& notation) {
  std::string error;
  if (!headless::parse_keys(notation, hl.keys, error)) ADD_FAILURE() << error;
}

bool Session::run(const std::string& notation) {
  keys(notation);
  try {
    run_program(design, hint);
  } catch (const headless::KeysExhausted&) {
    return true;
  } catch (const headless::ProgramExit& e) {
    exit_status = e.status;
  }
  // Also reached when run_program returns normally; exit_status then keeps its earlier value.
  return false;
}

void Session::start() {
  try {
    startup();
  } catch (const headless::KeysExhausted&) {
  }
}

bool Session::more(const std::string& notation) {
  keys(notation);
  try {
    main_loop();
  } catch (const headless::KeysExhausted&) {
    return true;
  } catch (const headless::ProgramExit& e) {
    exit_status = e.status;
  }
  return false;
}

uint8_t Session::attr(int r, int c) const {
  const pc::Machine& m = pc::machine();
  const uint8_t* mem = m.mode == 7 ? m.mono_mem : m.colour_mem;
  // Each cell is a character byte followed by its attribute: row 1, column 2 has its attribute at
  // (80 + 2) * 2 + 1 = 165.
  return mem[(r * 80 + c) * 2 + 1];
}

uint8_t Session::ch(int r, int c) const {
  const pc::Machine& m = pc::machine();
  const uint8_t* mem = m.mode == 7 ? m.mono_mem : m.colour_mem;
  return mem[(r * 80 + c) * 2];
}

uint8_t layer_char(int index, int row, int col) {
  const Cell* c = layer_cell(index, row, col);
  return c ? uint8_t(*c & 0xFF) : 0;
}

uint8_t layer_attr(int index, int row, int col) {
  const Cell* c = layer_cell(index, row, col);
  // A Cell of 0x4E30 gives attribute 0x4E here and character 0x30 in layer_char; a missing Cell
  // gives 0 in both.
  return c ? uint8_t(*c >> 8) : 0;
}

void feed_main_loop(headless::Headless& backend, const std::string& notation) {
  std::string error;
  if (!headless::parse_keys(notation, backend.keys, error)) ADD_FAILURE() << error;
  try {
    main_loop();
    ADD_FAILURE() << "the program ended";
  } catch (const headless::KeysExhausted&) {
  } catch (const headless::ProgramExit& e) {
    ADD_FAILURE() << "the program ended with status " << e.status;
  }
}

int make_test_box(int top, int left, int bottom, int right, int style, uint8_t colour) {
  Layer& l = own_layer(spare_index(Spare::Working));
  l = layer_record(Rect(top, left, bottom, right), style, colour, colour);
  l.saved_row = int16_t(top + 1);
  l.saved_col = int16_t(left + 1);
  // Taken before save_rect, which puts the captured Cells at this heap position.
  l.cells = TheDisplay.heap.top;
  SavedCursor cursor;
  {
    bios_scroll(kScrollUp, 0, colour, Rect{top, left, bottom, right});
    draw_frame(Rect{top, left, bottom, right}, style, screen_pen(colour));
  }
  save_rect(Rect{top, left, bottom, right}, kStyleBlockPlain);
  return append_layer(l);
}

bool parse_key_codes(const std::string& text, std::vector<uint16_t>& out, std::string& error) {
  std::vector<Input> inputs;
  if (!headless::parse_keys(text, inputs, error)) return false;
  for (const Input& in : inputs) {
    if (in.kind != InputKind::Key) {
      error = "not a key: " + headless::notation(in);
      return false;
    }
    // Keys are appended to what out already holds, and those ahead of a rejected input stay there.
    out.push_back(in.key);
  }
  return true;
}
