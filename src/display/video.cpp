// Direct video access, the cursor, the BIOS helpers, the adapter switches,
// the speaker and the calibrated delay.
#include <algorithm>

#include "display/display.h"
#include "display/state.h"
#include "display/guards.h"
#include "platform/pc.h"

DisplayState TheDisplay;
// A read-only name for the same object: changes made through TheDisplay show here at once.
const DisplayState& Display = TheDisplay;

namespace {

// Byte offset of a screen position in the text page, or -1 outside the page.
int cell_offset(int row, int col) {
  if (row < 0 || row >= TheDisplay.video.rows || col < 0 || col >= TheDisplay.video.cols) return -1;
  // Each cell takes two bytes, the character and then its attribute. With 80 columns, row 2,
  // column 5 gives (160 + 5) * 2 = 330, so its attribute is at 331.
  return (row * TheDisplay.video.cols + col) * 2;
}

uint8_t* vmem() { return pc::video_memory(TheDisplay.video.segment); }

// CRTC register 0Ah (cursor start) set to line 6: the underline of the 8x8 font.
constexpr uint16_t kEgaCursorStart = 0x060A;

// With snow suppression on, every access waits for the start of a retrace.
void snow_wait() {
  if (!TheDisplay.video.snow) return;
  // Waits out a retrace already under way, so that the second loop catches the start of a new one
  // and not the tail of the old.
  while (pc::in_status(TheDisplay.video.status_port) & 1) {}
  while (!(pc::in_status(TheDisplay.video.status_port) & 1)) {}
}
}  // namespace

Cell read_cell() {
  int off = cell_offset(TheDisplay.video.cursor_row, TheDisplay.video.cursor_col);
  if (off < 0) return 0;
  snow_wait();
  return Cell(vmem()[off] | (vmem()[off + 1] << 8));
}

Cell video_cell(int index) {
  // The index counts cells from the start of video memory and is checked against the size of that
  // memory, not against the rows and columns shown. The test uses the attribute byte, the higher
  // of the two.
  if (index < 0 || 2 * index + 1 >= pc::kVideoBytes) return 0;
  snow_wait();
  return Cell(vmem()[2 * index] | (vmem()[2 * index + 1] << 8));
}

void write_cell(Cell c) {
  int off = cell_offset(TheDisplay.video.cursor_row, TheDisplay.video.cursor_col);
  if (off < 0) return;
  snow_wait();
  vmem()[off] = uint8_t(c & 0xFF);
  vmem()[off + 1] = uint8_t(c >> 8);
}

uint8_t read_attr() {
  int off = cell_offset(TheDisplay.video.cursor_row, TheDisplay.video.cursor_col);
  if (off < 0) return 0;
  snow_wait();
  return vmem()[off + 1];
}

void write_attr(uint8_t attr) {
  int off = cell_offset(TheDisplay.video.cursor_row, TheDisplay.video.cursor_col);
  if (off < 0) return;
  snow_wait();
  vmem()[off + 1] = attr;
}

void write_string(const char* s, uint8_t attr) {
  if (!s) return;
  // Worked out without cell_offset(), which would refuse a column past the right edge; here such a
  // column simply lands in the next row. The loop checks each cell against the page instead.
  int off = (TheDisplay.video.cursor_row * TheDisplay.video.cols + TheDisplay.video.cursor_col) * 2;
  const int page_bytes = TheDisplay.video.rows * TheDisplay.video.cols * 2;
  for (; *s; s++) {
    // Counts dropped characters too, so the column afterwards reflects the whole length of the
    // string.
    TheDisplay.video.cursor_col++;
    // The text runs on into the next row; past the end of the page it is dropped.
    if (off >= 0 && off + 1 < page_bytes) {
      snow_wait();
      vmem()[off] = uint8_t(*s);
      snow_wait();
      vmem()[off + 1] = attr;
    }
    off += 2;
  }
  // The wrap is done once, after the whole string: the cursor goes down one row at most, and on
  // the window's last row it stays at the right edge. Only the variables change; the BIOS cursor
  // is not moved.
  if (TheDisplay.video.cursor_col > TheDisplay.video.win_right) {
    if (TheDisplay.video.cursor_row < TheDisplay.video.win_bottom) {
      TheDisplay.video.cursor_row++;
      TheDisplay.video.cursor_col = TheDisplay.video.win_left;
    } else {
      TheDisplay.video.cursor_col = TheDisplay.video.win_right;
    }
  }
}

