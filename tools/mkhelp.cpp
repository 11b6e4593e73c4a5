// Builds the help screen image "solkaver.hlp" from its readable source.
//
// The image is one screen of 43 rows x 80 Cells, character byte then
// attribute byte, row by row (6880 bytes). The source is UTF-8 text with the
// code page 437 glyphs:
//
//   # comment                 ignored
//   colour X AA  meaning      the colour letter X stands for attribute AA (hex)
//   |text                     the next screen row; up to 80 glyphs after the '|'
//   :letters                  colours of the row just above, one letter per
//                             column, aligned under its text
//
// A column without a colour letter (a blank, or past the end of the colour
// line) takes the letter '=' when its character is a box-drawing glyph, else
// '.'; both letters must be defined. Rows not given are blank in '.'.
// Any mistake stops the build with the line number.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {
constexpr int kRows = 43;
constexpr int kCols = 80;

struct Source {
  std::map<char, uint8_t> colours;
  std::vector<std::string> text;     // code page 437 bytes per row
  std::vector<std::string> letters;  // colour letters per row
};

bool box_drawing(uint8_t ch) { return ch >= 0xB3 && ch <= 0xDA; }

bool fail(const std::string& file, int line, const std::string& what) {
  std::cerr << file << ":" << line << ": " << what << "\n";
  return false;
}

bool parse(const std::string& file, std::istream& in, Source& src) {
  std::string line;
  int n = 0;
  bool colours_given = false;  // the row above already has its colour line
  while (std::getline(in, line)) {
    n++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '|') {
      if (int(src.text.size()) == kRows) return fail(file, n, "more than 43 screen rows");
      std::string utf8 = line.substr(1);
      std::string text = cp437::from_utf8(utf8);
      // Glyphs outside code page 437 come back as '?'.
      size_t asked = 0, got = 0;
      for (char c : utf8) asked += c == '?';
      for (char c : text) got += c == '?';
      if (asked != got) return fail(file, n, "a glyph that code page 437 does not have");
      if (int(text.size()) > kCols) return fail(file, n, "row longer than 80 columns");
      src.text.push_back(text);
      src.letters.emplace_back();
      colours_given = false;
      continue;
    }
    if (line[0] == ':') {
      if (src.text.empty() || colours_given) return fail(file, n, "colour line without its screen row");
      std::string letters = line.substr(1);
      if (int(letters.size()) > kCols) return fail(file, n, "colour line longer than 80 columns");
      for (char c : letters)
        if (c != ' ' && !src.colours.count(c))
          return fail(file, n, std::string("undefined colour letter '") + c + "'");
      src.letters.back() = letters;
      colours_given = true;
      continue;
    }
    std::istringstream words(line);
    std::string word, letter, hex;
    words >> word >> letter >> hex;
    if (word == "colour" && letter.size() == 1 && letter[0] != ' ' && !hex.empty()) {
      char* end = nullptr;
      unsigned long value = std::strtoul(hex.c_str(), &end, 16);
      if (*end || value > 0xFF) return fail(file, n, "attribute must be two hex digits");
      src.colours[letter[0]] = uint8_t(value);
      continue;
    }
    return fail(file, n, "not a comment, colour, '|' row or ':' colour line");
  }
  if (!src.colours.count('.') || !src.colours.count('='))
    return fail(file, n, "the colour letters '.' and '=' must be defined");
  return true;
}

std::vector<uint8_t> render(const Source& src) {
  std::vector<uint8_t> image(kRows * kCols * 2);
  for (int r = 0; r < kRows; r++) {
    const std::string text = r < int(src.text.size()) ? src.text[r] : std::string();
    const std::string letters = r < int(src.letters.size()) ? src.letters[r] : std::string();
    for (int c = 0; c < kCols; c++) {
      uint8_t ch = c < int(text.size()) ? uint8_t(text[c]) : ' ';
      char letter = c < int(letters.size()) ? letters[c] : ' ';
      if (letter == ' ') letter = box_drawing(ch) ? '=' : '.';
      image[(r * kCols + c) * 2] = ch;
      image[(r * kCols + c) * 2 + 1] = src.colours.at(letter);
    }
  }
  return image;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkhelp SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "mkhelp: cannot read " << argv[1] << "\n";
    return 1;
  }
  Source src;
  if (!parse(argv[1], in, src)) return 1;
  std::vector<uint8_t> image = render(src);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  out.close();
  if (!out) {
    std::cerr << "mkhelp: cannot write " << argv[2] << "\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
