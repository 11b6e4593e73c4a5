// Key notation and the replay tool's output.
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string_view>

#include "harness.h"
#include "platform/keys.h"

// The low byte of a code is the character and the high byte the key, so a and A (0x1E61, 0x1E41)
// share 0x1E. "<<" stands for one literal <, a line break yields no key ("a\nb" is two keys), and
// ═ gets its code page 437 byte 0xCD with a zero high byte.
TEST(KeyNotation, NamesAndCharacters) {
  struct Case {
    const char* text;
    std::vector<Input> keys;
  } cases[] = {
      {"aA <<", {0x1E61, 0x1E41, 0x3920, 0x333C}},
      {"<Esc><Enter><Tab><S-Tab><BS>", {0x011B, 0x1C0D, 0x0F09, 0x0F00, 0x0E08}},
      {"<Ctrl-S><Alt-S><Grey+><Grey->", {0x1F13, 0x1F00, 0x4E2B, 0x4A2D}},
      {"<F1><F10><Alt-F3><Ctrl-PgUp><Ctrl-PgDn>", {0x3B00, 0x4400, 0x6A00, 0x8400, 0x7600}},
      {"<Ctrl-J><Ctrl-A><Alt-Z><0x2004>", {0x240A, 0x1E01, 0x2C00, 0x2004}},
      {"<Alt-BS><Alt-R>", {0x0E00, 0x1300}},
      {"a\nb", {0x1E61, 0x3062}},
      {"═", {0x00CD}},
  };
  for (auto& c : cases) {
    std::vector<Input> got;
    std::string err;
    ASSERT_TRUE(headless::parse_keys(c.text, got, err)) << c.text << ": " << err;
    EXPECT_EQ(got, c.keys) << c.text;
  }
  std::vector<Input> got;
  std::string err;
  EXPECT_FALSE(headless::parse_keys("<Nope>", got, err));
  EXPECT_FALSE(headless::parse_keys("<Esc", got, err));
  // A raw code needs exactly four hex digits. The first three have four characters after 0x, so
  // counting characters alone would let the sign or space through; the last has only three digits.
  for (const char* bad : {"<0x-001>", "<0x+1F1>", "<0x 1F1>", "<0x1F1>"}) EXPECT_FALSE(headless::parse_keys(bad, got, err)) << bad;
}

// The one table of named keys: no name twice, no name that is only a
// character, and each written <NAME> gives its code.
TEST(KeyNotation, EveryNameOfTheKeyTable) {
  std::set<std::string_view> seen;
  for (const key::NamedKey& k : key::kNamedKeys) {
    EXPECT_TRUE(seen.insert(k.name).second) << k.name << " twice";
    EXPECT_GT(k.name.size(), 1u);
    std::vector<Input> got;
    std::string err;
    ASSERT_TRUE(headless::parse_keys("<" + std::string(k.name) + ">", got, err)) << k.name << ": " << err;
    EXPECT_EQ(got, std::vector<Input>{k.code}) << k.name;
    // Printed, it reads back the same (a key a character also gives, such as
    // Grey/, prints as the character).
    std::vector<Input> back;
    // Codes are compared, not text, so notation() may spell the key differently from the table.
    ASSERT_TRUE(headless::parse_keys(headless::notation(k.code), back, err)) << k.name;
    EXPECT_EQ(back, got) << k.name;
  }
}

