// Terminal key sequences to BIOS KeyCodes. The bytes are first parsed into a
// key press (a named key or a character, with modifiers), which a table then
// turns into what the PC keyboard BIOS would return for it.
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/terminal.h"

namespace term {
namespace {

constexpr char kEsc = 0x1B;
constexpr size_t kMaxSequence = 40;  // longer than any key sequence a terminal sends

enum Mod : unsigned { kShift = 1, kAlt = 2, kCtrl = 4 };

enum class Named : uint8_t {
  None,  // a character
  Esc, Enter, Tab, Backspace,
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  GreyPlus, GreyMinus, GreyStar, GreySlash,
  Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9, KpDot,
  Count,
};

// What the BIOS returns for a named key alone and with Shift, Ctrl or Alt.
// 0: the 84-key BIOS has no code for it (function 00h drops the key).
struct Codes {
  uint16_t plain, shift, ctrl, alt;
};

using key::code;
constexpr std::array<Codes, size_t(Named::Count)> kCodes = {{
    {0, 0, 0, 0},                                               // None
    {code("Esc"), code("Esc"), code("Esc"), 0},                 // Esc
    {code("Enter"), code("Enter"), code("Ctrl-Enter"), 0},      // Enter
    {code("Tab"), code("S-Tab"), 0, 0},                         // Tab
    {code("BS"), code("BS"), code("Ctrl-BS"), code("Alt-BS")},  // Backspace
    {code("Up"), code("Up"), 0, 0},                             // Up
    {code("Down"), code("Down"), 0, 0},                         // Down
    {code("Left"), code("Left"), code("Ctrl-Left"), 0},         // Left
    {code("Right"), code("Right"), code("Ctrl-Right"), 0},      // Right
    {code("Home"), code("Home"), code("Ctrl-Home"), 0},         // Home
    {code("End"), code("End"), code("Ctrl-End"), 0},            // End
    {code("PgUp"), code("PgUp"), code("Ctrl-PgUp"), 0},         // PgUp
    {code("PgDn"), code("PgDn"), code("Ctrl-PgDn"), 0},         // PgDn
    {code("Ins"), code("Ins"), 0, 0},                           // Ins
    {code("Del"), code("Del"), 0, 0},                           // Del
    {code("F1"), code("S-F1"), code("Ctrl-F1"), code("Alt-F1")},   // F1
    {code("F2"), code("S-F2"), code("Ctrl-F2"), code("Alt-F2")},   // F2
    {code("F3"), code("S-F3"), code("Ctrl-F3"), code("Alt-F3")},   // F3
    {code("F4"), code("S-F4"), code("Ctrl-F4"), code("Alt-F4")},   // F4
    {code("F5"), code("S-F5"), code("Ctrl-F5"), code("Alt-F5")},   // F5
    {code("F6"), code("S-F6"), code("Ctrl-F6"), code("Alt-F6")},   // F6
    {code("F7"), code("S-F7"), code("Ctrl-F7"), code("Alt-F7")},   // F7
    {code("F8"), code("S-F8"), code("Ctrl-F8"), code("Alt-F8")},   // F8
    {code("F9"), code("S-F9"), code("Ctrl-F9"), code("Alt-F9")},   // F9
    {code("F10"), code("S-F10"), code("Ctrl-F10"), code("Alt-F10")},  // F10
    {0, 0, 0, 0},                                               // F11: 101-key only
    {0, 0, 0, 0},                                               // F12
    {code("Grey+"), code("Grey+"), 0, 0},                       // GreyPlus
    {code("Grey-"), code("Grey-"), 0, 0},                       // GreyMinus
    {code("Grey*"), code("Grey*"), 0, 0},                       // GreyStar
    {code("Grey/"), code("Grey/"), 0, 0},                       // GreySlash
    {code("Kp0"), code("Kp0"), 0, 0},                           // Kp0 (NumLock on: the keypad types digits)
    {code("Kp1"), code("Kp1"), 0, 0},
    {code("Kp2"), code("Kp2"), 0, 0},
    {code("Kp3"), code("Kp3"), 0, 0},
    {code("Kp4"), code("Kp4"), 0, 0},
    {code("Kp5"), code("Kp5"), 0, 0},
    {code("Kp6"), code("Kp6"), 0, 0},
    {code("Kp7"), code("Kp7"), 0, 0},
    {code("Kp8"), code("Kp8"), 0, 0},
    {code("Kp9"), code("Kp9"), 0, 0},                           // Kp9
    {code("Kp."), code("Kp."), 0, 0},                           // KpDot
}};

struct Press {
  Named named = Named::None;
  uint32_t cp = 0;  // the character when named is None
  unsigned mods = 0;
};

struct Parsed {
  KeyStatus status;
  size_t length;
  Press press;
};

Parsed key(size_t length, Press p) { return {KeyStatus::Key, length, p}; }
Parsed key(size_t length, Named n, unsigned mods = 0) { return key(length, Press{n, 0, mods}); }
Parsed need_more() { return {KeyStatus::NeedMore, 0, {}}; }
Parsed not_key(size_t length) { return {KeyStatus::NotKey, length, {}}; }

// ---- From a press to a KeyCode ----

uint8_t scan_of(uint32_t ch) { return uint8_t(pc::key_for_char(uint8_t(ch)) >> 8); }

uint32_t shifted(uint32_t ch) {
  static const std::string_view kPlain = "`1234567890-=[]\\;',./";
  static const std::string_view kShifted = "~!@#$%^&*()_+{}|:\"<>?";
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
  size_t i = kPlain.find(char(ch));
  return i == std::string_view::npos ? ch : uint32_t(kShifted[i]);
}

uint16_t char_code(uint32_t ch, unsigned mods) {
  if (ch >= 0x80) {
    // Typed with Alt on the numeric keypad: the character with scan code 0.
    if (mods & (kAlt | kCtrl)) return 0;
    int c = cp437::from_code_point(ch);
    return c < 0 ? 0 : uint16_t(c);
  }
  if (ch < 0x20 || ch == 0x7F) return 0;
  bool letter = std::isalpha(int(ch));
  if ((mods & kAlt) && (mods & kCtrl)) return 0;
  if (mods & kAlt) {
    // Many terminals send a plain + and - for the grey keys, so Alt with the
    // key of = and - stands for them.
    if (ch == '=' || ch == '+') return kCodes[size_t(Named::GreyPlus)].plain;
    if (ch == '-' || ch == '_') return kCodes[size_t(Named::GreyMinus)].plain;
    uint8_t scan = scan_of(ch);
    if (letter) return uint16_t(scan << 8);
    if (scan >= 0x02 && scan <= 0x0D) return uint16_t((scan + 0x76) << 8);  // Alt-1 .. Alt-0
    return 0;
  }
  if (mods & kCtrl) {
    if (letter) return uint16_t((scan_of(ch) << 8) | (ch & 0x1F));
    switch (ch) {
      case ' ': return code("Space");
      case '2': case '@': return code("Ctrl-2");
      case '[': case '{': return code("Ctrl-[");
      case '\\': case '|': return code("Ctrl-\\");
      case ']': case '}': return code("Ctrl-]");
      case '6': case '^': return code("Ctrl-6");
      case '-': case '_': return code("Ctrl--");
      default: return 0;
    }
  }
  if (mods & kShift) ch = shifted(ch);
  return pc::key_for_char(uint8_t(ch));
}

uint16_t bios_code(const Press& p) {
  if (p.named == Named::None) return char_code(p.cp, p.mods);
  const Codes& c = kCodes[size_t(p.named)];
  if (p.mods & kAlt) return c.alt;
  if (p.mods & kCtrl) return c.ctrl;
  if (p.mods & kShift) return c.shift;
  return c.plain;
}

// ---- Parsing ----

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta/Super 8, ...).
// Meta, Super, Hyper and the lock states have no PC key and are ignored.
unsigned modifiers(int param) { return param > 1 ? unsigned(param - 1) & (kShift | kAlt | kCtrl) : 0; }

Press control_press(uint8_t b) {
  switch (b) {
    case 0x0D: return {Named::Enter};
    case 0x09: return {Named::Tab};
    case 0x08: case 0x7F: return {Named::Backspace};
    case 0x00: return {Named::None, '2', kCtrl};
    case 0x1C: return {Named::None, '\\', kCtrl};
    case 0x1D: return {Named::None, ']', kCtrl};
    case 0x1E: return {Named::None, '6', kCtrl};
    case 0x1F: return {Named::None, '-', kCtrl};
    default: return {Named::None, uint32_t('a' + b - 1), kCtrl};  // 0x0A is Ctrl-J, as in raw mode
  }
}

Parsed parse_utf8(std::string_view in, bool timed_out) {
  auto b = uint8_t(in[0]);
  size_t n;
  uint32_t cp;
  if (b >= 0xC2 && b <= 0xDF) { n = 2; cp = b & 0x1F; }
  else if (b >= 0xE0 && b <= 0xEF) { n = 3; cp = b & 0x0F; }
  else if (b >= 0xF0 && b <= 0xF4) { n = 4; cp = b & 0x07; }
  else return not_key(1);
  for (size_t i = 1; i < n; i++) {
    if (i >= in.size()) return timed_out ? not_key(in.size()) : need_more();
    auto c = uint8_t(in[i]);
    if ((c & 0xC0) != 0x80) return not_key(i);
    cp = (cp << 6) | (c & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return not_key(n);
  return key(n, Press{Named::None, cp, 0});
}

// Parameters of a CSI sequence: fields split by ';', sub-fields by ':'.
struct Params {
  std::vector<std::vector<int>> fields;
  int get(size_t i, size_t sub = 0, int otherwise = 1) const {
    if (i >= fields.size() || sub >= fields[i].size() || fields[i][sub] < 0) return otherwise;
    return fields[i][sub];
  }
};

Params split_params(std::string_view s) {
  Params p;
  p.fields.emplace_back();
  int value = -1;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 0x10FFFF) value = 0x10FFFF;
    } else {
      p.fields.back().push_back(value);
      value = -1;
      if (c == ';') p.fields.emplace_back();
    }
  }
  p.fields.back().push_back(value);
  return p;
}

