// The keyboard reader: every key wait of the program.
#include "display/display.h"
#include <algorithm>
#include <string>

#include "display/guards.h"
#include "display/state.h"
#include "display/keys.h"
#include "platform/pc.h"

Input read_key() {
  for (;;) {
    const Input in = pc::bios_wait_input();
    if (in.is_key()) clear_note();  // a note stays until a key, not a mouse report or a resize
    if (in == key::Ins) {
      TheDisplay.modes.insert_mode = TheDisplay.modes.insert_mode == 'I' ? 'O' : 'I';
      return in;
    }
    if (in == key::F1 && !TheDisplay.keys.f1_to_caller) {
      if (TheDisplay.keys.on_help) TheDisplay.keys.on_help();
      continue;  // F1 is never handed to a caller
    }
    return in;
  }
}

uint16_t next_key() {
  for (;;)
    if (const Input in = read_key(); in.is_key()) return in.key;
}

const uint16_t* key_in_list(const uint16_t* list, uint16_t k) {
  if (!list) return nullptr;
  for (; *list; list++)
    if (*list == k) return list;
  return nullptr;
}

void show_note(const std::string& text) {
  clear_note();
  // Left of the status area, so that the status line stays whole.
  const int room = TheDisplay.video.cols - 12;
  const std::string shown = text.substr(0, size_t(std::max(room, 0)));
  if (shown.empty()) return;
  SavedCursor cursor;
  KeyState& k = TheDisplay.keys;
  k.note_under.clear();
  for (int c = 0; c < int(shown.size()); c++) {
    set_cursor_vars(0, c);
    k.note_under.push_back(read_cell());
  }
  write_string_at(0, 0, shown.c_str(), TheDisplay.modes.dialog_colour);
  k.note_cells.clear();
  for (int c = 0; c < int(shown.size()); c++) {
    set_cursor_vars(0, c);
    k.note_cells.push_back(read_cell());
  }
  k.note = Rect(0, 0, 0, int(shown.size()) - 1);
}

// The screen comes back as it was under the note (in flat mode too, where
// it is more than the Layers show), except where something has since been
// drawn over the note.
void clear_note() {
  KeyState& k = TheDisplay.keys;
  if (k.note.top < 0) return;
  k.note = Rect{-1, -1, -1, -1};
  SavedCursor cursor;
  for (size_t c = 0; c < k.note_under.size() && c < k.note_cells.size(); c++) {
    set_cursor_vars(0, int(c));
    if (read_cell() == k.note_cells[c]) write_cell(k.note_under[c]);
  }
}
