// Running Harbour from the tests: finding hbmk2, running a command, and
// the driver piece that types keys into a program as its user would.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace hbtest {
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

// The user of a program: each time it waits for a key with nothing typed
// ahead, the screen is shot into SHOT.SCR and the next keys of the queue
// are typed (Typed( cShot, cKeys ) queues them). Main calls TypistStart();
// kTypistQueue starts the driver's file.
inline constexpr const char kTypistQueue[] = "STATIC s_aTyped := {}\r\n\r\n";
inline constexpr const char kTypist[] =
    "STATIC PROCEDURE TypistStart()\r\n"
    "   Set( _SET_TYPEAHEAD, 4096 )\r\n"
    "   hb_idleAdd( {|| Typist() } )\r\n"
    "   RETURN\r\n\r\n"
    "STATIC PROCEDURE Typed( cShot, cKeys )\r\n"
    "   AAdd( s_aTyped, { cShot, cKeys } )\r\n"
    "   RETURN\r\n\r\n"
    "STATIC PROCEDURE Typist()\r\n"
    "   IF NextKey() == 0 .AND. Len( s_aTyped ) > 0\r\n"
    "      hb_MemoWrit( s_aTyped[ 1 ][ 1 ] + \".SCR\", SaveScreen( 0, 0, MaxRow(), MaxCol() ) )\r\n"
    "      hb_keyPut( s_aTyped[ 1 ][ 2 ] )\r\n"
    "      hb_ADel( s_aTyped, 1, .T. )\r\n"
    "   ENDIF\r\n"
    "   RETURN\r\n\r\n";

}  // namespace hbtest