// What is not a key reads into an Input of its own kind and prints back as
// it was written; a key loop sees no KeyCode in it.
TEST(KeyNotation, MouseReportsAndResizes) {
  // Coordinates are row, then column, counted from 0, and a resize gives rows, then columns.
  // Button 1 is written without a number; 2 is the middle button and 3 the right.
  struct Case {
    const char* text;
    Input in;
  } cases[] = {
      {"<Press 5,10>", Input::mouse(InputKind::Press, MouseButton::Left, 5, 10)},
      {"<Release-3 0,79>", Input::mouse(InputKind::Release, MouseButton::Right, 0, 79)},
      {"<Drag-2 24,0>", Input::mouse(InputKind::Drag, MouseButton::Middle, 24, 0)},
      {"<S-Ctrl-Wheel-Down 3,4>", Input::mouse(InputKind::Wheel, MouseButton::WheelDown, 3, 4, kModShift | kModCtrl)},
      {"<Alt-Press 1,2>", Input::mouse(InputKind::Press, MouseButton::Left, 1, 2, kModAlt)},
      {"<Resize 43,100>", Input::resize(43, 100)},
  };
  for (const Case& c : cases) {
    std::vector<Input> got;
    std::string err;
    // The leading x checks that a report is read correctly after an ordinary key and adds exactly
    // one Input.
    ASSERT_TRUE(headless::parse_keys(std::string("x") + c.text, got, err)) << c.text << ": " << err;
    ASSERT_EQ(got.size(), 2u) << c.text;
    EXPECT_EQ(got[1], c.in) << c.text;
    EXPECT_FALSE(got[1].is_key()) << c.text;
    EXPECT_EQ(got[1].key, 0) << c.text;
    EXPECT_EQ(headless::notation(got[1]), c.text);
  }
  // A click is a press and its release at one place.
  for (const auto& [text, button] : {std::pair{"<S-Click 2,3>", MouseButton::Left}, std::pair{"<S-Click-3 2,3>", MouseButton::Right}}) {
    std::vector<Input> click;
    std::string why;
    ASSERT_TRUE(headless::parse_keys(text, click, why)) << why;
    // Both halves carry the button and the modifiers, here Shift.
    EXPECT_EQ(click, (std::vector<Input>{Input::mouse(InputKind::Press, button, 2, 3, kModShift),
                                         Input::mouse(InputKind::Release, button, 2, 3, kModShift)}));
  }
  std::vector<Input> got;
  std::string err;
  // Refused are missing, single or non-numeric coordinates, buttons given by name or above 3, a
  // modifier on a resize, and a five-digit number.
  for (const char* bad : {"<Press>", "<Press 5>", "<Press 5,x>", "<Press-Left 5,5>", "<Press-4 5,5>", "<Click-9 1,1>", "<Ctrl-Resize 4,4>",
                          "<Press 12345,1>"})
    EXPECT_FALSE(headless::parse_keys(bad, got, err)) << bad;
  EXPECT_EQ(headless::notation(pc::key_for_char('a')), "a");
  // A single < would open a name when read back, so it prints doubled. A code without a name or
  // character falls back to the 0x form.
  EXPECT_EQ(headless::notation(pc::key_for_char('<')), "<<");
  EXPECT_EQ(headless::notation(Input(0x1234)), "<0x1234>");
}

namespace {
// The shell splits args, so callers must quote key strings themselves. Error output is merged into
// the returned text.
std::string run_replay(const std::string& args, int* status) {
  std::string cmd = std::string(SOLKAVER_REPLAY) + " " + args + " 2>&1";
  // The deleter closes the pipe if reading throws. On the normal path release() hands it over, so
  // pclose runs once and its status can be kept.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  *status = WEXITSTATUS(pclose(p.release()));
  return out;
}

// Only text ended by a newline counts: "a\nb" gives just "a", while empty lines are kept.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0, nl;
  while ((nl = s.find('\n', start)) != std::string::npos) {
    out.push_back(s.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}
}  // namespace

TEST(Replay, StartUpScreenInTheDumpFormat) {
  TempDir d;
  int status;
  auto out = lines(run_replay("--dir " + d.str() + " --dump both ''", &status));
  EXPECT_EQ(status, 0);
  // 25 rows of characters, 25 of attributes, then cursor, beeps and state. It must be an ASSERT
  // because the checks below index up to out[52].
  ASSERT_EQ(out.size(), 25u + 25u + 3u);
  // Until the first key the first screen names the keys to know.
  EXPECT_EQ(out[0], "F1 Help  F10 Menus  Alt-T Try  Esc Exit" + std::string(30, ' ') + " O 00 00,00");
  EXPECT_EQ(out[1], std::string(80, ' '));
  EXPECT_EQ(out[25].size(), 160u);
  EXPECT_EQ(out[25].substr(0, 2), "0f");
  // Each attribute takes two hex digits, so offset 138 is column 69, where the status field
  // starts: 39 characters of hints plus 30 spaces.
  EXPECT_EQ(out[25].substr(138, 2), "70");
  EXPECT_EQ(out[50], "cursor 0,0");
  EXPECT_EQ(out[51], "beeps 0");
  EXPECT_EQ(out[52], "running");
}

TEST(Replay, ExitAndUsage) {
  TempDir d;
  int status;
  auto out = lines(run_replay("--dir " + d.str() + " 'hi<Esc>y'", &status));
  EXPECT_EQ(status, 0);
  // The program's own exit code is printed as the last line; the tool itself still returns 0.
  EXPECT_EQ(out.back(), "exit 1");
  run_replay("'<Bogus>'", &status);
  EXPECT_EQ(status, 2);
  run_replay("--adapter zx81 ''", &status);
  EXPECT_EQ(status, 2);
  // No key argument at all is a usage error, unlike the quoted empty string, which is a valid
  // script without keys.
  run_replay("", &status);
  EXPECT_EQ(status, 2);
}

TEST(Replay, KeysFileAndAdapter) {
  TempDir d;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // tool reads it.
  std::ofstream(d.path / "keys.txt") << "ab\ncd";
  int status;
  auto out = lines(run_replay("--adapter ega --dir " + d.str() + " --keys-file " + (d.path / "keys.txt").string(), &status));
  EXPECT_EQ(status, 0);
  // The file's line break types nothing, so both lines end up side by side on row 0.
  EXPECT_EQ(out[0].substr(0, 4), "abcd");
}