Named function_key(int n) {
  if (n >= 1 && n <= 10) return Named(int(Named::F1) + n - 1);
  if (n == 11) return Named::F11;
  if (n == 12) return Named::F12;
  return Named::None;
}

// CSI n ~ (and rxvt's $ ^ @ endings, which carry Shift, Ctrl, Ctrl+Shift).
Named tilde_key(int n) {
  switch (n) {
    case 1: case 7: return Named::Home;
    case 2: return Named::Ins;
    case 3: return Named::Del;
    case 4: case 8: return Named::End;
    case 5: return Named::PgUp;
    case 6: return Named::PgDn;
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11);
    case 23: return Named::F11;
    case 24: return Named::F12;
    default: return Named::None;
  }
}

// A letter ending CSI 1;m X or SS3 X that means the same on every terminal.
Named letter_key(char f) {
  switch (f) {
    case 'A': return Named::Up;
    case 'B': return Named::Down;
    case 'C': return Named::Right;
    case 'D': return Named::Left;
    case 'H': return Named::Home;
    case 'F': return Named::End;
    case 'P': return Named::F1;
    case 'Q': return Named::F2;
    case 'R': return Named::F3;
    case 'S': return Named::F4;
    default: return Named::None;
  }
}

// Code points of the kitty keyboard protocol, and the legacy ones it keeps.
Parsed codepoint_press(size_t length, int cp, unsigned mods) {
  switch (cp) {
    case 27: return key(length, Named::Esc, mods);
    case 13: return key(length, Named::Enter, mods);
    case 9: return key(length, Named::Tab, mods);
    case 8: case 127: return key(length, Named::Backspace, mods);
    default: break;
  }
  if (cp >= 57399 && cp <= 57408) return key(length, Named(int(Named::Kp0) + cp - 57399), mods);
  switch (cp) {
    case 57409: return key(length, Named::KpDot, mods);
    case 57410: return key(length, Named::GreySlash, mods);
    case 57411: return key(length, Named::GreyStar, mods);
    case 57412: return key(length, Named::GreyMinus, mods);
    case 57413: return key(length, Named::GreyPlus, mods);
    case 57414: return key(length, Named::Enter, mods);
    case 57415: return key(length, Press{Named::None, '=', mods});
    case 57416: return key(length, Press{Named::None, ',', mods});
    case 57417: return key(length, Named::Left, mods);
    case 57418: return key(length, Named::Right, mods);
    case 57419: return key(length, Named::Up, mods);
    case 57420: return key(length, Named::Down, mods);
    case 57421: return key(length, Named::PgUp, mods);
    case 57422: return key(length, Named::PgDn, mods);
    case 57423: return key(length, Named::Home, mods);
    case 57424: return key(length, Named::End, mods);
    case 57425: return key(length, Named::Ins, mods);
    case 57426: return key(length, Named::Del, mods);
    default: break;
  }
  // Other functional keys (private use area), controls and surrogates: none on a PC.
  if (cp < 0x20 || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xE000 && cp <= 0xF8FF)) return not_key(length);
  return key(length, Press{Named::None, uint32_t(cp), mods});
}

