// The keyboard reader: every key wait of the program.
#include "display/display.h"
#include "display/keys.h"
#include "platform/pc.h"

Input read_key() {
  for (;;) {
    const Input in = pc::bios_wait_input();
    if (in == key::Ins) {
      Display.modes.insert_mode = Display.modes.insert_mode == 'I' ? 'O' : 'I';
      return in;
    }
    if (in == key::F1 && !Display.keys.f1_to_caller) {
      if (Display.keys.on_help) Display.keys.on_help();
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
