// What the Harbour tests share: files, commands, finding and calling hbmk2,
// and comparing a program's SaveScreen() with a design's IMG.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/info.h"

namespace harbourtest {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline Bytes read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void write_file(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
inline void write_bytes(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

struct Ran {
  int status = -1;
  std::string output;
};
inline Ran run(const std::string& cmd) {
  Ran r;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen((cmd + " 2>&1").c_str(), "r"), pclose);
  if (!p) return r;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p.get())) r.output.append(buf, n);
  const int st = pclose(p.release());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// hbmk2 from HARBOUR_BIN, the build's own Harbour (build/harbour/bin), or PATH.
inline std::string find_hbmk2() {
  std::vector<fs::path> dirs;
  if (const char* bin = std::getenv("HARBOUR_BIN")) dirs.push_back(bin);
  dirs.push_back(fs::path(SOLKAVER_SOURCE_DIR) / "build" / "harbour" / "bin");
  if (const char* path = std::getenv("PATH")) {
    std::stringstream ss(path);
    for (std::string d; std::getline(ss, d, ':');) dirs.push_back(d);
  }
  for (const fs::path& d : dirs)
    if (!d.empty() && ::access((d / "hbmk2").c_str(), X_OK) == 0) return (d / "hbmk2").string();
  return "";
}

inline Ran compile(const std::string& hbmk2, const fs::path& dir, const std::string& flags, const std::string& out,
                   const std::string& driver, const std::vector<std::string>& programs) {
  std::string cmd = "cd '" + dir.string() + "' && '" + hbmk2 + "' -q -gtnul -jobs=3 " + flags + " -o" + out + " " + driver;
  for (const std::string& p : programs) cmd += " " + p;
  return run(cmd);
}

// Cells of the screen where a field is the top Layer.
inline std::vector<bool> field_cells(const InfoDesign& d, int rows) {
  std::vector<bool> at(size_t(rows * kDesignCols), false);
  for (const Layer& l : d.layers)
    for (int r = l.rect.top; r <= l.rect.bottom && r < rows; r++)
      for (int c = l.rect.left; c <= l.rect.right && c < kDesignCols; c++) at[size_t(r * kDesignCols + c)] = l.field >= 0;
  return at;
}

// What differs between the program's screen and the design's image.
inline std::string screen_faults(const Bytes& shown, const Bytes& image, const std::vector<bool>& by_attribute) {
  if (shown.size() != image.size())
    return "the screen has " + std::to_string(shown.size()) + " bytes, the image " + std::to_string(image.size());
  std::ostringstream out;
  int faults = 0;
  for (size_t i = 0; i < image.size(); i++) {
    const size_t cell = i / 2;
    if (shown[i] == image[i] || (i % 2 == 0 && cell < by_attribute.size() && by_attribute[cell])) continue;
    if (faults++ < 8)
      out << " " << cell / kDesignCols << "," << cell % kDesignCols << (i % 2 ? " attr " : " char ") << int(shown[i])
          << " not " << int(image[i]) << ";";
  }
  if (faults) out << " (" << faults << " bytes differ)";
  return out.str();
}

}  // namespace harbourtest
