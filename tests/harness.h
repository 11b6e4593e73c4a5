// Test harness: runs the real program on the headless backend.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "boxes/boxes.h"
#include "core/core.h"
#include "display/state.h"
#include "draw/draw.h"
#include "fields/fields.h"
#include "help/help.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/pc.h"

// A fresh temporary directory, removed at the end of the test.
struct TempDir {
  std::filesystem::path path;
  TempDir();
  ~TempDir();
  std::string str() const { return path.string(); }
};

// Puts environment variables back as they were when it was made: the
// program and the tests change PATH and PROMPT for the whole process.
struct EnvKeeper {
  struct Saved {
    std::string name, value;
    bool had = false;
  };
  std::vector<Saved> saved;
  explicit EnvKeeper(std::initializer_list<const char*> names);
  ~EnvKeeper();
  EnvKeeper(const EnvKeeper&) = delete;
  EnvKeeper& operator=(const EnvKeeper&) = delete;
};

// What the program held at the key wait where the keys ran out: the run
// unwinds after it, and the guards give the heap and the stacks back.
struct AtLastWait {
  int menu_windows = -1;
  int heap_top = -1;
};

// The replay notation read as KeyCodes alone: false with a message on an
// unknown name or on anything that is not a key.
bool parse_key_codes(const std::string& text, std::vector<uint16_t>& out, std::string& error);

struct Session {
  EnvKeeper env{"PATH", "PROMPT"};
  headless::Headless hl;
  TempDir dir;
  int exit_status = -1;  // set when the program ended
  std::string design;    // run(): the Info file named on the command line
  bool hint = false;     // run(): the first screen's note of the keys to know
  AtLastWait last_wait;
  std::string saved_path;  // PATH before the session, put back after it
  bool had_path = true;

  // Powers on the given adapter; the program state is reset. The help file
  // of the build is copied into the working directory unless `with_help` is false.
  explicit Session(pc::Adapter adapter = pc::Adapter::VGA, int rows = 25, bool with_help = true);
  ~Session();

  // Appends keys in replay notation.
  void keys(const std::string& notation);
  // Starts the program and runs it until the keys are used up or it exits.
  // Returns true when it is still running.
  bool run(const std::string& notation = "");
  // Start-up only (no key is read when the help file is there).
  void start();
  // Feeds more keys to a running program: the main loop is entered again.
  bool more(const std::string& notation);

  std::string row(int r) const { return headless::row_text(r); }
  uint8_t attr(int r, int c) const;
  uint8_t ch(int r, int c) const;
  int beeps() const { return hl.beeps(); }
  int cursor_row() const { return pc::machine().cursor_row; }
  int cursor_col() const { return pc::machine().cursor_col; }
  bool cursor_hidden() const { return pc::machine().cursor_shape & 0x2000; }
};

// Appends keys in replay notation to `backend` (a recorder of key waits, say)
// and runs the main loop until they are used up; a program that ends (Esc,
// Y) is a test failure.
void feed_main_loop(headless::Headless& backend, const std::string& notation);

// Puts a box into the design the way a committed New Box leaves it: inside
// blanked, frame drawn on the screen only, the rectangle captured as a plain
// heap block and appended to the layer table. Returns its index.
int make_test_box(int top, int left, int bottom, int right, int style, uint8_t colour);

// Text of a Layer's Cell at a screen position.
uint8_t layer_char(int index, int row, int col);
uint8_t layer_attr(int index, int row, int col);
