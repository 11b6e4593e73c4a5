// The terminal key decoder: any bytes, decoded key by key the way the
// backend does, use up the input and never stall. The first byte picks the
// keypad convention and whether the rest arrives with a pause after it.
#include <string_view>

#include "fuzz.h"
#include "platform/terminal.h"

FUZZ_TARGET(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const term::Keypad keypad = (data[0] & 1) ? term::Keypad::LinuxConsole : term::Keypad::Xterm;
  const bool pause_at_end = data[0] & 2;
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!in.empty()) {
    term::Decoded d = term::decode_key(in, false, keypad);
    if (d.status == term::KeyStatus::NeedMore) {
      FUZZ_CHECK(d.length == 0);
      // Nothing more comes: the prefix resolves without waiting again.
      if (!pause_at_end) break;
      d = term::decode_key(in, true, keypad);
      FUZZ_CHECK(d.status != term::KeyStatus::NeedMore);
    }
    FUZZ_CHECK(d.length >= 1 && d.length <= in.size());
    if (d.status == term::KeyStatus::Key) FUZZ_CHECK(d.key != 0);
    in.remove_prefix(d.length);
  }
  return 0;
}