Parsed csi_key(size_t length, std::string_view params, std::string_view inter, char final) {
  if (!inter.empty() || (!params.empty() && params[0] >= '<' && params[0] <= '?')) return not_key(length);
  Params p = split_params(params);
  unsigned mods = modifiers(p.get(1));
  switch (final) {
    case '~': case '$': case '^': case '@': {
      if (final == '$') mods |= kShift;
      if (final == '^') mods |= kCtrl;
      if (final == '@') mods |= kCtrl | kShift;
      int n = p.get(0, 0, 0);
      if (n == 27 && final == '~') return codepoint_press(length, p.get(2, 0, 0), mods);  // xterm modifyOtherKeys
      Named k = tilde_key(n);
      return k == Named::None ? not_key(length) : key(length, k, mods);
    }
    case 'u':
      if (p.get(1, 1) == 3) return not_key(length);  // a key release
      return codepoint_press(length, p.get(0, 0, 0), mods);
    case 'Z': return key(length, Named::Tab, mods | kShift);
    case 'a': case 'b': case 'c': case 'd':  // rxvt: Shift with a cursor key
      return key(length, letter_key(char(final - 'a' + 'A')), mods | kShift);
    default: {
      Named k = letter_key(final);
      return k == Named::None ? not_key(length) : key(length, k, mods);
    }
  }
}

