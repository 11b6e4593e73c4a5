// Line drawing with the arrow keys and the joining of box-drawing characters
// into corners, tees and crosses.
#include <cstring>

#include "display/keys.h"
#include "draw/draw.h"
#include "ui/ui.h"

DrawState Draw;

namespace {

constexpr uint8_t H1 = 0xC4;  // ─
constexpr uint8_t H2 = 0xCD;  // ═

// Line characters with a stroke leaving through the named edge.
constexpr char kSingleDown[] = "\xB3\xDA\xC2\xBF\xC3\xC5\xB4\xD8\xD5\xD1\xB8\xC6\xB5";
constexpr char kSingleUp[] = "\xB3\xC0\xC1\xD9\xC3\xC5\xB4\xD8\xD4\xCF\xBE\xC6\xB5";
constexpr char kDoubleDown[] = "\xBA\xC9\xCB\xBB\xCC\xCE\xB9\xD7\xD6\xD2\xB7\xC7\xB6";
constexpr char kDoubleUp[] = "\xBA\xC8\xCA\xBC\xCC\xCE\xB9\xD7\xD3\xD0\xBD\xC7\xB6";
static_assert(sizeof kSingleDown == 14 && sizeof kSingleUp == 14 && sizeof kDoubleDown == 14 &&
              sizeof kDoubleUp == 14);

bool in_set(const char* set, uint8_t ch) { return ch != 0 && std::memchr(set, ch, 13) != nullptr; }

// Character of the screen at a position; a blank outside the screen.
uint8_t screen_char_at(int r, int c) {
  if (r < 0 || r >= Display.video.rows || c < 0 || c >= Display.video.cols) return 0x20;
  set_cursor_vars(r, c);
  return uint8_t(read_cell() & 0xFF);
}

// The shapes a vertical line takes with its horizontal surroundings. The
// rows are tested in order; the first that applies wins.
struct JoinRow {
  int test;  // see matches()
  uint8_t with_v, without_v;
};
enum { kBothH2, kBothH1, kLeftH1, kLeftH2, kRightH2, kRightH1, kOtherwise };

bool matches(int test, uint8_t l, uint8_t r, uint8_t c) {
  switch (test) {
    case kBothH2: return (l == H2 && r == H2) || c == H2;
    case kBothH1: return (l == H1 && r == H1) || c == H1;
    case kLeftH1: return l == H1;
    case kLeftH2: return l == H2;
    case kRightH2: return r == H2;
    case kRightH1: return r == H1;
    default: return true;
  }
}

constexpr uint8_t kUnchanged = 0;

// Group A: a single line from above; with_v when one goes on below.
constexpr JoinRow kGroupA[] = {
    {kBothH2, 0xD8, 0xCF}, {kBothH1, 0xC5, 0xC1}, {kLeftH1, 0xB4, 0xD9},  {kLeftH2, 0xB5, 0xBE},
    {kRightH2, 0xC6, 0xD4}, {kRightH1, 0xC3, 0xC0}, {kOtherwise, 0xB3, kUnchanged},
};
// Group B: a single line from below only.
constexpr JoinRow kGroupB[] = {
    {kBothH2, 0xD1, 0xD1}, {kBothH1, 0xC2, 0xC2}, {kLeftH1, 0xBF, 0xBF},  {kLeftH2, 0xB8, 0xB8},
    {kRightH2, 0xD5, 0xD5}, {kRightH1, 0xDA, 0xDA}, {kOtherwise, kUnchanged, kUnchanged},
};
// Group C: a double line from above; with_v when one goes on below.
constexpr JoinRow kGroupC[] = {
    {kBothH1, 0xD7, 0xD0}, {kBothH2, 0xCE, 0xCA}, {kLeftH2, 0xB9, 0xBC},  {kLeftH1, 0xB6, 0xBD},
    {kRightH1, 0xC7, 0xD3}, {kRightH2, 0xCC, 0xC8}, {kOtherwise, 0xBA, kUnchanged},
};
// Group D: a double line from below only.
constexpr JoinRow kGroupD[] = {
    {kBothH1, 0xD2, 0xD2}, {kBothH2, 0xCB, 0xCB}, {kLeftH2, 0xBB, 0xBB},  {kLeftH1, 0xB7, 0xB7},
    {kRightH1, 0xD6, 0xD6}, {kRightH2, 0xC9, 0xC9}, {kOtherwise, kUnchanged, kUnchanged},
};

uint8_t pick(const JoinRow (&group)[7], bool v, uint8_t l, uint8_t r, uint8_t c) {
  for (const JoinRow& row : group) {
    if (!matches(row.test, l, r, c)) continue;
    uint8_t out = v ? row.with_v : row.without_v;
    return out == kUnchanged ? c : out;
  }
  return c;
}
}  // namespace

