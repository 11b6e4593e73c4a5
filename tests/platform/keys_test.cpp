// The terminal key decoder: byte strings as terminals send them, and the
// BIOS KeyCode (or the waiting / dropping) each must give.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal.h"

using term::Decoded;
using term::decode_key;
using term::Keypad;
using term::KeyStatus;

namespace {

struct KeyCase {
  const char* bytes;
  uint16_t key;
  size_t length;  // 0: the whole string
};

std::string shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == 0x1B) out += "ESC ";
    else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X ", c);
      out += buf;
    } else {
      out += char(c);
      out += ' ';
    }
  }
  return out;
}

void expect_keys(const std::vector<KeyCase>& cases, Keypad keypad = Keypad::Xterm) {
  for (const KeyCase& k : cases) {
    std::string in = k.bytes;
    // Each sequence must also end where it should when more keys follow it.
    for (const std::string& tail : {std::string(), std::string("x")}) {
      Decoded d = decode_key(in + tail, false, keypad);
      EXPECT_EQ(d.status, KeyStatus::Key) << shown(in + tail);
      EXPECT_EQ(d.key, k.key) << shown(in + tail) << " gave " << std::hex << d.key;
      EXPECT_EQ(d.length, k.length ? k.length : in.size()) << shown(in + tail);
    }
  }
}

TEST(KeyDecoder, SingleBytes) {
  expect_keys({
      {"a", 0x1E61, 0},    {"A", 0x1E41, 0},    {" ", 0x3920, 0},    {"1", 0x0231, 0},
      {"+", 0x0D2B, 0},    {"-", 0x0C2D, 0},    {"\r", 0x1C0D, 0},   {"\t", 0x0F09, 0},
      {"\x7F", 0x0E08, 0}, {"\x08", 0x0E08, 0}, {"\n", 0x240A, 0},   {"\x01", 0x1E01, 0},
      {"\x13", 0x1F13, 0}, {"\x11", 0x1011, 0}, {"\x03", 0x2E03, 0}, {"\x1A", 0x2C1A, 0},
      {"\x1D", 0x1B1D, 0},
  });
}

TEST(KeyDecoder, CursorAndEditingKeys) {
  expect_keys({
      {"\x1b[A", 0x4800, 0},  {"\x1b[B", 0x5000, 0},  {"\x1b[D", 0x4B00, 0},  {"\x1b[C", 0x4D00, 0},
      {"\x1bOA", 0x4800, 0},  {"\x1bOB", 0x5000, 0},  {"\x1bOD", 0x4B00, 0},  {"\x1bOC", 0x4D00, 0},
      {"\x1b[H", 0x4700, 0},  {"\x1b[F", 0x4F00, 0},  {"\x1bOH", 0x4700, 0},  {"\x1bOF", 0x4F00, 0},
      {"\x1b[1~", 0x4700, 0}, {"\x1b[7~", 0x4700, 0}, {"\x1b[4~", 0x4F00, 0}, {"\x1b[8~", 0x4F00, 0},
      {"\x1b[5~", 0x4900, 0}, {"\x1b[6~", 0x5100, 0}, {"\x1b[2~", 0x5200, 0}, {"\x1b[3~", 0x5300, 0},
      {"\x1b[Z", 0x0F00, 0},
  });
}

TEST(KeyDecoder, FunctionKeys) {
  expect_keys({
      {"\x1bOP", 0x3B00, 0},   {"\x1bOQ", 0x3C00, 0},   {"\x1bOR", 0x3D00, 0},   {"\x1bOS", 0x3E00, 0},
      {"\x1b[11~", 0x3B00, 0}, {"\x1b[12~", 0x3C00, 0}, {"\x1b[13~", 0x3D00, 0}, {"\x1b[14~", 0x3E00, 0},
      {"\x1b[15~", 0x3F00, 0}, {"\x1b[17~", 0x4000, 0}, {"\x1b[18~", 0x4100, 0}, {"\x1b[19~", 0x4200, 0},
      {"\x1b[20~", 0x4300, 0}, {"\x1b[21~", 0x4400, 0}, {"\x1b[P", 0x3B00, 0},   {"\x1b[S", 0x3E00, 0},
      {"\x1b[[A", 0x3B00, 0},  {"\x1b[[C", 0x3D00, 0},  {"\x1b[[E", 0x3F00, 0},
  });
}