void print_string(const char* s) { write_string(s, TheDisplay.video.text_colour); }

void write_string_at(int row, int col, const char* s, uint8_t attr) {
  set_cursor_vars(row, col);
  write_string(s, attr);
}

void modify_attrs(const Rect& rect, uint8_t value) {
  SavedCursor cursor;
  for (int r = rect.top; r <= rect.bottom; r++) {
    for (int c = rect.left; c <= rect.right; c++) {
      set_cursor_vars(r, c);
      uint8_t a = read_attr();
      // Exclusive-or makes the change its own inverse: a second call with the same rectangle and
      // value brings the old attributes back.
      write_attr(uint8_t(a ^ value));
    }
  }
}

int move_cursor(int row, int col) {
  // A position off the screen returns 0 and leaves both the BIOS cursor and the variables as they
  // were. Otherwise the two are moved together.
  if (row < 0 || row >= TheDisplay.video.rows || col < 0 || col >= TheDisplay.video.cols) return 0;
  pc::bios_set_cursor_pos(row, col);
  TheDisplay.video.cursor_row = int16_t(row);
  TheDisplay.video.cursor_col = int16_t(col);
  return 1;
}

int move_in_window(int row, int col) {
  if (row < TheDisplay.video.win_top || row > TheDisplay.video.win_bottom || col < TheDisplay.video.win_left || col > TheDisplay.video.win_right) return 0;
  return move_cursor(row, col);
}

void cursor_into_window() {
  // std::clamp needs its lower bound to be no greater than the upper one, so an inside-out window
  // is left alone.
  if (TheDisplay.video.win_top > TheDisplay.video.win_bottom || TheDisplay.video.win_left > TheDisplay.video.win_right) return;
  const int r = std::clamp<int>(TheDisplay.video.cursor_row, TheDisplay.video.win_top, TheDisplay.video.win_bottom);
  const int c = std::clamp<int>(TheDisplay.video.cursor_col, TheDisplay.video.win_left, TheDisplay.video.win_right);
  if (r != TheDisplay.video.cursor_row || c != TheDisplay.video.cursor_col) move_cursor(r, c);
}

// Sets the variables alone, with no range check and no BIOS call. The cell loops use it to aim
// read_cell() and write_cell() without dragging the visible cursor along; the cell functions do
// the range check.
void set_cursor_vars(int row, int col) {
  TheDisplay.video.cursor_row = int16_t(row);
  TheDisplay.video.cursor_col = int16_t(col);
}

// The stack holds 10 positions; deeper pushes are counted but not stored, so
// that every pop still matches its push.
void push_cursor() {
  int d = TheDisplay.video.cursor_depth;
  // The depth counts stored numbers, two for each position. The tenth push finds 18 and fills
  // entries 18 and 19; the eleventh finds 20 and only raises the depth to 22.
  if (d < 20) {
    TheDisplay.video.cursor_stack[d] = TheDisplay.video.cursor_row;
    TheDisplay.video.cursor_stack[d + 1] = TheDisplay.video.cursor_col;
  }
  TheDisplay.video.cursor_depth = int16_t(d + 2);
}

int pop_cursor() {
  if (TheDisplay.video.cursor_depth <= 0) return 0;
  TheDisplay.video.cursor_depth = int16_t(TheDisplay.video.cursor_depth - 2);
  int d = TheDisplay.video.cursor_depth;
  // A position that was too deep to be stored leaves the cursor where it is, yet still counts as
  // popped: a depth of 22 falls to 20, nothing moves, and the result is 1.
  if (d < 20) move_cursor(TheDisplay.video.cursor_stack[d], TheDisplay.video.cursor_stack[d + 1]);
  return 1;
}

void drop_cursor() {
  // Forgets the latest position without moving the cursor, for a push that is not to be undone.
  if (TheDisplay.video.cursor_depth >= 2) TheDisplay.video.cursor_depth = int16_t(TheDisplay.video.cursor_depth - 2);
}

