#include "platform/headless.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace headless {

uint16_t Headless::wait_key() {
  if (next_key >= keys.size()) {
    if (on_exhausted) on_exhausted();
    throw KeysExhausted{};
  }
  return keys[next_key++];
}

int Headless::run_interactive(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> run{program};
  run.insert(run.end(), args.begin(), args.end());
  shells.push_back(run);
  return shell_status;
}

int Headless::run_full_screen(const proc::Command& command) {
  full_screen_runs.push_back(command);
  return on_full_screen ? on_full_screen(command) : shell_status;
}

int Headless::run_gathering(const proc::Command& command, std::string& output) {
  gathering_runs.push_back(command);
  if (run_programs) return proc::run_gathering(command, output, nullptr);
  output = gathered_output;
  return gathered_status;
}

int Headless::beeps() const {
  int n = 0;
  for (auto& t : tones)
    if (t.first == 1760) n++;
  return n;
}

namespace {
// The replay notation's <NAME>s: the platform's table of named keys.
const std::map<std::string, uint16_t, std::less<>>& named_keys() {
  static const std::map<std::string, uint16_t, std::less<>> kNames = [] {
    std::map<std::string, uint16_t, std::less<>> m;
    for (const key::NamedKey& k : key::kNamedKeys) m.emplace(k.name, k.code);
    return m;
  }();
  return kNames;
}
}  // namespace

bool parse_keys(const std::string& text, std::vector<uint16_t>& out, std::string& error) {
  std::string s = cp437::from_utf8(text);
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (c == '\n' || c == '\r') continue;
    if (c != '<') {
      out.push_back(pc::key_for_char(uint8_t(c)));
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == '<') {
      out.push_back(pc::key_for_char('<'));
      i++;
      continue;
    }
    size_t close = s.find('>', i + 1);
    if (close == std::string::npos) {
      error = "unterminated key name at: " + s.substr(i);
      return false;
    }
    std::string name = s.substr(i + 1, close - i - 1);
    i = close;
    if (name.size() == 6 && (name.compare(0, 2, "0x") == 0 || name.compare(0, 2, "0X") == 0) &&
        std::all_of(name.begin() + 2, name.end(), [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); })) {
      out.push_back(uint16_t(std::strtoul(name.c_str() + 2, nullptr, 16)));
      continue;
    }
    auto it = named_keys().find(name);
    if (it == named_keys().end()) {
      error = "unknown key name: <" + name + ">";
      return false;
    }
    out.push_back(it->second);
  }
  return true;
}

namespace {
const uint8_t* shown_page() {
  const pc::Machine& m = pc::machine();
  return m.mode == pc::kMonoTextMode ? m.mono_mem : m.colour_mem;
}
}  // namespace

std::string row_text(int row) {
  std::string line;
  const uint8_t* mem = shown_page();
  if (row < 0 || row >= pc::kMaxRows) return line;
  for (int c = 0; c < pc::kCols; c++) line += cp437::glyph(mem[(row * pc::kCols + c) * 2]);
  return line;
}

std::string screen_text() {
  std::string out;
  for (int r = 0; r < pc::machine().rows; r++) out += row_text(r) + "\n";
  return out;
}

std::string screen_attrs() {
  std::string out;
  const uint8_t* mem = shown_page();
  char buf[3];
  for (int r = 0; r < pc::machine().rows; r++) {
    for (int c = 0; c < pc::kCols; c++) {
      std::snprintf(buf, sizeof buf, "%02x", mem[(r * pc::kCols + c) * 2 + 1]);
      out += buf;
    }
    out += "\n";
  }
  return out;
}

}  // namespace headless