TEST(KeyDecoder, ModifierForms) {
  expect_keys({
      // xterm: CSI 1;m letter and CSI n;m ~ (m = 1 + Shift 1, Alt 2, Ctrl 4)
      {"\x1b[1;3P", 0x6800, 0},   {"\x1b[1;3R", 0x6A00, 0},  {"\x1b[13;3~", 0x6A00, 0}, {"\x1b[21;3~", 0x7100, 0},
      {"\x1b[1;5P", 0x5E00, 0},   {"\x1b[1;2P", 0x5400, 0},  {"\x1b[15;5~", 0x6200, 0}, {"\x1b[1;5D", 0x7300, 0},
      {"\x1b[1;5C", 0x7400, 0},   {"\x1b[1;5F", 0x7500, 0},  {"\x1b[1;5H", 0x7700, 0},  {"\x1b[5;5~", 0x8400, 0},
      {"\x1b[6;5~", 0x7600, 0},   {"\x1b[1;2A", 0x4800, 0},  {"\x1b[1;6D", 0x7300, 0},  {"\x1bO5D", 0x7300, 0},
      // rxvt: $ ^ endings, Ctrl-arrows as SS3 lower case
      {"\x1b[7^", 0x7700, 0},     {"\x1b[2$", 0x5200, 0},    {"\x1bOd", 0x7300, 0},    {"\x1bOc", 0x7400, 0},
      // xterm modifyOtherKeys
      {"\x1b[27;5;97~", 0x1E01, 0}, {"\x1b[27;3;115~", 0x1F00, 0}, {"\x1b[27;2;44~", 0x333C, 0},
  });
}

TEST(KeyDecoder, AltAsEscPrefix) {
  expect_keys({
      {"\x1b" "a", 0x1E00, 0}, {"\x1b" "A", 0x1E00, 0}, {"\x1bs", 0x1F00, 0}, {"\x1bx", 0x2D00, 0},
      {"\x1b" "1", 0x7800, 0}, {"\x1b" "0", 0x8100, 0},
      // Alt with the = and - keys stand for grey + and grey -
      {"\x1b=", 0x4E2B, 0}, {"\x1b-", 0x4A2D, 0}, {"\x1b+", 0x4E2B, 0},
  });
}

// The undo and redo keys: Alt-Backspace as Esc DEL (or Esc BS) and the
// kitty form, Alt-R as Esc r and the kitty form.
TEST(KeyDecoder, UndoAndRedoKeys) {
  expect_keys({
      {"\x1b\x7f", 0x0E00, 0}, {"\x1b\x08", 0x0E00, 0}, {"\x1b[127;3u", 0x0E00, 0},
      {"\x1br", 0x1300, 0},     {"\x1bR", 0x1300, 0},     {"\x1b[114;3u", 0x1300, 0},
  });
}

TEST(KeyDecoder, GreyPlusAndMinus) {
  expect_keys({
      {"\x1bOk", 0x4E2B, 0}, {"\x1bOm", 0x4A2D, 0}, {"\x1bOl", 0x4E2B, 0},
      {"\x1b[57413u", 0x4E2B, 0}, {"\x1b[57412u", 0x4A2D, 0},
  });
  // SS3 S is F4 on xterm but grey - on the Linux console, where F4 is CSI [D.
  expect_keys({{"\x1bOS", 0x4A2D, 0}, {"\x1bOR", 0x372A, 0}, {"\x1b[[D", 0x3E00, 0}, {"\x1bOl", 0x4E2B, 0}},
              Keypad::LinuxConsole);
}

TEST(KeyDecoder, ApplicationKeypad) {
  expect_keys({{"\x1bOp", 0x5230, 0}, {"\x1bOw", 0x4737, 0}, {"\x1bOn", 0x532E, 0}, {"\x1bOM", 0x1C0D, 0}});
}

TEST(KeyDecoder, KittyProtocol) {
  expect_keys({
      {"\x1b[97;5u", 0x1E01, 0},  {"\x1b[115;5u", 0x1F13, 0}, {"\x1b[106;5u", 0x240A, 0},
      {"\x1b[104;5u", 0x2308, 0},  // Ctrl-H is not Backspace here
      {"\x1b[97;3u", 0x1E00, 0},   {"\x1b[111;3u", 0x1800, 0}, {"\x1b[97;4u", 0x1E00, 0},
      {"\x1b[49;3u", 0x7800, 0},   {"\x1b[61;3u", 0x4E2B, 0},  {"\x1b[97;2u", 0x1E41, 0},
      {"\x1b[9;2u", 0x0F00, 0},    {"\x1b[13;5u", 0x1C0A, 0},  {"\x1b[127u", 0x0E08, 0},
      {"\x1b[97:65;2u", 0x1E41, 0}, {"\x1b[97;133u", 0x1E01, 0},  // alternate key given; NumLock bit set
      {"\x1b[57414u", 0x1C0D, 0},  {"\x1b[57399u", 0x5230, 0}, {"\x1b[57419u", 0x4800, 0},
      {"\x1b[57408u", 0x4939, 0},  {"\x1b[44;2u", 0x333C, 0},  {"\x1b[46;2u", 0x343E, 0},
  });
}

TEST(KeyDecoder, Code437Characters) {
  expect_keys({
      {"\xC3\xA9", 0x0082, 0},      // é
      {"\xE2\x96\x91", 0x00B0, 0},  // ░
      {"\xE2\x95\x94", 0x00C9, 0},  // ╔
      {"\xE2\x98\xBA", 0x0001, 0},  // ☺
      {"\xC2\xA0", 0x00FF, 0},      // no-break space
  });
}

