// The emulated text screen as terminal output. Only CUP, SGR, ?25 are used,
// so what is sent does not depend on TERM; the shadow of what the terminal
// shows keeps each frame down to the cells that changed.
#include <algorithm>

#include "platform/cp437.h"
#include "platform/terminal.h"

namespace term {
namespace {

enum StyleFlag : uint8_t { kColour = 1, kBold = 2, kUnderline = 4, kBlink = 8, kReverse = 16 };

// PC colour order (blue 1, green 2, cyan 3, red 4, ...) to ANSI colour numbers.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void put_number(std::string& out, int n) { out += std::to_string(n); }

void cup(std::string& out, int r, int c) {
  out += "\x1b[";
  put_number(out, r + 1);
  out += ';';
  put_number(out, c + 1);
  out += 'H';
}

}  // namespace

bool cursor_visible(uint16_t shape) {
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  return !(shape & 0x2000) && start <= end;
}

Renderer::Renderer(int rows, int cols) { resize(rows, cols); }

void Renderer::resize(int rows, int cols) {
  rows_ = std::max(rows, 1);
  cols_ = std::max(cols, 1);
  shadow_.assign(size_t(rows_) * size_t(cols_), Cell{});
  invalidate();
}

void Renderer::invalidate() {
  for (Cell& c : shadow_) c.known = false;
  pen_known_ = false;
  cur_row_ = cur_col_ = -1;
  cursor_shown_ = -1;
}

void Renderer::set_notice(const std::string& text) { notice_ = text; }

void Renderer::follow_cursor(const pc::Machine& m) {
  int shown_rows = std::min(rows_, m.rows), shown_cols = std::min(cols_, pc::kCols);
  // The cursor's own view moves only as far as it takes to keep the cursor in it.
  auto keep_cursor = [&](int& top, int& left) {
    if (m.cursor_row < m.rows) {
      if (m.cursor_row < top) top = m.cursor_row;
      if (m.cursor_row >= top + shown_rows) top = m.cursor_row - shown_rows + 1;
    }
    if (m.cursor_col < pc::kCols) {
      if (m.cursor_col < left) left = m.cursor_col;
      if (m.cursor_col >= left + shown_cols) left = m.cursor_col - shown_cols + 1;
    }
    top = std::clamp(top, 0, m.rows - shown_rows);
    left = std::clamp(left, 0, pc::kCols - shown_cols);
  };
  // An open pop-up comes into view as far as the view holds it, a visible
  // cursor having the last word; once it is closed the view goes back. A
  // hidden cursor parked somewhere by a pop-up does not move the view.
  bool popup = m.popup_top <= m.popup_bottom && m.popup_left <= m.popup_right;
  bool visible = cursor_visible(m.cursor_shape);
  if (visible || !popup) keep_cursor(cursor_top_, cursor_left_);
  top_ = std::clamp(cursor_top_, 0, m.rows - shown_rows);
  left_ = std::clamp(cursor_left_, 0, pc::kCols - shown_cols);
  if (popup) {
    if (m.popup_bottom >= top_ + shown_rows) top_ = m.popup_bottom - shown_rows + 1;
    if (m.popup_top < top_) top_ = m.popup_top;
    if (m.popup_right >= left_ + shown_cols) left_ = m.popup_right - shown_cols + 1;
    if (m.popup_left < left_) left_ = m.popup_left;
    if (visible) keep_cursor(top_, left_);
    top_ = std::clamp(top_, 0, m.rows - shown_rows);
    left_ = std::clamp(left_, 0, pc::kCols - shown_cols);
  }
}

Renderer::Cell Renderer::wanted(const pc::Machine& m, int r, int c, int notice_row) const {
  Cell cell;
  cell.known = true;
  if (r == notice_row) {
    cell.ch = size_t(c) < notice_.size() ? uint8_t(notice_[size_t(c)]) : ' ';
    cell.style.flags = kReverse;
    return cell;
  }
  int er = r + top_, ec = c + left_;
  if (er >= m.rows || ec >= pc::kCols) return cell;  // beyond the emulated screen: blank
  bool mono = m.mode == 7;
  const uint8_t* p = (mono ? m.mono_mem : m.colour_mem) + (er * pc::kCols + ec) * 2;
  uint8_t ch = p[0], attr = p[1];
  cell.ch = ch;
  if (!mono) {
    cell.style.flags = kColour | ((attr & 0x80) ? kBlink : 0);
    cell.style.fg = attr & 0x0F;
    cell.style.bg = (attr >> 4) & 0x07;
    return cell;
  }
  // The monochrome display knows only these attributes.
  uint8_t kind = attr & 0x77;
  if (kind == 0x00) {
    cell.ch = ' ';  // invisible, blink or not
    return cell;
  }
  uint8_t flags = (attr & 0x80) ? kBlink : 0;
  if (kind == 0x70) {
    flags |= kReverse;
  } else {
    if (kind == 0x01) flags |= kUnderline;
    if (attr & 0x08) flags |= kBold;
  }
  cell.style.flags = flags;
  return cell;
}

std::string Renderer::frame(const pc::Machine& m) {
  std::string out;
  follow_cursor(m);
  int crow = m.cursor_row - top_, ccol = m.cursor_col - left_;
  bool show_cursor = cursor_visible(m.cursor_shape) && m.cursor_row < m.rows && m.cursor_col < pc::kCols &&
                     crow >= 0 && crow < rows_ && ccol >= 0 && ccol < cols_;
  int notice_row = -1;
  if (!notice_.empty()) notice_row = (show_cursor && crow == rows_ - 1 && rows_ > 1) ? 0 : rows_ - 1;

  for (int r = 0; r < rows_; r++) {
    for (int c = 0; c < cols_; c++) {
      Cell want = wanted(m, r, c, notice_row);
      Cell& have = shadow_[size_t(r) * size_t(cols_) + size_t(c)];
      if (have == want) continue;
      if (r != cur_row_ || c != cur_col_) cup(out, r, c);
      if (!pen_known_ || !(pen_ == want.style)) {
        const Style& s = want.style;
        out += "\x1b[0";
        if (s.flags & kColour) {
          out += ';';
          put_number(out, (s.fg & 8 ? 90 : 30) + kAnsi[s.fg & 7]);
          out += ';';
          put_number(out, 40 + kAnsi[s.bg & 7]);
        }
        if (s.flags & kBold) out += ";1";
        if (s.flags & kUnderline) out += ";4";
        if (s.flags & kBlink) out += ";5";
        if (s.flags & kReverse) out += ";7";
        out += 'm';
        pen_ = s;
        pen_known_ = true;
      }
      out += cp437::glyph(want.ch);
      have = want;
      // After the last column the terminal waits to wrap: place the next cell explicitly.
      cur_row_ = c + 1 < cols_ ? r : -1;
      cur_col_ = c + 1;
    }
  }

  if (show_cursor) {
    if (crow != cur_row_ || ccol != cur_col_) {
      cup(out, crow, ccol);
      cur_row_ = crow;
      cur_col_ = ccol;
    }
    if (cursor_shown_ != 1) out += "\x1b[?25h";
    cursor_shown_ = 1;
  } else {
    if (cursor_shown_ != 0) out += "\x1b[?25l";
    cursor_shown_ = 0;
  }
  return out;
}

}  // namespace term
