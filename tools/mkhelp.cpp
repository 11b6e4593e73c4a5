// Builds the help screen image (43 rows x 80 Cells) from its readable source.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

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
  std::vector<unsigned char> image(43 * 80 * 2);
  for (size_t i = 0; i < image.size(); i += 2) {
    image[i] = ' ';
    image[i + 1] = 0x07;
  }
  std::string line;
  int row = 0;
  while (row < 43 && std::getline(in, line)) {
    std::string text = cp437::from_utf8(line);
    for (int c = 0; c < 80 && c < int(text.size()); c++) image[(row * 80 + c) * 2] = uint8_t(text[c]);
    row++;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  return out ? 0 : 1;
}
