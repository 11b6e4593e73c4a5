// A terminal in memory (libvterm) for checking what the terminal backend
// sends: feed it the bytes, then read back every cell.
#pragma once
#include <vterm.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/pc.h"

class VtScreen {
 public:
  VtScreen(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      auto* self = static_cast<VtScreen*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean;
      if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen = val->boolean;
      return 1;
    };
    callbacks_.bell = [](void* user) {
      static_cast<VtScreen*>(user)->bells++;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~VtScreen() { vterm_free(vt_); }
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void feed(const std::string& bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }
  void resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
  }
  VTermScreenCell cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return c;
  }
  uint32_t glyph(int row, int col) const {
    uint32_t ch = cell(row, col).chars[0];
    return ch ? ch : ' ';
  }
  VTermPos cursor() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }
  int rows() const { return rows_; }
  int cols() const { return cols_; }

  bool cursor_visible = true;
  bool alt_screen = false;
  int bells = 0;

 private:
  int rows_, cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

// How the terminal and the emulated adapter show a cell, and the cells where
// they differ.
namespace vt {

// PC colour order (blue 1, green 2, cyan 3, red 4, magenta 5, brown 6) to
// ANSI colour numbers.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Look {
  uint32_t glyph;
  int fg, bg;  // ANSI colour index, -1 for the terminal's default
  bool bold = false, underline = false, blink = false, reverse = false;
  bool operator==(const Look&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Look& l) {
  return os << "U+" << std::hex << l.glyph << std::dec << " fg " << l.fg << " bg " << l.bg << (l.bold ? " bold" : "")
            << (l.underline ? " underline" : "") << (l.blink ? " blink" : "") << (l.reverse ? " reverse" : "");
}

inline int colour_index(const VTermColor& c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;
}

inline Look look_at(const VtScreen& vt, int r, int c) {
  VTermScreenCell cell = vt.cell(r, c);
  return {vt.glyph(r, c), colour_index(cell.fg, true), colour_index(cell.bg, false), bool(cell.attrs.bold),
          cell.attrs.underline != 0, bool(cell.attrs.blink), bool(cell.attrs.reverse)};
}

inline Look colour_look(uint8_t ch, uint8_t attr) {
  Look l{cp437::code_point(ch), kAnsi[attr & 7] + ((attr & 8) ? 8 : 0), kAnsi[(attr >> 4) & 7]};
  l.blink = attr & 0x80;
  return l;
}

inline const Look kBlank{' ', -1, -1};

// How a cell looks: a blank (or text in its own background colour) shows only
// its background unless underline or reverse make the foreground show.
inline Look seen(Look l) {
  bool blank = l.glyph == ' ' || l.glyph == 0xA0 || l.glyph == 0 || (l.fg == l.bg && l.fg >= 0);
  if (blank && !l.underline && !l.reverse) return Look{' ', -9, l.bg};
  if (l.glyph == 0xA0 || l.glyph == 0) l.glyph = ' ';
  return l;
}

// What the emulated adapter shows at (er, ec), blank past the screen.
inline Look shown_by(const pc::Machine& m, int er, int ec) {
  if (er >= m.rows || ec >= pc::kCols) return kBlank;
  bool mono = m.mode == 7;
  const uint8_t* p = (mono ? m.mono_mem : m.colour_mem) + (er * pc::kCols + ec) * 2;
  if (!mono) return colour_look(p[0], p[1]);
  Look l{cp437::code_point(p[0]), -1, -1};
  uint8_t kind = p[1] & 0x77;
  if (kind == 0x00) return kBlank;
  l.blink = p[1] & 0x80;
  if (kind == 0x70) {
    l.reverse = true;
  } else {
    l.underline = kind == 0x01;
    l.bold = p[1] & 0x08;
  }
  return l;
}

// Every terminal cell against the screen seen through the view (cells past
// the emulated screen blank), the notice row left out. Returns the mismatches.
inline int mismatches(const VtScreen& vt, const pc::Machine& m, int top, int left, int skip_row = -1,
                      std::vector<std::string>* report = nullptr) {
  int count = 0;
  for (int r = 0; r < vt.rows(); r++) {
    if (r == skip_row) continue;
    for (int c = 0; c < vt.cols(); c++) {
      Look want = seen(shown_by(m, r + top, c + left));
      Look got = seen(look_at(vt, r, c));
      if (got != want && ++count <= 5 && report) {
        std::ostringstream o;
        o << "terminal " << r << "," << c << ": " << got << ", want " << want;
        report->push_back(o.str());
      }
    }
  }
  return count;
}
}  // namespace vt

