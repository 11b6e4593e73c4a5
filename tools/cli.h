// What the command-line tools share: their error lines, and the directory
// a file name lies in.
#pragma once
#include <iostream>
#include <string>

namespace cli {

// A wrong argument: the tool's name and why on stderr, then its usage; exit status 2.
inline int usage(const char* tool, void (*print_usage)(std::ostream&), const std::string& why) {
  std::cerr << tool << ": " << why << "\n";
  print_usage(std::cerr);
  return 2;
}

// One line naming the file; exit status 1.
inline int fail(const char* tool, const std::string& file, const std::string& what) {
  std::cerr << tool << ": " << file << ": " << what << "\n";
  return 1;
}

// "." for a bare name, "/" for a file in the root.
inline std::string directory_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace cli
