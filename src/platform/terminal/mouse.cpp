// Mouse reports from the terminal: xterm's SGR form (CSI < b ; x ; y M/m,
// asked for with mode 1006) and the older X10 form (CSI M and three bytes,
// each a value plus 32), which terminals without 1006 still send.
#include <charconv>

#include "platform/terminal.h"

namespace term {
namespace {

constexpr char kEsc = 0x1B;
// The longest SGR report: CSI < and three numbers of up to five digits.
constexpr size_t kMaxSgrReport = 3 + 3 * 6;

// The button word both forms share: bits 0-1 the button (3: none, a release
// in X10), 4 Shift, 8 Alt (Meta), 16 Ctrl, 32 motion, 64 the wheel, 128 the
// buttons beyond the wheel.
std::optional<MouseReport> from_button_word(int b, int x, int y, bool released) {
  MouseReport r;
  r.mods = (b & 4 ? kMouseShift : 0u) | (b & 8 ? kMouseAlt : 0u) | (b & 16 ? kMouseCtrl : 0u);
  r.row = y - 1;
  r.col = x - 1;
  if (r.row < 0 || r.col < 0 || (b & 128)) return std::nullopt;
  const int low = b & 3;
  if (b & 64) {
    // 64 and 65 turn the wheel up and down; 66 and 67 (sideways) have no use here.
    if (low > 1 || released) return std::nullopt;
    r.action = low == 0 ? MouseAction::WheelUp : MouseAction::WheelDown;
    return r;
  }
  if (low == 3) {
    // X10's release names no button; a move with none held is not reported
    // unless the terminal was asked for every move (1003), which we are not.
    if (b & 32) return std::nullopt;
    r.action = MouseAction::Release;
    return r;
  }
  r.button = low + 1;
  r.action = released ? MouseAction::Release : (b & 32) ? MouseAction::Drag : MouseAction::Press;
  return r;
}

MouseDecoded incomplete(bool timed_out, size_t have) {
  return timed_out ? MouseDecoded{KeyStatus::NotKey, have, {}} : MouseDecoded{KeyStatus::NeedMore, 0, {}};
}

MouseDecoded decode_sgr(std::string_view in, bool timed_out) {
  int v[3] = {0, 0, 0};
  size_t i = 3;
  for (int field = 0; field < 3; field++) {
    const size_t start = i;
    while (i < in.size() && in[i] >= '0' && in[i] <= '9') i++;
    if (i >= in.size()) return in.size() >= kMaxSgrReport ? MouseDecoded{KeyStatus::NotKey, in.size(), {}}
                                                          : incomplete(timed_out, in.size());
    if (i == start || i - start > 5) return {KeyStatus::NotKey, i + 1, {}};
    std::from_chars(in.data() + start, in.data() + i, v[field]);
    const char end = in[i++];
    const bool last = field == 2;
    if (!last && end == ';') continue;
    if (last && (end == 'M' || end == 'm')) {
      const std::optional<MouseReport> r = from_button_word(v[0], v[1], v[2], end == 'm');
      return r ? MouseDecoded{KeyStatus::Key, i, *r} : MouseDecoded{KeyStatus::NotKey, i, {}};
    }
    return {KeyStatus::NotKey, i, {}};
  }
  return {KeyStatus::NotKey, i, {}};
}

MouseDecoded decode_x10(std::string_view in, bool timed_out) {
  if (in.size() < 6) return incomplete(timed_out, in.size());
  const int b = uint8_t(in[3]) - 32, x = uint8_t(in[4]) - 32, y = uint8_t(in[5]) - 32;
  if (b < 0 || x < 1 || y < 1) return {KeyStatus::NotKey, 6, {}};
  const std::optional<MouseReport> r = from_button_word(b, x, y, false);
  return r ? MouseDecoded{KeyStatus::Key, 6, *r} : MouseDecoded{KeyStatus::NotKey, 6, {}};
}

}  // namespace

bool starts_mouse_report(std::string_view in) {
  return in.size() >= 3 && in[0] == kEsc && in[1] == '[' && (in[2] == '<' || in[2] == 'M');
}

MouseDecoded decode_mouse(std::string_view in, bool timed_out) {
  if (!starts_mouse_report(in)) return {KeyStatus::NotKey, 0, {}};
  return in[2] == '<' ? decode_sgr(in, timed_out) : decode_x10(in, timed_out);
}

}  // namespace term