uint8_t join_char(uint8_t up, uint8_t left, uint8_t right, uint8_t down, uint8_t centre) {
  if (in_set(kSingleDown, up)) return pick(kGroupA, in_set(kSingleUp, down), left, right, centre);
  if (in_set(kSingleUp, down)) return pick(kGroupB, true, left, right, centre);
  if (in_set(kDoubleDown, up)) return pick(kGroupC, in_set(kDoubleUp, down), left, right, centre);
  if (in_set(kDoubleUp, down)) return pick(kGroupD, true, left, right, centre);
  return centre;
}

void join_at_cursor(const Pen& pen) {
  const int r = Display.video.cursor_row, c = Display.video.cursor_col;
  if (r < 0 || r >= Display.video.rows || c < 0 || c >= Display.video.cols) return;
  uint8_t up = screen_char_at(r - 1, c), left = screen_char_at(r, c - 1);
  uint8_t right = screen_char_at(r, c + 1), down = screen_char_at(r + 1, c);
  set_cursor_vars(r, c);
  Cell centre = read_cell();
  uint8_t ch = join_char(up, left, right, down, uint8_t(centre & 0xFF));
  put_cell(ch, uint8_t(centre >> 8), pen);
}

int draw_step(uint16_t k) {
  if (Display.modes.paint_colour == 0 && Display.modes.draw_char == 0) {
    Draw.prev_draw_key = 0;
    return 0;
  }
  const bool across = k == key::Left || k == key::Right;
  uint8_t ch = Display.modes.draw_char;
  if (Display.modes.draw_single) ch = across ? 0xC4 : 0xB3;
  else if (Display.modes.draw_double) ch = across ? 0xCD : 0xBA;
  const Pen pen = design_pen();
  put_cell(ch, 0, pen);
  if (Display.modes.autojoin && (Display.modes.draw_single || Display.modes.draw_double)) {
    join_at_cursor(pen);
    if (Draw.prev_draw_key == k) {
      // The line goes on: the Cell behind now has its neighbour ahead.
      const int r = Display.video.cursor_row, c = Display.video.cursor_col;
      int br = r, bc = c;
      if (k == key::Right) bc = c - 1;
      else if (k == key::Left) bc = c + 1;
      else if (k == key::Up) br = r + 1;
      else if (k == key::Down) br = r - 1;
      set_cursor_vars(br, bc);
      join_at_cursor(pen);
      set_cursor_vars(r, c);
    }
  }
  Draw.prev_draw_key = k;
  return 1;
}

void join_lines_at_cursor() {
  Pen pen = design_pen();
  pen.flat = pen.screen_only = true;
  join_at_cursor(pen);
  if (top_layer_at_cursor() == Display.lay.current_layer)
    absorb_rect(Rect{Display.video.cursor_row, Display.video.cursor_col, Display.video.cursor_row, Display.video.cursor_col});
}

void join_all() {
  SavedCursor cursor;
  Pen pen = design_pen();
  pen.paint = 0;
  pen.flat = pen.screen_only = true;
  for (int r = 0; r < Display.video.rows; r++) {
    for (int c = 0; c < Display.video.cols; c++) {
      set_cursor_vars(r, c);
      join_at_cursor(pen);
    }
  }
}