void set_window(const Rect& r, uint8_t attr) {
  TheDisplay.video.win_top = r.top;
  TheDisplay.video.win_left = r.left;
  // A bottom beyond the screen is pulled up to the last row: 49 on a 25-row screen becomes 24. The
  // other three sides are taken as given.
  TheDisplay.video.win_bottom = int16_t(r.bottom > TheDisplay.video.rows - 1 ? TheDisplay.video.rows - 1 : r.bottom);
  TheDisplay.video.win_right = r.right;
  TheDisplay.video.text_colour = attr;
  move_cursor(r.top, r.left);
}

void cursor_normal() {
  pc::bios_set_cursor_shape(TheDisplay.video.segment == pc::kMonoSeg ? pc::kMonoCursor : pc::kColourCursor);
  // With other than 25 rows the 8x8 font is in use, so the cursor start is set again for its
  // shorter characters after the BIOS call above.
  if (TheDisplay.video.ega && TheDisplay.video.rows != 25) pc::out_crtc(kEgaCursorStart);
}

void cursor_hidden() { pc::bios_set_cursor_shape(pc::kNoCursor); }

void bios_scroll(int function, int lines, uint8_t attr, const Rect& r) {
  if (r.empty()) return;
  pc::bios_scroll(function, lines, attr, r.top, r.left, r.bottom, r.right);
}

Rect screen_rect() { return Rect{0, 0, TheDisplay.video.rows - 1, TheDisplay.video.cols - 1}; }

// Scrolling by zero lines is the BIOS way of blanking the whole rectangle.
void clear_screen(uint8_t attr) { bios_scroll(kScrollUp, 0, attr, screen_rect()); }

int bios_video_mode() { return pc::bios_get_mode(); }
void bios_set_video_mode(int mode) { pc::bios_set_mode(mode); }
uint16_t bios_read_char_attr() { return pc::bios_read_char_attr(); }

// The mask clears bit 7, so the background keeps three bits. Foreground 7 on background 1 gives
// 0x17.
uint8_t make_attr(int fg, int bg) { return uint8_t(((bg << 4) + fg) & 0x7F); }

void init_video() {
  TheDisplay.video.mono_at_start = bios_video_mode() == pc::kMonoTextMode;
  // The size has to be set before set_window(), which limits the bottom by the rows and moves the
  // cursor through a range check. detect_rows() may then raise the row count, and clear_screen()
  // comes last to cover the rows and segment finally chosen.
  TheDisplay.video.rows = 25;
  TheDisplay.video.cols = 80;
  set_window(Rect{0, 0, 24, 79}, make_attr(7, 1));
  TheDisplay.video.ega = int16_t(detect_rows());
  TheDisplay.video.segment = TheDisplay.video.mono_at_start ? pc::kMonoSeg : pc::kColourSeg;
  TheDisplay.video.status_port = TheDisplay.video.mono_at_start ? 0x3BA : 0x3DA;
  TheDisplay.video.snow = 0;
  TheDisplay.video.page = 0;
  clear_screen(0x00);
}

int detect_rows() {
  int dl = pc::bios_char_gen_info();
  if (dl == 0) return 0;
  // The BIOS gives the number of the last row, so 24 means 25 rows and 49 means 50. Zero means no
  // answer: the row count stays and the result is 0, which init_video() keeps as the ega flag.
  int rows = dl + 1;
  if (rows > pc::kMaxRows) rows = pc::kMaxRows;
  TheDisplay.video.rows = int16_t(rows);
  return 1;
}

void toggle_ega_lines() {
  if (!TheDisplay.video.ega || TheDisplay.video.segment == pc::kMonoSeg) {
    pc::backend().lines_refused();
    beep();
    return;
  }
  cursor_hidden();
  set_screen_rows(TheDisplay.video.rows == 25 ? 50 : 25);
  fit_background_rows();
  // screen_rect() is evaluated after the row change, so the repaint covers the new size.
  repaint_rect(screen_rect());
  leave_layer();
  cursor_normal();
}

bool set_screen_rows(int rows) {
  if (rows == TheDisplay.video.rows) return true;
  if (rows != 25) {
    if (!TheDisplay.video.ega || TheDisplay.video.segment == pc::kMonoSeg) return false;
    pc::bios_load_8x8_font();
    pc::out_crtc(kEgaCursorStart);
    detect_rows();
    // detect_rows() has stored what the BIOS now reports, so success means the screen really has
    // the rows asked for. On false the stored count is still the reported one.
    return TheDisplay.video.rows == rows;
  }
  TheDisplay.video.rows = 25;
  bios_set_video_mode(pc::kColourTextMode);
  // A cursor on a row the screen no longer has comes up to its last row.
  if (TheDisplay.video.cursor_row > TheDisplay.video.rows - 1) move_cursor(TheDisplay.video.rows - 1, TheDisplay.video.cursor_col);
  return true;
}