Parsed parse_csi(std::string_view in, bool timed_out) {
  // in starts with ESC [
  if (in.size() >= 3 && in[2] == '[') {  // Linux console: F1..F5 as CSI [A..[E
    if (in.size() < 4) return timed_out ? not_key(3) : need_more();
    char f = in[3];
    if (f >= 'A' && f <= 'E') return key(4, function_key(f - 'A' + 1));
    return not_key(4);
  }
  size_t i = 2;
  size_t inter_at = 0;
  while (i < in.size() && i < kMaxSequence) {
    auto b = uint8_t(in[i]);
    if (b >= 0x30 && b <= 0x3F) {
      if (inter_at) return not_key(i);  // parameters after intermediates: not a sequence
    } else if (b == '$' && !inter_at && i > 2) {
      break;  // rxvt ends Shift-modified keys with '$' (CSI 2$)
    } else if (b >= 0x20 && b <= 0x2F) {
      if (!inter_at) inter_at = i;
    } else if (b >= 0x40 && b <= 0x7E) {
      break;
    } else {
      return not_key(i);  // a control or 8-bit byte breaks off the sequence
    }
    i++;
  }
  if (i >= kMaxSequence) return not_key(i);
  if (i >= in.size()) return timed_out ? not_key(in.size()) : need_more();
  size_t params_end = inter_at ? inter_at : i;
  return csi_key(i + 1, in.substr(2, params_end - 2), inter_at ? in.substr(inter_at, i - inter_at) : "", in[i]);
}

Parsed ss3_key(size_t length, char f, unsigned mods, Keypad keypad) {
  if (keypad == Keypad::LinuxConsole) {
    switch (f) {
      case 'P': return not_key(length);  // NumLock
      case 'Q': return key(length, Named::GreySlash, mods);
      case 'R': return key(length, Named::GreyStar, mods);
      case 'S': return key(length, Named::GreyMinus, mods);
      default: break;
    }
  }
  if (Named k = letter_key(f); k != Named::None) return key(length, k, mods);
  if (f >= 'p' && f <= 'y') return key(length, Named(int(Named::Kp0) + f - 'p'), mods);
  switch (f) {
    case 'a': case 'b': case 'c': case 'd':  // rxvt: Ctrl with a cursor key
      return key(length, letter_key(char(f - 'a' + 'A')), mods | kCtrl);
    case 'j': return key(length, Named::GreyStar, mods);
    case 'k': return key(length, Named::GreyPlus, mods);
    case 'l': return key(length, Named::GreyPlus, mods);  // Linux console; xterm's KP separator is no PC key
    case 'm': return key(length, Named::GreyMinus, mods);
    case 'o': return key(length, Named::GreySlash, mods);
    case 'M': return key(length, Named::Enter, mods);
    case 'n': return key(length, Named::KpDot, mods);
    case 'X': return key(length, Press{Named::None, '=', mods});
    default: return not_key(length);
  }
}

