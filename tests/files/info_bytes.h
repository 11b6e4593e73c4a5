// Hand-made Info files for the Info file tests, byte by byte.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace infotest {

// Bytes of a hand-made file, little-endian.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& byte(int v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  Bytes& word(int v) {
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
    return *this;
  }
  Bytes& words(std::initializer_list<int> vs) {
    for (int v : vs) word(v);
    return *this;
  }
  Bytes& raw(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // A counted string with its zero byte; nothing but the count for "absent".
  Bytes& counted(const char* s) {
    if (!s) return word(0);
    word(int(std::strlen(s)) + 1);
    raw(s);
    return byte(0);
  }
  // A Layer record up to the cell offset.
  Bytes& record(int top, int left, int bottom, int right, int style, int inside, int frame, int offset) {
    words({top, left, bottom, right});
    byte(style).byte(inside).byte(frame);
    return words({top, left, offset});
  }
  // `n` blank Cells in a colour.
  Bytes& cells(int n, int colour) {
    for (int i = 0; i < n; i++) byte(' ').byte(colour);
    return *this;
  }
};

}  // namespace infotest
