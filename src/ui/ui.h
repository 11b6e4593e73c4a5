// Dialogs and menus: the menu engine, the pick list, the line editor with the
// yes/no question and the value stack, the colour, character and box-type
// pickers. Owns UiState: the menu headers (their tables are core's) and the
// open windows, the pickers' records and places, the line editor's keys.
#pragma once
#include <cstdint>
#include <optional>

#include "display/display.h"
#include "display/guards.h"
#include "display/keys.h"

// A letter a-z as its capital, anything else as it is: hot keys and typed
// names are matched in capitals.
constexpr uint8_t upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c; }

// ------------------------------------------------------------------ menus ----
enum MenuKind : int16_t { kInactive = 0, kPushKey = 1, kSubMenu = 3, kTitle = 4, kCall = 5, kToggle = 6 };

struct Menu;
// What an entry acts on; only the member of its kind is set.
struct MenuAction {
  void (*call)() = nullptr;   // kCall: the function
  const int16_t* flag = nullptr;  // kToggle: the flag word shown ON or OFF; `call` flips it
  Menu* menu = nullptr;       // kSubMenu: the menu to open
};

struct MenuItem {
  int16_t gap = 0;            // empty rows above the entry
  const char* text = nullptr;
  int16_t kind = kInactive;
  uint16_t code = 0;          // kPushKey: the KeyCode; kCall: 1 = close all windows first
  MenuAction action;
};

struct Menu {
  Rect rect{0, 0, 0, 0};      // the window, frame included
  int16_t item_count = 0;
  const MenuItem* items = nullptr;
  int16_t current = 2;
};

constexpr int kMaxMenuChoices = 20;  // selectable entries a menu may have

// The windows of the menus open at once (a menu and the sub-menus opened from
// it), oldest first; each puts back the screen under it when it closes.
class MenuWindows {
 public:
  static constexpr int kMaxOpen = 8;  // deeper than any menu table nests
  MenuWindows() = default;
  ~MenuWindows() { close_all(); }
  // Opens a window over `r`; when the heap has no room, nothing, and what
  // ended its message.
  SaveAttempt open(const Rect& r);
  void close_newest();
  void close_all();
  int count() const { return count_; }
  MenuWindows(const MenuWindows&) = delete;
  MenuWindows& operator=(const MenuWindows&) = delete;

 private:
  std::optional<PopUp> windows_[kMaxOpen];
  int count_ = 0;
};

struct MenuState {
  Menu draw, box_field, files, potluck, file_write, file_load, block;
  int16_t open_windows = 0;        // the menu windows open now, of every menu running
  int16_t pulldown = 0;            // current pull-down of the menu bar, 0 = DRAW MENU
};

// How a menu ended.
enum class MenuOutcome {
  Closed,    // Esc (or another exit key), or an entry that has done its work
  Picked,    // an entry that hands on its key (in the result) to be taken as typed
  Left,      // Left or Right as exit keys (the menu bar): the neighbouring pull-down
  Right,
  Returned,  // its sub-menu ended without handing on a key: the menu bar shows it again
};
struct MenuResult {
  MenuOutcome outcome = MenuOutcome::Closed;
  // Picked: the entry's KeyCode; otherwise what ended the menu (an exit key,
  // or the key pressed at the heap's message when the window could not open).
  Input input;
  // The key handed on, if an entry picked one.
  std::optional<uint16_t> handed_on() const {
    return outcome == MenuOutcome::Picked ? std::optional<uint16_t>(input.key) : std::nullopt;
  }
};

MenuResult run_menu(Menu& menu, const uint16_t* exit_keys);
// The menu bar; Picked when an entry handed on its key.
MenuResult run_menu_bar();
// A menu in the corner opposite the cursor; Picked when an entry handed on its key.
MenuResult pop_up_menu(Menu& menu);
// The menu windows open now (0 outside a menu).
int open_menu_windows();

// -------------------------------------------------------------- pick list ----
struct PickList {
  int16_t count = 0;
  int16_t selected = 0;
  int16_t first = 0;
  const char* const* entries = nullptr;
  Rect rect{0, 0, 0, 0};  // the window, frame included
};

