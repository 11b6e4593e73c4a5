// Keystroke editing: the keyboard reader and the editor proper.
#include "core/keys.h"
#include "core/state.h"
#include "platform/pc.h"

void read_key() {
  for (;;) {
    uint16_t k = pc::bios_wait_key();
    S.core.key = k;
    S.core.key_char = uint8_t(k & 0xFF);
    S.core.key_scan = uint8_t(k >> 8);
    if (k == key::Ins) {
      S.core.insert_mode = S.core.insert_mode == 'I' ? 'O' : 'I';
      return;
    }
    if (k == key::F1) {
      show_help();
      continue;  // F1 is never handed to a caller
    }
    return;
  }
}

const uint16_t* key_in_list(const uint16_t* list, uint16_t k) {
  if (!list) return nullptr;
  for (; *list; list++)
    if (*list == k) return list;
  return nullptr;
}

void edit_step(const uint16_t* list) {
  if (S.core.status_flag) draw_status();
  cursor_normal();
  read_key();
  for (;;) {
    if (key_in_list(list, S.core.key)) return;
    if (S.core.key == key::F10) {
      push_cursor();
      S.core.pushed_key = int16_t(run_menu_bar());
      pop_cursor();
    } else if (S.core.key_char > 0x1F) put_char(S.core.key_char), move_cursor(S.video.cursor_row, S.video.cursor_col);
    else beep();
    check_heap_limit();
    if (S.core.status_flag) draw_status();
    if (S.core.flat) leave_layer();
    if (S.core.pushed_key) S.core.pushed_key = 0;
    else read_key();
  }
}
