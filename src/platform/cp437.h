// Code page 437 glyphs as UTF-8, for showing video memory on a terminal.
#pragma once
#include <cstdint>
#include <string>

namespace cp437 {
// UTF-8 text of the glyph the PC shows for this character (0x00 shows blank).
const char* glyph(uint8_t ch);
// Unicode code point of the glyph.
uint32_t code_point(uint8_t ch);
// The character whose glyph is this code point, or -1.
int from_code_point(uint32_t cp);
// Decodes UTF-8 text into code page 437 bytes; unknown glyphs become '?'.
std::string from_utf8(const std::string& text);
}  // namespace cp437