std::vector<Cell> screen_cells() {
  std::vector<Cell> cells(size_t(TheDisplay.video.rows) * size_t(TheDisplay.video.cols));
  for (size_t i = 0; i < cells.size(); i++) cells[i] = video_cell(int(i));
  return cells;
}

void show_screen(const std::vector<Cell>& cells) {
  SavedCursor cursor;
  // The cells may come from a screen of another size. Of 4000 cells saved at 50 rows of 80, a
  // 25-row screen takes the first 2000.
  const size_t n = std::min(cells.size(), size_t(TheDisplay.video.rows) * size_t(TheDisplay.video.cols));
  for (size_t i = 0; i < n; i++) {
    set_cursor_vars(int(i) / TheDisplay.video.cols, int(i) % TheDisplay.video.cols);
    write_cell(cells[i]);
  }
}

std::vector<Cell> rect_cells(const Rect& r) {
  std::vector<Cell> cells;
  SavedCursor cursor;
  for (int row = r.top; row <= r.bottom; row++)
    for (int col = r.left; col <= r.right; col++) {
      set_cursor_vars(row, col);
      // A cell outside the page is read as 0 but still takes its place, so the order stays row by
      // row, as show_rect_cells() expects for the same rectangle.
      cells.push_back(read_cell());
    }
  return cells;
}

void show_rect_cells(const Rect& r, const std::vector<Cell>& cells) {
  SavedCursor cursor;
  size_t i = 0;
  for (int row = r.top; row <= r.bottom; row++)
    for (int col = r.left; col <= r.right && i < cells.size(); col++) {
      set_cursor_vars(row, col);
      write_cell(cells[i++]);
    }
}

void switch_monitor() {
  // The newly set mode has 25 rows; switching with more rows shown would leave
  // the program writing rows the other monitor does not have.
  if (TheDisplay.video.rows != 25) {
    beep();
    return;
  }
  PopUp screen(screen_rect(), kStyleBlank);
  if (!screen.open()) return;
  cursor_hidden();
  // Bit 4 of the BIOS equipment byte tells a monochrome display from a colour one. It has to
  // change before the mode is set, since the BIOS goes by it when setting a mode.
  pc::equipment_byte() ^= 0x10;
  if (TheDisplay.video.segment == pc::kColourSeg) {
    TheDisplay.video.segment = pc::kMonoSeg;
    bios_set_video_mode(pc::kMonoTextMode);
  } else {
    TheDisplay.video.segment = pc::kColourSeg;
    bios_set_video_mode(pc::kColourTextMode);
  }
  cursor_normal();
  screen.close();
}

void calibrate_delay() {
  uint32_t start = pc::tick_count();
  while (pc::tick_count() == start) pc::busy_pass();
  uint32_t target = pc::tick_count() + 4;
  uint32_t count = 0;
  while (pc::tick_count() < target) {
    count++;
    pc::busy_pass();
  }
  TheDisplay.video.delay_calibration = uint16_t(count * 455u / 10000u);
}

void delay(int units) {
  uint16_t passes = uint16_t(uint32_t(units) * TheDisplay.video.delay_calibration);
  for (uint16_t i = 0; i < passes; i++) pc::busy_pass();
}

void sound(int frequency, int units) {
  if (frequency <= 1) {
    // Frequency 1 is a silent pause (and 0 cannot divide the timer clock).
    pc::speaker_off();
    delay(units);
    return;
  }
  pc::speaker_on(frequency);
  delay(units);
  pc::speaker_off();
}

constexpr int kBeepHz = 1760;
// The siren sweeps up from kSirenFromHz in steps of kSirenStepHz, one delay unit each.
constexpr int kSirenFromHz = 25, kSirenToHz = 1000, kSirenStepHz = 5;

void beep() { sound(kBeepHz, 1); }

void siren() {
  for (int f = kSirenFromHz; f < kSirenToHz; f += kSirenStepHz) sound(f, 1);
}
