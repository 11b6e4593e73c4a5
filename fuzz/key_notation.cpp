// The key notation of the replay tool: any text either gives keys (never
// more than it has characters) or a message saying what is wrong.
#include <string>
#include <vector>

#include "fuzz.h"

FUZZ_TARGET(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<uint16_t> keys;
  std::string error;
  if (headless::parse_keys(text, keys, error)) {
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(keys.size() <= size);
  } else {
    FUZZ_CHECK(!error.empty());
  }
  return 0;
}
