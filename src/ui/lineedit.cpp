// The line editor and the yes/no question (to be built): a bare question.
#include "core/state.h"

uint16_t edit_line(int, int, char*, const uint16_t*, char, const char*) {
  read_key();
  return S.core.key;
}

int ask_yes_no(const char*) {
  read_key();
  return (S.core.key_char | 0x20) == 'y';
}

void push_value(int16_t v) {
  if (S.line.value_count < 50) S.line.values[S.line.value_count] = v;
  S.line.value_count++;
}

int16_t pop_value() {
  if (S.line.value_count <= 0) return 0;
  S.line.value_count--;
  return S.line.value_count < 50 ? S.line.values[S.line.value_count] : 0;
}
