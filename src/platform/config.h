// The user's configuration file: a Linux file outside the emulated PC, of
// "name = value" lines ('#' starts a comment line).
#pragma once
#include <map>
#include <string>

namespace config {

// $XDG_CONFIG_HOME/solkaver/config, or ~/.config/solkaver/config; "" when
// neither variable says where.
std::string path();

struct Read {
  bool found = false;                        // the file is there
  std::map<std::string, std::string> values;  // name -> value
  std::string error;                         // why it cannot be used ("" when it can)
};
Read read(const std::string& path);

// Writes the values whole (a temporary file renamed over the old one), the
// directory made first; "" or why not.
std::string write(const std::string& path, const std::map<std::string, std::string>& values);

}  // namespace config