Parsed parse_ss3(std::string_view in, bool timed_out, Keypad keypad) {
  // in starts with ESC O; ESC O on its own is Alt-O.
  if (in.size() == 2) return timed_out ? key(2, Press{Named::None, 'o', kAlt}) : need_more();
  size_t i = 2;
  while (i < in.size() && i < kMaxSequence && uint8_t(in[i]) >= 0x30 && uint8_t(in[i]) <= 0x3F) i++;
  if (i >= kMaxSequence) return not_key(i);
  if (i >= in.size()) return timed_out ? not_key(in.size()) : need_more();
  auto f = uint8_t(in[i]);
  if (f < 0x40 || f > 0x7E) return i == 2 ? key(2, Press{Named::None, 'o', kAlt}) : not_key(i);
  // Old xterms put the modifier in the SS3 form (ESC O 5 P).
  unsigned mods = 0;
  if (i > 2) {
    Params p = split_params(in.substr(2, i - 2));
    mods = modifiers(p.get(p.fields.size() - 1));
  }
  return ss3_key(i + 1, char(f), mods, keypad);
}

// One key press from the start of `in`.
Parsed parse_one(std::string_view in, bool timed_out, Keypad keypad) {
  auto b = uint8_t(in[0]);
  if (b == kEsc) {
    if (in.size() == 1) return timed_out ? key(1, Named::Esc) : need_more();
    auto c = uint8_t(in[1]);
    if (c == '[') return parse_csi(in, timed_out);
    if (c == 'O') return parse_ss3(in, timed_out, keypad);
    if (c == kEsc) return key(1, Named::Esc);
    // Otherwise ESC is the Alt prefix.
    if (c < 0x20 || c == 0x7F) {
      Press p = control_press(c);
      p.mods |= kAlt;
      return key(2, p);
    }
    if (c < 0x80) return key(2, Press{Named::None, c, kAlt});
    Parsed u = parse_utf8(in.substr(1), timed_out);
    if (u.status == KeyStatus::NeedMore) return u;
    return not_key(1 + u.length);  // Alt with a non-ASCII character: no PC key
  }
  if (b < 0x20 || b == 0x7F) return key(1, control_press(b));
  if (b < 0x80) return key(1, Press{Named::None, b, 0});
  return parse_utf8(in, timed_out);
}

bool is_function_key(Named n) { return n >= Named::Up && n <= Named::F12; }

}  // namespace

Decoded decode_key(std::string_view in, bool timed_out, Keypad keypad) {
  if (in.empty()) return {KeyStatus::NeedMore, 0, 0};
  if (starts_mouse_report(in)) {
    // A mouse report is no key: it goes whole, none of its bytes typed.
    const MouseDecoded m = decode_mouse(in, timed_out);
    if (m.status == KeyStatus::NeedMore) return {KeyStatus::NeedMore, 0, 0};
    return {KeyStatus::NotKey, m.length, 0};
  }
  Parsed p = parse_one(in, timed_out, keypad);
  if (p.status == KeyStatus::NeedMore) return {KeyStatus::NeedMore, 0, 0};
  if (p.status == KeyStatus::NotKey) return {KeyStatus::NotKey, p.length, 0};

  // Esc followed at once by a function key gives its Alt form: rxvt sends
  // Alt-F3 that way, and it is the way to type Alt-F3 where the desktop takes it.
  if (p.press.named == Named::Esc && p.press.mods == 0) {
    std::string_view rest = in.substr(p.length);
    if (rest.empty()) {
      // A lone ESC byte already waited in parse_one; kitty's CSI 27u waits here.
      if (!timed_out && p.length > 1) return {KeyStatus::NeedMore, 0, 0};
    } else {
      Parsed q = parse_one(rest, timed_out, keypad);
      if (q.status == KeyStatus::NeedMore) return {KeyStatus::NeedMore, 0, 0};
      if (q.status == KeyStatus::Key && is_function_key(q.press.named) && q.press.mods == 0) {
        Press alt = q.press;
        alt.mods = kAlt;
        if (uint16_t code = bios_code(alt)) return {KeyStatus::Key, p.length + q.length, code};
      }
    }
  }
  // A character typed without Ctrl or Alt that the PC has no code for.
  if (p.press.named == Named::None && p.press.cp >= 0x80 && !(p.press.mods & (kAlt | kCtrl)) &&
      cp437::from_code_point(p.press.cp) < 0)
    return {KeyStatus::NoGlyph, p.length, 0};
  uint16_t code = bios_code(p.press);
  if (!code) return {KeyStatus::NotKey, p.length, 0};
  return {KeyStatus::Key, p.length, code};
}

}  // namespace term
