// The keyboard reader: the current key of the whole program.
#include "display/display.h"
#include "display/keys.h"
#include "platform/pc.h"

void read_key() {
  for (;;) {
    uint16_t k = pc::bios_wait_key();
    set_key(k);
    if (k == key::Ins) {
      Display.modes.insert_mode = Display.modes.insert_mode == 'I' ? 'O' : 'I';
      return;
    }
    if (k == key::F1 && !Display.keys.f1_to_caller) {
      if (Display.keys.on_help) Display.keys.on_help();
      continue;  // F1 is never handed to a caller
    }
    return;
  }
}

void set_key(uint16_t k) {
  Display.keys.key = k;
  Display.keys.key_char = uint8_t(k & 0xFF);
  Display.keys.key_scan = uint8_t(k >> 8);
}

const uint16_t* key_in_list(const uint16_t* list, uint16_t k) {
  if (!list) return nullptr;
  for (; *list; list++)
    if (*list == k) return list;
  return nullptr;
}
