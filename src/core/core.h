// Core: start-up and the exit, the main loop and its command keys, keystroke
// editing (edit_step), the static menu tables, the design check of debug
// builds and reset_state, which assigns every module's state afresh.
// Owns CoreState: the command-key list, the attribute to exit in and the
// design-check switch. The cursor, the editing modes and the status line
// belong to display.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "display/display.h"
#include "program/program.h"
#include "ui/ui.h"

constexpr int kCommandKeys = 39;

// What is kept from one run to the next in the user's configuration file.
struct Settings {
  CodeStyle style = CodeStyle::kDbase;
  int16_t auto_join = 0;
  std::string harbour_bin;  // where hbmk2 is ("": PATH)
  bool mouse = true;        // the terminal is asked for mouse reports (the file's word only)
  bool operator==(const Settings&) const = default;
};

struct CoreState {
  uint8_t exit_attr = 0;            // attribute under the DOS cursor at start-up
  uint16_t command_keys[kCommandKeys + 1] = {};
  int16_t check_design = 1;         // debug builds check the design after every command
  // The main loop waits for a key between commands (typing and drawing go
  // on there too): the design is whole. Left as it is when a signal or the
  // end of scripted keys unwinds the program, so that it tells where.
  bool at_rest = false;
  std::string settings_file;        // where the settings are kept ("": nowhere, as in tests)
  Settings settings_kept;           // as the file holds them
  Settings settings_seen;           // as the program had them at the last key wait
};

// The settings in a configuration file: its values, or (the file damaged)
// the defaults with `warning` saying why (one line). A missing file gives
// the defaults without a warning.
struct SettingsRead {
  Settings settings;
  std::string warning;
};
SettingsRead read_settings(const std::string& file);
Settings current_settings();
// Makes the settings those of the program, and what `file` is known to hold.
void apply_settings(const Settings& s, const std::string& file);
// Writes into their file the settings the user has changed since the last
// key wait, and only those: a --style given for one run is not kept (a
// failed write says so in a note on the top row).
void keep_settings();

extern CoreState Core;

// Resets the whole program by assignment, so every run (and every test) starts clean.
void reset_state();
// Fills the static menu headers (called by reset_state).
void init_menus(MenuState& m);

// Start-up followed by the main loop; returns only through the platform's
// exit (the confirmed Esc). `design`: an Info file named on the command
// line, loaded before the first key as the FILE LOAD Menu would. `hint`:
// the first screen names the keys to know until the first key.
void run_program(const std::string& design = "", bool hint = false);
void startup();
void exit_program();

void main_loop();
void check_heap_limit();
// Carries out one command key of the main loop; the key a menu entry of the
// command handed on, to be taken as the next key typed.
std::optional<uint16_t> dispatch_command(uint16_t key);

// The editor between two commands: reads keys (starting with `handed_on`, a
// key a menu handed on, when there is one) and carries them out until one
// of `list` arrives, which it returns.
uint16_t edit_step(const uint16_t* list, std::optional<uint16_t> handed_on = std::nullopt);
// A press of the mouse in the editor, until its drag or release tells what it is.
struct MouseGesture {
  bool pressed = false;
  int row = 0, col = 0;
};
// Carries out a mouse report in the editor: a click places the cursor, the
// wheel moves it; a drag gives the command key that carries it out (F3, F4
// or F6, when `list` has it), with the cursor where the drag began.
std::optional<uint16_t> editor_mouse(const Input& in, MouseGesture& g, const uint16_t* list);
// The keys edit_step carries out itself (zero-terminated).
const uint16_t* edit_key_list();

// What breaks the rules a design keeps between commands (buffers in layer
// order up to the heap top, fields where their FieldDefs say and with their
// boxes, texts with their owners, no command's pop-up or stack left over);
// "" when nothing does.
std::string design_faults();
// The rules of the tables that hold at every key wait, inside a command as
// well (in block mode, drags, dialogs): the Layer buffers in order, every
// Layer on the screen, each field's Layer and FieldDef in agreement, the
// texts with their owners.
std::string design_faults_at_key_wait();
struct DesignFault : std::logic_error {
  using std::logic_error::logic_error;
};
// Debug builds: throws DesignFault when the design breaks its rules after
// the command of `key` (0: not after a command, the keys having run out).
void check_design(uint16_t key = 0);

// Fills a command-key list with the main loop's keys (zero-terminated).
void main_loop_keys(uint16_t* list);
