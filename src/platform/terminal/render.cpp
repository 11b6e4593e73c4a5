// The emulated text screen as terminal output, in as few bytes as it takes.
// The shadow of what the terminal shows keeps each frame down to the cells
// that look different; the colours change by the shortest SGR from the pen in
// use, the cursor moves the cheapest way (absolute, relative, or by writing
// the cells in between again), and long runs of blanks are erased.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cp437.h"
#include "platform/terminal.h"

namespace term {
namespace {

enum StyleFlag : uint8_t { kBold = 1, kUnderline = 2, kBlink = 4, kReverse = 8, kLoose = 16 };
// Colour values beside the ANSI indexes 0-15 (8-15 bright).
constexpr uint8_t kDefault = 16;  // the terminal's own colour
constexpr uint8_t kAny = 17;      // not seen: any colour will do

// PC colour order (blue 1, green 2, cyan 3, red 4, ...) to ANSI colour numbers.
constexpr uint8_t kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A cursor move over this many cells is never cheaper written out again.
constexpr int kMaxOverwrite = 8;
// Up to this many LFs (down) or BSs (left) are no longer than CSI n B / D.
constexpr int kMaxSingleSteps = 3;
// Each attribute with its SGR on and off codes.
constexpr std::array<std::array<int, 3>, 4> kFlagCodes = {
    {{kBold, 1, 22}, {kUnderline, 4, 24}, {kBlink, 5, 25}, {kReverse, 7, 27}}};
// Fewer blanks than this are written, not erased.
constexpr int kMinErase = 4;

void put_number(std::string& out, int n) { out += std::to_string(n); }

int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// CSI with one count parameter, left out when it is 1.
void csi_count(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) put_number(out, n);
  out += final;
}

void cup(std::string& out, int r, int c) {
  out += "\x1b[";
  if (r != 0 || c != 0) put_number(out, r + 1);
  if (c != 0) {
    out += ';';
    put_number(out, c + 1);
  }
  out += 'H';
}

void add_code(std::string& out, int code) {
  if (out.back() != '[') out += ';';
  put_number(out, code);
}

int fg_code(uint8_t fg) { return fg == kDefault ? 39 : fg < 8 ? 30 + fg : 90 + fg - 8; }
int bg_code(uint8_t bg) { return bg == kDefault ? 49 : 40 + bg; }

bool blank_glyph(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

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
  paint_all_ = true;
  composed_ = false;
  pen_known_ = false;
  cur_row_ = cur_col_ = -1;
  slot_known_ = false;  // entering the alternate screen saves the cursor too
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
  Style& s = cell.style;
  s.fg = s.bg = kDefault;
  if (r == notice_row) {
    cell.ch = size_t(c) < notice_.size() ? uint8_t(notice_[size_t(c)]) : ' ';
    s.flags = kReverse;
  } else {
    int er = r + top_, ec = c + left_;
    if (er < m.rows && ec < pc::kCols) {
      bool mono = m.mode == pc::kMonoTextMode;
      const uint8_t* p = (mono ? m.mono_mem : m.colour_mem) + (er * pc::kCols + ec) * 2;
      uint8_t ch = p[0], attr = p[1];
      cell.ch = ch;
      uint8_t flags = (attr & 0x80) ? kBlink : 0;
      if (!mono) {
        s.fg = uint8_t(kAnsi[attr & 7] + ((attr & 8) ? 8 : 0));
        s.bg = kAnsi[(attr >> 4) & 7];
      } else {
        // The monochrome display knows only these attributes.
        uint8_t kind = attr & 0x77;
        if (kind == 0x00) {
          cell.ch = ' ';  // invisible, blink or not
          flags = 0;
        } else if (kind == 0x70) {
          flags |= kReverse;
        } else {
          if (kind == 0x01) flags |= kUnderline;
          if (attr & 0x08) flags |= kBold;
        }
      }
      s.flags = flags;
    }
    // else beyond the emulated screen: blank
  }
  // What the eye cannot tell apart is one cell: a blank (or text in its own
  // background colour) shows only its background unless underline or
  // reverse make the foreground show.
  bool blank = blank_glyph(cell.ch) || (s.fg == s.bg && s.fg != kDefault);
  if (blank && !(s.flags & (kUnderline | kReverse))) {
    cell.ch = ' ';
    s.fg = kAny;
    s.flags = kLoose;
  } else if (blank_glyph(cell.ch)) {
    cell.ch = ' ';
  }
  return cell;
}

bool Renderer::can_overwrite(const Cell& have) const {
  if (!have.known || !pen_known_) return false;
  if (have.style.flags & kLoose) return have.style.bg == pen_.bg && !(pen_.flags & (kUnderline | kReverse));
  return have.style == pen_;
}

void Renderer::set_pen(std::string& out, const Style& want) {
  bool loose = want.flags & kLoose;
  if (pen_known_) {
    if (loose ? (pen_.bg == want.bg && !(pen_.flags & (kUnderline | kReverse))) : pen_ == want) return;
  }
  // From the pen in use: change only what differs (a loose blank keeps the
  // foreground, bold and blink it finds).
  std::string step;
  Style step_pen;
  if (pen_known_) {
    step_pen = want;
    if (loose) {
      step_pen.fg = pen_.fg;
      step_pen.flags = pen_.flags & (kBold | kBlink);
    }
    step = "\x1b[";
    if (step_pen.fg != pen_.fg) add_code(step, fg_code(step_pen.fg));
    if (step_pen.bg != pen_.bg) add_code(step, bg_code(step_pen.bg));
    for (const auto& f : kFlagCodes) {
      bool on = step_pen.flags & f[0];
      if (on != bool(pen_.flags & f[0])) add_code(step, on ? f[1] : f[2]);
    }
    step += 'm';
  }
  // From a reset: set what is not the default.
  Style reset_pen = want;
  if (loose) {
    reset_pen.fg = kDefault;
    reset_pen.flags = 0;
  }
  std::string reset = "\x1b[0";
  if (reset_pen.fg != kDefault) add_code(reset, fg_code(reset_pen.fg));
  if (reset_pen.bg != kDefault) add_code(reset, bg_code(reset_pen.bg));
  if (reset_pen.flags & kBold) add_code(reset, 1);
  if (reset_pen.flags & kUnderline) add_code(reset, 4);
  if (reset_pen.flags & kBlink) add_code(reset, 5);
  if (reset_pen.flags & kReverse) add_code(reset, 7);
  if (reset == "\x1b[0") reset = "\x1b[";
  reset += 'm';
  if (pen_known_ && step.size() <= reset.size()) {
    out += step;
    pen_ = step_pen;
  } else {
    out += reset;
    pen_ = reset_pen;
  }
  pen_known_ = true;
}

void Renderer::move_to(std::string& out, int r, int c) {
  if (cur_row_ == r && cur_col_ == c) return;
  std::string best;
  cup(best, r, c);
  if (cur_row_ >= 0) {
    auto consider = [&](const std::string& s) {
      if (s.size() < best.size()) best = s;
    };
    std::string vert;
    int dr = r - cur_row_;
    if (dr > 0) {
      if (raw_output_ && dr <= kMaxSingleSteps) vert.assign(size_t(dr), '\n');
      else csi_count(vert, dr, 'B');
    } else if (dr < 0) {
      csi_count(vert, -dr, 'A');
    }
    // Along row r from column `from` to c.
    auto horiz = [&](int from) {
      std::string h;
      if (c > from) {
        csi_count(h, c - from, 'C');
        if (c - from <= kMaxOverwrite) {
          std::string again;
          for (int k = from; k < c && again.size() < h.size(); k++) {
            const Cell& have = shadow(r, k);
            if (!can_overwrite(have)) {
              again.clear();
              break;
            }
            again += (have.style.flags & kLoose) ? " " : cp437::glyph(have.ch);
          }
          if (!again.empty() && again.size() < h.size()) h = again;
        }
      } else if (c < from) {
        if (from - c <= kMaxSingleSteps) h.assign(size_t(from - c), '\b');
        else csi_count(h, from - c, 'D');
      }
      return h;
    };
    if (cur_col_ >= 0) consider(vert + horiz(cur_col_));
    // A pending wrap after the last column is left by CR or an absolute column.
    if (raw_output_) consider("\r" + vert + horiz(0));
    std::string cha;
    csi_count(cha, c + 1, 'G');
    consider(cha + vert);
  }
  out += best;
  cur_row_ = r;
  cur_col_ = c;
}

void Renderer::go(std::string& out, int r, int c, const Style* pen) {
  // Not while the terminal waits to wrap (or may): whether a restore ends
  // that wait differs from terminal to terminal.
  if (!slot_known_ || cur_row_ < 0 || cur_col_ < 0 || (cur_row_ == r && cur_col_ == c)) {
    move_to(out, r, c);
    if (pen) set_pen(out, *pen);
    return;
  }
  std::string here;
  move_to(here, r, c);
  if (pen) set_pen(here, *pen);
  const Style here_pen = pen_;
  const bool here_known = pen_known_;
  const int shown = cursor_shown_;
  cur_row_ = slot_row_;
  cur_col_ = slot_col_;
  pen_ = slot_pen_;
  pen_known_ = true;
  std::string saved = "\x1b" "8";
  // Where the restore may have changed the cursor's visibility, it is set again.
  if (shown != slot_cursor_shown_ && shown >= 0) saved += shown ? "\x1b[?25h" : "\x1b[?25l";
  move_to(saved, r, c);
  if (pen) set_pen(saved, *pen);
  if (saved.size() < here.size()) {
    out += saved;
    if (shown != slot_cursor_shown_ && shown < 0) cursor_shown_ = -1;
    return;
  }
  out += here;
  cur_row_ = r;
  cur_col_ = c;
  pen_ = here_pen;
  pen_known_ = here_known;
}

bool Renderer::clear_first() const {
  // Blanks are counted by background; the one with most changed cells may
  // be cleared to at once if that costs fewer repaints than it saves.
  std::array<int, kDefault + 1> gain{}, same{};
  int unknown = 0, total = rows_ * cols_, kept = 0;
  for (size_t i = 0; i < want_.size(); i++) {
    const Cell& w = want_[i];
    const Cell& h = shadow_[i];
    if (!h.known) unknown++;
    bool loose = w.style.flags & kLoose;
    if (w == h) {
      kept++;
      if (loose) same[w.style.bg]++;
    } else if (loose) {
      gain[w.style.bg]++;
    }
  }
  for (int bg = 0; bg <= kDefault; bg++) {
    if (!erase_keeps_colour_ && bg != kDefault) continue;
    int lost = kept - same[size_t(bg)];  // unchanged cells the clearing would wipe
    if (gain[size_t(bg)] > 0 && (unknown * 2 >= total || (gain[size_t(bg)] * 2 >= total && lost * 8 <= gain[size_t(bg)])))
      return true;
  }
  return false;
}

void Renderer::paint_row(std::string& out, int r, int from, int to) {
  const Cell* want = &want_[size_t(r) * size_t(cols_)];
  int c = from;
  while (c < to) {
    Cell& have = shadow(r, c);
    const Cell& w = want[c];
    if (have == w) {
      c++;
      continue;
    }
    bool loose = w.style.flags & kLoose;
    if (loose && (erase_keeps_colour_ || w.style.bg == kDefault)) {
      int e = c;
      while (e < cols_ && (want[e].style.flags & kLoose) && want[e].style.bg == w.style.bg) e++;
      int len = e - c;
      if (len >= kMinErase) {
        // What writing the changed blanks of the run would cost, moves included.
        int write_cost = 0, gap = 0;
        for (int k = c; k < e; k++) {
          if (shadow(r, k) == want[k]) {
            gap++;
            continue;
          }
          write_cost += 1 + std::min(gap, 4);
          gap = 0;
        }
        // ECH leaves the cursor where it is: the cells it erased are stepped over after.
        int erase_cost = e == cols_ ? 3 : 2 * (3 + digits(len));
        if (erase_cost < write_cost) {
          move_to(out, r, c);
          set_pen(out, w.style);
          if (e == cols_) out += "\x1b[K";
          else csi_count(out, len, 'X');
          for (int k = c; k < e; k++) shadow(r, k) = want[k];
          c = e;
          continue;
        }
      }
    }
    Style pen = w.style;
    bool pen_fits = pen_known_ && pen_.bg == w.style.bg && !(pen_.flags & (kUnderline | kReverse));
    if (loose && !pen_fits) {
      // A blank takes the pen of the text that follows it on its background,
      // if the pen must change anyway.
      int k = c + 1;
      while (k < cols_ && (want[k].style.flags & kLoose) && want[k].style.bg == w.style.bg) k++;
      if (k < cols_ && want[k].style.bg == w.style.bg && !(want[k].style.flags & (kUnderline | kReverse)) &&
          !(shadow(r, k) == want[k]))
        pen = want[k].style;
    }
    go(out, r, c, &pen);
    // The top row's last cell changes most often: the cursor is saved there.
    if (r == 0 && c == cols_ - 1 &&
        !(slot_known_ && slot_row_ == r && slot_col_ == c && slot_pen_ == pen_ && slot_cursor_shown_ == cursor_shown_)) {
      out += "\x1b" "7";
      slot_known_ = true;
      slot_row_ = r;
      slot_col_ = c;
      slot_pen_ = pen_;
      slot_cursor_shown_ = cursor_shown_;
    }
    out += loose ? " " : cp437::glyph(w.ch);
    have = w;
    // After the last column the terminal waits to wrap: the row is known, the column is not.
    cur_col_ = c + 1 < cols_ ? c + 1 : -1;
    c++;
  }
}

std::string Renderer::frame(const pc::Machine& m) {
  compose(m);
  return paint();
}

void Renderer::compose(const pc::Machine& m) {
  follow_cursor(m);
  int crow = m.cursor_row - top_, ccol = m.cursor_col - left_;
  bool show_cursor = cursor_visible(m.cursor_shape) && m.cursor_row < m.rows && m.cursor_col < pc::kCols &&
                     crow >= 0 && crow < rows_ && ccol >= 0 && ccol < cols_;
  int notice_row = -1;
  if (!notice_.empty()) notice_row = (show_cursor && crow == rows_ - 1 && rows_ > 1) ? 0 : rows_ - 1;
  cursor_to_row_ = crow;
  cursor_to_col_ = ccol;
  cursor_to_show_ = show_cursor;

  // Only the cells whose video memory changed are looked at again, unless
  // what decides every cell's looks (the view, the rows the adapter shows,
  // the mode, the notice) changed too.
  const bool mono = m.mode == pc::kMonoTextMode;
  View view{top_, left_, m.rows, mono, notice_row, notice_};
  bool all = !(composed_ && view == composed_view_);
  want_.resize(shadow_.size());
  // Spans stay until paint() has brought those cells up to date.
  if (spans_.size() != size_t(rows_)) spans_.assign(size_t(rows_), Span{0, cols_});
  for (int r = 0; r < rows_; r++) compose_row(m, mono ? m.mono_mem : m.colour_mem, r, notice_row, all);
  composed_view_ = std::move(view);
  composed_ = true;
}

void Renderer::compose_row(const pc::Machine& m, const uint8_t* mem, int r, int notice_row, bool all) {
  Cell* want = &want_[size_t(r) * size_t(cols_)];
  Span& span = spans_[size_t(r)];
  const int er = r + top_, shown = std::max(0, std::min(cols_, pc::kCols - left_));
  const bool in_mem = r != notice_row && er < m.rows && shown > 0;
  const size_t at = in_mem ? size_t(er * pc::kCols + left_) * 2 : 0;
  uint8_t* seen = seen_mem_.data() + at;
  if (all) {
    for (int c = 0; c < cols_; c++) want[c] = wanted(m, r, c, notice_row);
    span = Span{0, cols_};
  } else {
    // Anything else on the row depends on the view alone.
    if (!in_mem || std::memcmp(mem + at, seen, size_t(shown) * 2) == 0) return;
    for (int c = 0; c < shown; c++) {
      if (mem[at + 2 * size_t(c)] == seen[2 * c] && mem[at + 2 * size_t(c) + 1] == seen[2 * c + 1]) continue;
      want[c] = wanted(m, r, c, notice_row);
      span.from = std::min(span.from, c);
      span.to = std::max(span.to, c + 1);
    }
  }
  if (in_mem) std::memcpy(seen, mem + at, size_t(shown) * 2);
}

const std::string& Renderer::paint() {
  // Kept from frame to frame: its room is already there.
  std::string& out = out_;
  out.clear();
  // Clearing pays only when half the screen or more changed (or is unknown).
  int changed_rows = int(std::count_if(spans_.begin(), spans_.end(), [](const Span& s) { return s.from < s.to; }));
  bool all = paint_all_ || changed_rows * 2 >= rows_;
  if (all && clear_first()) {
    // The most common changed blank decides the colour to clear to.
    std::array<int, kDefault + 1> count{};
    for (size_t i = 0; i < want_.size(); i++)
      if ((want_[i].style.flags & kLoose) && !(want_[i] == shadow_[i]) &&
          (erase_keeps_colour_ || want_[i].style.bg == kDefault))
        count[want_[i].style.bg]++;
    uint8_t bg = uint8_t(std::max_element(count.begin(), count.end()) - count.begin());
    Cell blank;
    blank.known = true;
    blank.style = Style{kAny, bg, kLoose};
    set_pen(out, blank.style);
    out += "\x1b[2J";
    for (Cell& c : shadow_) c = blank;
    paint_all_ = true;
  }
  // Elsewhere the terminal shows what the last frame made it show.
  for (int r = 0; r < rows_; r++) {
    Span& span = spans_[size_t(r)];
    if (paint_all_) paint_row(out, r, 0, cols_);
    else if (span.from < span.to) paint_row(out, r, span.from, span.to);
    span = Span{cols_, 0};
  }
  paint_all_ = false;

  if (cursor_to_show_) {
    go(out, cursor_to_row_, cursor_to_col_, nullptr);
    if (cursor_shown_ != 1) out += "\x1b[?25h";
    cursor_shown_ = 1;
  } else {
    if (cursor_shown_ != 0) out += "\x1b[?25l";
    cursor_shown_ = 0;
  }
  return out;
}

}  // namespace term
