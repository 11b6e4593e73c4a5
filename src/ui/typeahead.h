// Finding an entry of a list by the first characters of its text, as the
// pick list and the option picker let the user type them.
#pragma once
#include <cstdint>

#include "ui/ui.h"

// The characters typed so far. Letters match in either case, and every
// entry can be found, the last one included.
class TypeAhead {
 public:
  // Whether a key's character is one that searches (a control character
  // or none does not).
  static bool searches(uint8_t c) { return c >= 0x20 && c != 0x7F; }

  // The entry that `c` finds among the `count` entries (`text(i)` gives
  // their texts), the selection being `selected`: the typed characters with
  // `c` added, from the selection on; else `c` alone after the selection, so
  // that the same letter again goes on to the next entry it begins. -1 when
  // none does: the typed characters are forgotten.
  template <typename TextOf>
  int find(uint8_t c, int count, int selected, TextOf text) {
    c = upper(c);
    const bool again = len_ == 1 && typed_[0] == char(c);
    if (len_ > 0 && len_ < kMaxTyped && !again) {
      typed_[len_] = char(c);
      if (const int i = next(count, selected, len_ + 1, text); i >= 0) {
        len_++;
        return i;
      }
    }
    typed_[0] = char(c);
    if (const int i = next(count, selected + 1, 1, text); i >= 0) {
      len_ = 1;
      return i;
    }
    forget();
    return -1;
  }
  void forget() { len_ = 0; }

 private:
  // The first entry from `from` on, round to the start, that begins with
  // the first `n` typed characters.
  template <typename TextOf>
  int next(int count, int from, int n, TextOf text) const {
    for (int k = 0; k < count; k++) {
      const int i = ((from + k) % count + count) % count;
      if (begins(text(i), n)) return i;
    }
    return -1;
  }
  bool begins(const char* t, int n) const {
    for (int j = 0; j < n; j++)
      if (!t || !t[j] || upper(uint8_t(t[j])) != uint8_t(typed_[j])) return false;
    return true;
  }

  char typed_[kMaxTyped] = {};
  int len_ = 0;
};
