// The settings kept from one run to the next in the configuration file.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/core.h"
#include "harness.h"
#include "platform/config.h"

namespace {
std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}
}  // namespace

TEST(Settings, TheFileIsFoundWhereXdgOrHomeSay) {
  EnvKeeper env{"XDG_CONFIG_HOME", "HOME"};
  setenv("XDG_CONFIG_HOME", "/x/conf", 1);
  EXPECT_EQ(config::path(), "/x/conf/solkaver/config");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: passed over
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(config::path(), "/home/u/.config/solkaver/config");
}

// Changed in the program, written at once; read at the next start; a
// style given for one run is not kept.
TEST(Settings, ChangesAreWrittenWhenMadeAndReadAtTheNextStart) {
  TempDir home;
  const std::string file = (home.path / "solkaver" / "config").string();
  {
    Session s;
    apply_settings(read_settings(file).settings, file);
    s.run("<Alt-A>");
    EXPECT_EQ(read_text(file), "# SOLKAVER's settings, written when they change in the program.\n"
                               "auto-join = on\ncode-style = dbase\n");
    // POTLUCK "Code Style", Harbour / Clipper: at the key wait after the menu.
    s.more("<F10><Left>C<Down><Enter>");
    EXPECT_EQ(Programs.code_style, CodeStyle::kHarbour);
    EXPECT_NE(read_text(file).find("code-style = harbour\n"), std::string::npos);
  }
  const SettingsRead next = read_settings(file);
  EXPECT_EQ(next.warning, "");
  EXPECT_EQ(next.settings.auto_join, 1);
  EXPECT_EQ(next.settings.style, CodeStyle::kHarbour);
  {
    Session s;
    apply_settings(next.settings, file);
    EXPECT_EQ(Display.modes.autojoin, 1);
    // As --style dbase does: the run writes dBASE III, the file keeps Harbour.
    Programs.code_style = CodeStyle::kDbase;
    Core.settings_seen.style = CodeStyle::kDbase;
    s.run("<Alt-A>");
    EXPECT_EQ(read_text(file), "# SOLKAVER's settings, written when they change in the program.\n"
                               "auto-join = off\ncode-style = harbour\n");
  }
}

TEST(Settings, ADamagedFileGivesTheDefaultsAndSaysWhy) {
  TempDir home;
  const std::string file = (home.path / "config").string();
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"auto-join = maybe\n", "auto-join takes on or off, not \"maybe\""},
      {"code-style = clipper\n", "code-style takes dbase or harbour, not \"clipper\""},
      {"colour = blue\n", "unknown setting \"colour\""},
      {"auto-join on\n", "line 2: not name = value"},
      {"# ok\nharbour = bin\n", "harbour takes the absolute path of hbmk2's directory"},
      {"mouse = no\n", "mouse takes on or off, not \"no\""},
  };
  for (const auto& c : cases) {
    write_text(file, std::string("auto-join = on\n") + c.text);
    const SettingsRead r = read_settings(file);
    EXPECT_EQ(r.warning, file + ": " + c.why + "; the settings are the defaults") << c.text;
    EXPECT_EQ(r.settings, Settings{}) << c.text;
  }
  write_text(file, "# mine\n\n  harbour = /opt/hb/bin  \ncode-style=harbour\n");
  const SettingsRead good = read_settings(file);
  EXPECT_EQ(good.warning, "");
  EXPECT_EQ(good.settings.harbour_bin, "/opt/hb/bin");
  EXPECT_EQ(good.settings.style, CodeStyle::kHarbour);
  EXPECT_TRUE(good.settings.mouse);
  EXPECT_EQ(read_settings((home.path / "none").string()).warning, "");  // no file: the defaults
}

// "mouse = off" is the file's own word: read at the start, and kept when the
// program writes the settings it changes.
TEST(Settings, TheMouseIsLeftToTheTerminalWhenTheFileSaysSo) {
  TempDir home;
  const std::string file = (home.path / "config").string();
  write_text(file, "mouse = off\n");
  const SettingsRead r = read_settings(file);
  ASSERT_EQ(r.warning, "");
  EXPECT_FALSE(r.settings.mouse);
  Session s;
  apply_settings(r.settings, file);
  s.run("<Alt-A>");
  EXPECT_NE(read_text(file).find("mouse = off\n"), std::string::npos) << read_text(file);
  EXPECT_FALSE(read_settings(file).settings.mouse);
}