TEST(KeyDecoder, EscBeforeAFunctionKeyGivesItsAltForm) {
  expect_keys({
      {"\x1b\x1bOR", 0x6A00, 0}, {"\x1b\x1b[13~", 0x6A00, 0}, {"\x1b\x1bOP", 0x6800, 0},
      {"\x1b[27u\x1b[13~", 0x6A00, 0},
      // No Alt form on the PC: the Esc stays an Esc.
      {"\x1b\x1b[A", 0x011B, 1}, {"\x1b\x1bx", 0x011B, 1}, {"\x1b[27u" "a", 0x011B, 5},
  });
}

struct WaitCase {
  const char* bytes;
  KeyStatus status;  // once the wait for more bytes is over
  uint16_t key;
  size_t length;
};

TEST(KeyDecoder, PrefixesWaitThenResolve) {
  const WaitCase cases[] = {
      {"\x1b", KeyStatus::Key, 0x011B, 1},
      {"\x1b[27u", KeyStatus::Key, 0x011B, 5},
      {"\x1b\x1b", KeyStatus::Key, 0x011B, 1},     // then another Esc
      {"\x1bO", KeyStatus::Key, 0x1800, 2},        // Alt-O, not the start of SS3
      {"\x1b[", KeyStatus::NotKey, 0, 2},          // Alt-[ is no key of the PC
      {"\x1b[1;5", KeyStatus::NotKey, 0, 5},       // cut-off sequences are dropped whole
      {"\x1bO5", KeyStatus::NotKey, 0, 3},
      {"\x1b[[", KeyStatus::NotKey, 0, 3},
      {"\x1b\x1b[1", KeyStatus::Key, 0x011B, 1},
      {"\xE2\x96", KeyStatus::NotKey, 0, 2},
      {"\x1b\xC3", KeyStatus::NotKey, 0, 2},
  };
  for (const WaitCase& c : cases) {
    Decoded early = decode_key(c.bytes, false);
    EXPECT_EQ(early.status, KeyStatus::NeedMore) << shown(c.bytes);
    Decoded late = decode_key(c.bytes, true);
    EXPECT_EQ(late.status, c.status) << shown(c.bytes);
    EXPECT_EQ(late.key, c.key) << shown(c.bytes);
    EXPECT_EQ(late.length, c.length) << shown(c.bytes);
  }
}

TEST(KeyDecoder, UnknownAndDroppedSequencesAreSwallowedWhole) {
  const std::pair<const char*, size_t> cases[] = {
      {"\x1b[99~", 5},        {"\x1b[?1;2c", 7},    {"\x1b[200~", 6},      {"\x1b[1 q", 5},
      {"\x1b[23~", 5},        // F11: the 84-key BIOS has none
      {"\x1b[1;3A", 6},       // Alt-Up likewise
      {"\x1b[97;1:3u", 9},    // a key release
      {"\x1b[57441u", 8},     // left Shift on its own
      {"\x1bOz", 3},
      {"\x80", 1},            {"\xFF", 1},
      {"\x1b\r", 2},          // Alt-Enter
  };
  for (auto [bytes, length] : cases) {
    std::string in = bytes;
    Decoded d = decode_key(in + "a", false);
    EXPECT_EQ(d.status, KeyStatus::NotKey) << shown(in) << " gave " << std::hex << d.key;
    EXPECT_EQ(d.length, length) << shown(in);
  }
}

TEST(KeyDecoder, CharactersCodePage437CannotHoldAreRefused) {
  const std::pair<const char*, size_t> cases[] = {{"\xE2\x82\xAC", 3}, {"\xC5\xBF", 2}, {"\xE2\x84\xA2", 3}};
  for (auto [bytes, length] : cases) {
    Decoded d = decode_key(std::string(bytes) + "a", false);
    EXPECT_EQ(d.status, KeyStatus::NoGlyph) << shown(bytes);
    EXPECT_EQ(d.length, length) << shown(bytes);
  }
  // One it holds is typed: é is 0x82.
  EXPECT_EQ(decode_key("\xC3\xA9", false).key, 0x0082);
}

TEST(KeyDecoder, BrokenSequenceStopsAtTheByteThatBreaksIt) {
  // A control byte cannot be inside a sequence: what came before is dropped
  // and the byte is decoded on its own.
  Decoded d = decode_key("\x1b[1;\r", false);
  EXPECT_EQ(d.status, KeyStatus::NotKey);
  EXPECT_EQ(d.length, 4u);
  Decoded runaway = decode_key("\x1b[" + std::string(100, '1'), false);
  EXPECT_EQ(runaway.status, KeyStatus::NotKey);
  EXPECT_GT(runaway.length, 2u);
}

}  // namespace
