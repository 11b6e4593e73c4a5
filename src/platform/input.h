// One value for everything the user does: a key, a mouse report, a change of
// the terminal's size or pasted text. The backends deliver it, the keyboard
// reader hands it to the loop that waits, and the replay notation reads and
// prints it.
#pragma once
#include <cstdint>

enum class InputKind : uint8_t {
  Key,      // `key` is the BIOS KeyCode
  Press,    // a mouse button went down at (row, col)
  Release,  // ... came up
  Drag,     // the mouse moved with `button` held
  Wheel,    // the wheel turned: `button` says which way
  Resize,   // the terminal now has `row` rows and `col` columns
  Paste,    // one character of pasted text, as its KeyCode in `key`
};

enum class MouseButton : uint8_t { None, Left, Middle, Right, WheelUp, WheelDown };

// Modifier bits held with a mouse report (a key's modifiers are in its KeyCode).
constexpr uint8_t kModShift = 1, kModAlt = 2, kModCtrl = 4;

struct Input {
  InputKind kind = InputKind::Key;
  uint16_t key = 0;  // the KeyCode of a key or a pasted character; 0 for the rest
  MouseButton button = MouseButton::None;
  uint8_t mods = 0;
  int16_t row = -1, col = -1;  // a mouse report's screen position; a resize's size

  constexpr Input() = default;
  // A key: every key loop compares an Input with a KeyCode.
  constexpr Input(uint16_t k) : key(k) {}  // NOLINT(google-explicit-constructor)
  static constexpr Input mouse(InputKind kind, MouseButton button, int row, int col, uint8_t mods = 0) {
    Input in;
    in.kind = kind;
    in.button = button;
    in.mods = mods;
    in.row = int16_t(row);
    in.col = int16_t(col);
    return in;
  }
  static constexpr Input resize(int rows, int cols) {
    Input in;
    in.kind = InputKind::Resize;
    in.row = int16_t(rows);
    in.col = int16_t(cols);
    return in;
  }

  // Keys and pasted characters carry a KeyCode; the rest carry 0, which no
  // key loop takes for a key.
  constexpr bool is_key() const { return kind == InputKind::Key || kind == InputKind::Paste; }
  constexpr bool is_mouse() const {
    return kind == InputKind::Press || kind == InputKind::Release || kind == InputKind::Drag || kind == InputKind::Wheel;
  }
  constexpr uint8_t ch() const { return uint8_t(key & 0xFF); }
  constexpr uint8_t scan() const { return uint8_t(key >> 8); }
  constexpr bool operator==(const Input&) const = default;
};
