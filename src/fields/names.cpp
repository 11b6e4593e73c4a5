#include "fields/names.h"

namespace {
bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool is_xbase_name(std::string_view name) {
  if (name.empty() || name.size() > size_t(kXbaseNameChars) || !ascii_letter(name[0])) return false;
  for (char c : name)
    if (!ascii_letter(c) && !ascii_digit(c) && c != '_') return false;
  return true;
}

bool is_dbf_field_name(std::string_view name) {
  if (name.empty() || name.size() > size_t(kXbaseNameChars) || name.front() == ' ' || name.back() == ' ') return false;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < ' ' || b == 0x7F) return false;
  }
  return true;
}