constexpr int kMaxTyped = 20;  // typed characters of the pick list's search

// The index chosen with Enter; nothing for Esc, an empty list or no room.
std::optional<int> pick_from_list(PickList& list);
int compare_names(const void* a, const void* b);

// ------------------------------------------------------------ line editor ----
struct LineEditState {
  int16_t values[50] = {};
  int16_t value_count = 0;
  uint16_t default_exit_keys[3] = {key::Enter, key::Esc, 0};
};

// How an entry is shown and where its cursor may go. By default the entry
// is as wide as its buffer and a character typed into its last position
// ends the editing with that key.
struct LineView {
  int shown = 0;      // cells on the screen; fewer than the buffer's width scroll sideways
  bool keep = false;  // the cursor stays inside: it may stand past the last
                      // character, End goes past the text, and a character that
                      // does not fit beeps
  // Where set, a press of the mouse's first button ends the editing: the
  // report is put here and edit_line returns 0 (a form moves to the entry
  // clicked).
  std::optional<Input>* clicked = nullptr;
};

// `offered`: the buffer holds a value offered to the user; a character typed
// as the first key replaces it all, while moving or editing first keeps it.
uint16_t edit_line(int row, int col, char* buffer, const uint16_t* exit_keys, char mode, const char* allowed,
                   bool offered = false, LineView view = {});
// A yes/no question on the top rows; `flat` as for its pop-up.
int ask_yes_no(const char* question, bool flat = flat_mode());
void push_value(int16_t v);
int16_t pop_value();

// Keeps a flag on the value stack for a scope: it gets `value`, and what it
// was comes back from the stack at the end (or at restore()).
class StackedValue {
 public:
  StackedValue(int16_t& var, int16_t value) : var_(var) {
    push_value(var_);
    var_ = value;
  }
  ~StackedValue() { restore(); }
  void restore() {
    if (!done_) var_ = pop_value();
    done_ = true;
  }
  StackedValue(const StackedValue&) = delete;
  StackedValue& operator=(const StackedValue&) = delete;

 private:
  int16_t& var_;
  bool done_ = false;
};

// ---------------------------------------------------------------- pickers ----
struct OptionPicker {
  int16_t count = 0;
  const char* const* texts = nullptr;
  int16_t (*positions)[2] = nullptr;  // row, column of each text
  const char* hot_keys = nullptr;
  uint8_t normal_colour = 0, selected_colour = 0;
  int16_t frame_style = 2;
  Rect rect{0, 0, 0, 0};  // the window, frame included
  const char* title = nullptr;
  int16_t title_row = 0, title_column = 0;
  int16_t per_row = 1;
};

struct PickerState {
  // The option the Any Character picker started on last: the box-type
  // picker starts there too (0 before any), as the pickers share it.
  int16_t shared_start = 0;
  uint8_t remembered_char = 0;      // index of the last character chosen
  int16_t box_positions[5][2] = {};
  int16_t char_positions[255][2] = {};
  OptionPicker box_type;
  OptionPicker char_picker;
};

// The pickers return their choice, nothing when the user pressed Esc (or the
// window had no room).
// The colour grid: the chosen attribute. It starts on `current`, or on the
// colour of the Layer under the cursor.
std::optional<uint8_t> pick_colour(std::optional<uint8_t> current = std::nullopt);
// The option chosen with Enter or its hot key.
std::optional<int> pick_option(OptionPicker& p, int start);
std::optional<int> pick_option_on_row(OptionPicker& p, int start);
// The box-type picker over the bottom three rows: the style 0-4.
std::optional<uint8_t> pick_box_type();
// The character picker: the chosen character, 1-255.
std::optional<uint8_t> choose_any_char();
// Fills the static picker records.
void init_pickers(PickerState& p);

// ------------------------------------------------------------------ state ----
struct UiState {
  MenuState menu;
  PickerState pick;
  LineEditState line;
};

extern UiState Ui;
