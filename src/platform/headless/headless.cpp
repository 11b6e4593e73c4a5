/*
 * Plays a program's user from a script and turns what the program shows and starts into data that
 * can be checked. parse_keys turns notation text into Input values; once these are in the
 * backend's list, wait_input hands them out one at a time and ends the run by an exception when
 * none is left. notation goes the other way and shares its name tables with the parser, so both
 * use the same spellings. The screen functions read the global emulated machine's video memory
 * directly and need no backend object.
 */
#include "platform/headless.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace headless {

Input Headless::wait_input() {
  // next_key stays at the end of the list, so a caller that catches the exception can append keys
  // and wait again.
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
  // Recorded before the callback, which therefore already finds its own command last in the list.
  full_screen_runs.push_back(command);
  return on_full_screen ? on_full_screen(command) : shell_status;
}

int Headless::run_gathering(const proc::Command& command, std::string& output) {
  gathering_runs.push_back(command);
  // Called whether the program really runs or the canned output is given.
  if (on_gathering) on_gathering(command);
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
  // Built once, on first use; if a name stood twice in the table, emplace would keep the first
  // code.
  static const std::map<std::string, uint16_t, std::less<>> kNames = [] {
    std::map<std::string, uint16_t, std::less<>> m;
    for (const key::NamedKey& k : key::kNamedKeys) m.emplace(k.name, k.code);
    return m;
  }();
  return kNames;
}

// The notation's names of what is not a key: one table, read and printed.
struct NamedInput {
  std::string_view name;
  InputKind kind;
  MouseButton button;
};
// Button 1 is written without its number (<Press 5,10>), 2 and 3 with it
// (<Press-2 5,10>); the first name of a kind is the one printed.
constexpr NamedInput kNamedInputs[] = {
    {"Press", InputKind::Press, MouseButton::Left},         {"Press-2", InputKind::Press, MouseButton::Middle},
    {"Press-3", InputKind::Press, MouseButton::Right},      {"Release", InputKind::Release, MouseButton::Left},
    {"Release-2", InputKind::Release, MouseButton::Middle}, {"Release-3", InputKind::Release, MouseButton::Right},
    {"Release", InputKind::Release, MouseButton::None},     {"Drag", InputKind::Drag, MouseButton::Left},
    {"Drag-2", InputKind::Drag, MouseButton::Middle},       {"Drag-3", InputKind::Drag, MouseButton::Right},
    {"Wheel-Up", InputKind::Wheel, MouseButton::WheelUp},   {"Wheel-Down", InputKind::Wheel, MouseButton::WheelDown},
    {"Resize", InputKind::Resize, MouseButton::None},
};
// <Click R,C> is a press and its release at one place.
constexpr std::string_view kClick = "Click";
struct NamedMod {
  std::string_view prefix;
  uint8_t bit;
};
// notation prints the prefixes in this order; the parser takes them in any order.
constexpr NamedMod kNamedMods[] = {{"S-", kModShift}, {"Alt-", kModAlt}, {"Ctrl-", kModCtrl}};

// "ROW,COL": two numbers of at most four digits.
bool parse_position(std::string_view s, int& row, int& col) {
  const size_t comma = s.find(',');
  auto number = [](std::string_view d, int& out) {
    // Four digits keep the value at 9999 or less, which fits the int16_t fields of Input. Signs,
    // blanks and a second comma are refused as non-digits.
    if (d.empty() || d.size() > 4) return false;
    out = 0;
    for (char c : d) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      out = out * 10 + (c - '0');
    }
    return true;
  };
  return comma != std::string_view::npos && number(s.substr(0, comma), row) && number(s.substr(comma + 1), col);
}

// A mouse report or a resize: its modifiers, its name, a blank, its position.
// A click is two reports: the press and the release.
bool parse_named_input(std::string_view name, std::vector<Input>& out) {
  const size_t blank = name.find(' ');
  if (blank == std::string_view::npos) return false;
  int row = 0, col = 0;
  if (!parse_position(name.substr(blank + 1), row, col)) return false;
  std::string_view what = name.substr(0, blank);
  uint8_t mods = 0;
  // Strips prefixes until a whole pass finds none. "Ctrl-S-Press" loses "Ctrl-" in the first pass
  // and "S-" in the second, leaving "Press" with mods 4 | 1 = 5. A repeated prefix is left in the
  // name, which then matches no table entry.
  for (bool more = true; more;) {
    more = false;
    for (const NamedMod& m : kNamedMods) {
      if (what.substr(0, m.prefix.size()) == m.prefix && !(mods & m.bit)) {
        mods |= m.bit;
        what.remove_prefix(m.prefix.size());
        more = true;
      }
    }
  }
  const bool click = what.substr(0, kClick.size()) == kClick;
  // Declared outside the block because `what` is a view into it during the search below. "Click-2"
  // becomes "Press-2", so a click takes its button from the press entries.
  std::string press;
  if (click) {
    press = "Press" + std::string(what.substr(kClick.size()));
    what = press;
  }
  for (const NamedInput& n : kNamedInputs) {
    if (n.name != what) continue;
    if (n.kind == InputKind::Resize) {
      // A resize has no modifiers to carry, so a prefixed one counts as an unknown name.
      if (mods) return false;
      out.push_back(Input::resize(row, col));
      return true;
    }
    out.push_back(Input::mouse(n.kind, n.button, row, col, mods));
    if (click) out.push_back(Input::mouse(InputKind::Release, n.button, row, col, mods));
    return true;
  }
  return false;
}

