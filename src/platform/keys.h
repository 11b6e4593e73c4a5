// The KeyCodes of the PC keyboard BIOS (scan code high, character low) that
// have a name: one table of name and code. The program's key constants
// (display/keys.h), the replay notation's <NAME>s and the terminal decoder's
// codes for named keys are all taken from it.
#pragma once
#include <cstdint>
#include <string_view>

namespace key {

struct NamedKey {
  std::string_view name;  // as written in the replay notation, without the angle brackets
  uint16_t code;
};

inline constexpr NamedKey kNamedKeys[] = {
    {"Esc", 0x011B}, {"Enter", 0x1C0D}, {"Tab", 0x0F09}, {"S-Tab", 0x0F00}, {"BS", 0x0E08}, {"Space", 0x3920},
    {"Up", 0x4800}, {"Down", 0x5000}, {"Left", 0x4B00}, {"Right", 0x4D00}, {"Home", 0x4700}, {"End", 0x4F00},
    {"PgUp", 0x4900}, {"PgDn", 0x5100}, {"Ins", 0x5200}, {"Del", 0x5300},
    {"Ctrl-Left", 0x7300}, {"Ctrl-Right", 0x7400}, {"Ctrl-Home", 0x7700}, {"Ctrl-End", 0x7500},
    {"Ctrl-PgUp", 0x8400}, {"Ctrl-PgDn", 0x7600}, {"Ctrl-Enter", 0x1C0A}, {"Ctrl-BS", 0x0E7F}, {"Alt-BS", 0x0E00},
    {"Grey+", 0x4E2B}, {"Grey-", 0x4A2D}, {"Grey*", 0x372A}, {"Grey/", 0x352F},
    // Ctrl with the keys of 2, 6, -, [, \ and ]: the control characters 0, 1E, 1F, 1B, 1C, 1D.
    {"Ctrl-2", 0x0300}, {"Ctrl-6", 0x071E}, {"Ctrl--", 0x0C1F}, {"Ctrl-[", 0x1A1B}, {"Ctrl-\\", 0x2B1C}, {"Ctrl-]", 0x1B1D},
    {"F1", 0x3B00}, {"F2", 0x3C00}, {"F3", 0x3D00}, {"F4", 0x3E00}, {"F5", 0x3F00},
    {"F6", 0x4000}, {"F7", 0x4100}, {"F8", 0x4200}, {"F9", 0x4300}, {"F10", 0x4400},
    {"S-F1", 0x5400}, {"S-F2", 0x5500}, {"S-F3", 0x5600}, {"S-F4", 0x5700}, {"S-F5", 0x5800},
    {"S-F6", 0x5900}, {"S-F7", 0x5A00}, {"S-F8", 0x5B00}, {"S-F9", 0x5C00}, {"S-F10", 0x5D00},
    {"Ctrl-F1", 0x5E00}, {"Ctrl-F2", 0x5F00}, {"Ctrl-F3", 0x6000}, {"Ctrl-F4", 0x6100}, {"Ctrl-F5", 0x6200},
    {"Ctrl-F6", 0x6300}, {"Ctrl-F7", 0x6400}, {"Ctrl-F8", 0x6500}, {"Ctrl-F9", 0x6600}, {"Ctrl-F10", 0x6700},
    {"Alt-F1", 0x6800}, {"Alt-F2", 0x6900}, {"Alt-F3", 0x6A00}, {"Alt-F4", 0x6B00}, {"Alt-F5", 0x6C00},
    {"Alt-F6", 0x6D00}, {"Alt-F7", 0x6E00}, {"Alt-F8", 0x6F00}, {"Alt-F9", 0x7000}, {"Alt-F10", 0x7100},
    {"Alt-A", 0x1E00}, {"Alt-B", 0x3000}, {"Alt-C", 0x2E00}, {"Alt-D", 0x2000}, {"Alt-E", 0x1200}, {"Alt-F", 0x2100},
    {"Alt-G", 0x2200}, {"Alt-H", 0x2300}, {"Alt-I", 0x1700}, {"Alt-J", 0x2400}, {"Alt-K", 0x2500}, {"Alt-L", 0x2600},
    {"Alt-M", 0x3200}, {"Alt-N", 0x3100}, {"Alt-O", 0x1800}, {"Alt-P", 0x1900}, {"Alt-Q", 0x1000}, {"Alt-R", 0x1300},
    {"Alt-S", 0x1F00}, {"Alt-T", 0x1400}, {"Alt-U", 0x1600}, {"Alt-V", 0x2F00}, {"Alt-W", 0x1100}, {"Alt-X", 0x2D00},
    {"Alt-Y", 0x1500}, {"Alt-Z", 0x2C00},
    {"Ctrl-A", 0x1E01}, {"Ctrl-B", 0x3002}, {"Ctrl-C", 0x2E03}, {"Ctrl-D", 0x2004}, {"Ctrl-E", 0x1205}, {"Ctrl-F", 0x2106},
    {"Ctrl-G", 0x2207}, {"Ctrl-H", 0x2308}, {"Ctrl-I", 0x1709}, {"Ctrl-J", 0x240A}, {"Ctrl-K", 0x250B}, {"Ctrl-L", 0x260C},
    {"Ctrl-M", 0x320D}, {"Ctrl-N", 0x310E}, {"Ctrl-O", 0x180F}, {"Ctrl-P", 0x1910}, {"Ctrl-Q", 0x1011}, {"Ctrl-R", 0x1312},
    {"Ctrl-S", 0x1F13}, {"Ctrl-T", 0x1414}, {"Ctrl-U", 0x1615}, {"Ctrl-V", 0x2F16}, {"Ctrl-W", 0x1117}, {"Ctrl-X", 0x2D18},
    {"Ctrl-Y", 0x1519}, {"Ctrl-Z", 0x2C1A},
    // The keypad with NumLock on: digits with the keypad's scan codes.
    {"Kp0", 0x5230}, {"Kp1", 0x4F31}, {"Kp2", 0x5032}, {"Kp3", 0x5133}, {"Kp4", 0x4B34}, {"Kp5", 0x4C35},
    {"Kp6", 0x4D36}, {"Kp7", 0x4737}, {"Kp8", 0x4838}, {"Kp9", 0x4939}, {"Kp.", 0x532E},
};

// The code of a named key, found while compiling: a name not in the table
// does not compile.
consteval uint16_t code(std::string_view name) {
  for (const NamedKey& k : kNamedKeys)
    if (k.name == name) return k.code;
  throw "no key of that name";
}

}  // namespace key
