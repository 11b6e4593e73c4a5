// The key notation of the replay tool: any text either gives inputs (never
// more than it has characters) or a message saying what is wrong, and each
// input's printed notation reads back as the same input.
#include <string>
#include <vector>

#include "fuzz.h"

FUZZ_TARGET(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<Input> inputs;
  std::string error;
  if (headless::parse_keys(text, inputs, error)) {
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(inputs.size() <= size);
    for (const Input& in : inputs) {
      std::vector<Input> back;
      FUZZ_CHECK(headless::parse_keys(headless::notation(in), back, error));
      FUZZ_CHECK(back.size() == 1 && back[0] == in);
    }
  } else {
    FUZZ_CHECK(!error.empty());
  }
  return 0;
}