// One <NAME>: a named key, a KeyCode in hex, or what is not a key.
bool parse_name(const std::string& name, std::vector<Input>& out) {
  // Exactly four hex digits after the prefix, so the value always fits the 16 bits of a KeyCode.
  if (name.size() == 6 && (name.compare(0, 2, "0x") == 0 || name.compare(0, 2, "0X") == 0) &&
      std::all_of(name.begin() + 2, name.end(), [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); })) {
    out.push_back(Input(uint16_t(std::strtoul(name.c_str() + 2, nullptr, 16))));
    return true;
  }
  // Tried with its modifiers still attached, since "Ctrl-F1" is a table name of its own with its
  // own code.
  if (auto it = named_keys().find(name); it != named_keys().end()) {
    out.push_back(Input(it->second));
    return true;
  }
  return parse_named_input(name, out);
}
}  // namespace

// Converts to code page 437 first, so that each character is one byte and the loop can step by
// index. On failure, the inputs read before the bad name stay in `out`.
bool parse_keys(const std::string& text, std::vector<Input>& out, std::string& error) {
  std::string s = cp437::from_utf8(text);
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (c == '\n' || c == '\r') continue;
    if (c != '<') {
      out.push_back(pc::key_for_char(uint8_t(c)));
      continue;
    }
    // Checked before looking for a name, so "<<Esc>" is the five characters "<Esc>" and not the
    // key.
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
    // The loop's own increment then moves past the '>': in "<Esc>x", i becomes 4 and the next
    // character read is the x at 5.
    i = close;
    if (!parse_name(name, out)) {
      error = "unknown key name: <" + name + ">";
      return false;
    }
  }
  return true;
}

std::string notation(const Input& in) {
  if (in.kind == InputKind::Key || in.kind == InputKind::Paste) {
    const uint8_t ch = in.ch();
    if (ch == '<' && in.key == pc::key_for_char('<')) return "<<";
    // The whole code must match, not just the character: another key giving the same character
    // needs its name or hex form to be read back as itself. A blank is left out here, so 0x3920 is
    // written <Space>.
    if (ch > 0x20 && ch < 0x7F && in.key == pc::key_for_char(ch)) return std::string(1, char(ch));
    for (const key::NamedKey& k : key::kNamedKeys)
      if (k.code == in.key) return "<" + std::string(k.name) + ">";
    char hex[16];
    // Padded to four digits because parse_name accepts no other length.
    std::snprintf(hex, sizeof hex, "<0x%04X>", in.key);
    return hex;
  }
  std::string out = "<";
  for (const NamedMod& m : kNamedMods)
    if (in.mods & m.bit) out += m.prefix;
  for (const NamedInput& n : kNamedInputs)
    if (n.kind == in.kind && (n.kind == InputKind::Resize || n.button == in.button)) {
      out += n.name;
      break;
    }
  return out + " " + std::to_string(in.row) + "," + std::to_string(in.col) + ">";
}

namespace {
// Monochrome text mode has its own video memory; the other modes use the colour memory.
const uint8_t* shown_page() {
  const pc::Machine& m = pc::machine();
  return m.mode == pc::kMonoTextMode ? m.mono_mem : m.colour_mem;
}
}  // namespace

std::string row_text(int row) {
  std::string line;
  const uint8_t* mem = shown_page();
  // Bounded by the largest screen, not the current one, so rows below the shown ones can be read
  // too. Outside that range the result is empty.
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
      // Each cell is a character byte followed by its attribute byte: with 80 columns, row 1,
      // column 2 has its character at 164 and its attribute at 165.
      std::snprintf(buf, sizeof buf, "%02x", mem[(r * pc::kCols + c) * 2 + 1]);
      out += buf;
    }
    out += "\n";
  }
  return out;
}

}  // namespace headless
