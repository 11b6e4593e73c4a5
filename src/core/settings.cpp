// The settings kept from one run to the next: the Code Style, auto-join,
// where Harbour is and whether the mouse is the program's, as "name = value"
// lines of the configuration file.
#include <map>

#include "core/core.h"
#include "platform/config.h"
#include "program/program.h"

namespace {
const char kStyle[] = "code-style";
const char kAutoJoin[] = "auto-join";
const char kHarbour[] = "harbour";
const char kMouse[] = "mouse";

std::map<std::string, std::string> values_of(const Settings& s) {
  std::map<std::string, std::string> v;
  v[kStyle] = s.style == CodeStyle::kHarbour ? "harbour" : "dbase";
  v[kAutoJoin] = s.auto_join ? "on" : "off";
  if (!s.harbour_bin.empty()) v[kHarbour] = s.harbour_bin;
  if (!s.mouse) v[kMouse] = "off";
  return v;
}

// The settings of the values, or why they cannot be.
std::string settings_of(const std::map<std::string, std::string>& values, Settings& s) {
  for (const auto& [name, value] : values) {
    if (name == kStyle) {
      if (value != "dbase" && value != "harbour") return "code-style takes dbase or harbour, not \"" + value + "\"";
      s.style = value == "harbour" ? CodeStyle::kHarbour : CodeStyle::kDbase;
    } else if (name == kAutoJoin) {
      if (value != "on" && value != "off") return "auto-join takes on or off, not \"" + value + "\"";
      s.auto_join = value == "on" ? 1 : 0;
    } else if (name == kMouse) {
      if (value != "on" && value != "off") return "mouse takes on or off, not \"" + value + "\"";
      s.mouse = value == "on";
    } else if (name == kHarbour) {
      if (value.empty() || value[0] != '/') return "harbour takes the absolute path of hbmk2's directory";
      s.harbour_bin = value;
    } else {
      return "unknown setting \"" + name + "\"";
    }
  }
  return "";
}
}  // namespace

SettingsRead read_settings(const std::string& file) {
  SettingsRead r;
  if (file.empty()) return r;
  const config::Read read = config::read(file);
  std::string why = read.error;
  Settings s;
  if (why.empty()) why = settings_of(read.values, s);
  if (why.empty()) r.settings = s;
  else r.warning = file + ": " + why + "; the settings are the defaults";
  return r;
}

// The mouse is the file's to say: the program never changes it.
Settings current_settings() {
  return Settings{Programs.code_style, Display.modes.autojoin, Programs.harbour_bin, Core.settings_seen.mouse};
}

void apply_settings(const Settings& s, const std::string& file) {
  Programs.code_style = s.style;
  set_mode(Mode::Autojoin, s.auto_join);
  Programs.harbour_bin = s.harbour_bin;
  Core.settings_file = file;
  Core.settings_kept = Core.settings_seen = s;
}

void keep_settings() {
  if (Core.settings_file.empty()) return;
  const Settings now = current_settings();
  Settings& seen = Core.settings_seen;
  if (now == seen) return;
  Settings& kept = Core.settings_kept;
  if (now.style != seen.style) kept.style = now.style;
  if (now.auto_join != seen.auto_join) kept.auto_join = now.auto_join;
  if (now.harbour_bin != seen.harbour_bin) kept.harbour_bin = now.harbour_bin;
  // Tried once per change: a file that cannot be written is not tried at every key.
  seen = now;
  const std::string why = config::write(Core.settings_file, values_of(kept));
  if (!why.empty()) show_note("Settings not kept: " + why);
}
