// The configuration file: read whole, written whole.
#include "platform/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace config {
namespace {
std::string trim(const std::string& s) {
  // Carriage returns count as blanks, so a file with CRLF line ends reads the same; a line of
  // nothing but blanks gives "".
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Makes every directory on the way to `dir`.
bool make_dirs(const std::string& dir) {
  // Starting at 1 skips the leading slash: "/a/b" tries "/a", then "/a/b". A directory already
  // there counts as made.
  for (size_t at = 1; at <= dir.size(); at++) {
    if (at < dir.size() && dir[at] != '/') continue;
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}
}  // namespace

std::string path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is to be ignored.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/solkaver/config";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.config/solkaver/config";
  return "";
}

Read read(const std::string& file) {
  Read r;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // A file that does not exist is no error: found stays false and error empty.
    if (errno != ENOENT) r.error = std::strerror(errno);
    return r;
  }
  r.found = true;
  std::string line;
  for (int n = 1; std::getline(in, line); n++) {
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    // The first '=' splits the line, so "a = b=c" gives a the value "b=c"; a '#' further along
    // belongs to the value.
    const size_t eq = t.find('=');
    const std::string name = eq == std::string::npos ? "" : trim(t.substr(0, eq));
    if (name.empty()) {
      // Reading stops at the first bad line, but the values before it stay in the result beside
      // the error.
      r.error = "line " + std::to_string(n) + ": not name = value";
      return r;
    }
    // A name given twice keeps its last value.
    r.values[name] = trim(t.substr(eq + 1));
  }
  if (in.bad()) r.error = std::strerror(errno);
  return r;
}

std::string write(const std::string& file, const std::map<std::string, std::string>& values) {
  const size_t slash = file.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !make_dirs(file.substr(0, slash))) return std::strerror(errno);
  std::ostringstream text;
  text << "# SOLKAVER's settings, written when they change in the program.\n";
  for (const auto& [name, value] : values) text << name << " = " << value << "\n";
  // The temporary file lies in the same directory, so the rename below can replace the old file in
  // one step; the process id keeps two running programs from sharing it.
  const std::string temp = file + ".new" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text.str();
    // Flushing here brings a failed write to light before the rename, while the old file is still
    // whole.
    out.flush();
    if (!out) {
      // The reason is taken first because remove may change errno.
      const std::string why = std::strerror(errno);
      std::remove(temp.c_str());
      return why;
    }
  }
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::remove(temp.c_str());
    return why;
  }
  return "";
}

}  // namespace config
