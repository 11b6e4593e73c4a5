/*
 * Emulates a text-mode PC on one global Machine, which holds both video pages, the cursor, the
 * speaker and a simulated clock. Callers start with power_on, then work through BIOS-like calls or
 * directly on the memory that video_memory returns. Time here advances by fixed amounts as the
 * program reads the status port, reads the tick count or makes a busy pass. Key input, finished
 * tones and busy time go to the Backend, which must be set before those calls need it.
 */
#include "platform/pc.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pc {
namespace {
// The emulated machine and whoever shows it: platform state, not program state.
Machine g_machine;
Backend* g_backend = nullptr;

uint8_t* active_page() { return g_machine.mode == kMonoTextMode ? g_machine.mono_mem : g_machine.colour_mem; }

// Each cell is a character byte followed by an attribute byte: here a space in light grey on
// black.
void clear_page(uint8_t* mem) {
  for (int i = 0; i < kVideoBytes; i += 2) {
    mem[i] = 0x20;
    mem[i + 1] = 0x07;
  }
}
}  // namespace

Machine& machine() { return g_machine; }

void set_backend(Backend* b) { g_backend = b; }
Backend& backend() {
  if (!g_backend) throw std::logic_error("no platform backend");
  return *g_backend;
}

void power_on(Adapter adapter, int rows) {
  // Replaces all machine state, including clock and speaker; the backend lives outside Machine and
  // stays set.
  g_machine = Machine{};
  g_machine.adapter = adapter;
  clear_page(g_machine.colour_mem);
  clear_page(g_machine.mono_mem);
  if (adapter == Adapter::Mono) {
    g_machine.mode = kMonoTextMode;
    g_machine.equipment = 0x30;  // initial video mode: 80x25 monochrome
    g_machine.cursor_shape = kMonoCursor;
  } else {
    g_machine.mode = kColourTextMode;
    g_machine.equipment = 0x20;  // initial video mode: 80x25 colour
    g_machine.cursor_shape = kColourCursor;
  }
  int max_rows = adapter == Adapter::VGA ? 50 : adapter == Adapter::EGA ? 43 : 25;
  // Only 25 rows or the adapter's maximum is accepted, so an EGA asked for 50 rows gets 25.
  g_machine.rows = (rows == max_rows || rows == 25) ? rows : 25;
}

int bios_get_mode() { return g_machine.mode; }

void bios_set_mode(int mode) {
  if (mode != kColourTextMode && mode != kMonoTextMode) return;
  // The mode must change before the clear below, because active_page picks the page by mode. The
  // other page keeps its contents.
  g_machine.mode = mode;
  g_machine.rows = 25;
  clear_page(active_page());
  g_machine.cursor_row = g_machine.cursor_col = 0;
  g_machine.cursor_shape = mode == kMonoTextMode ? kMonoCursor : kColourCursor;
}

void bios_set_cursor_shape(uint16_t cx) { g_machine.cursor_shape = cx; }

void bios_set_cursor_pos(int row, int col) {
  // The limit is kMaxRows rather than the current row count, so the cursor may sit below the
  // visible rows.
  g_machine.cursor_row = std::clamp(row, 0, kMaxRows - 1);
  g_machine.cursor_col = std::clamp(col, 0, kCols - 1);
}

uint16_t bios_read_char_attr() {
  const uint8_t* p = active_page() + (g_machine.cursor_row * kCols + g_machine.cursor_col) * 2;
  return uint16_t(p[0] | (p[1] << 8));
}

void bios_scroll(int function, int lines, uint8_t attr, int top, int left, int bottom, int right) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, g_machine.rows - 1);
  right = std::min(right, kCols - 1);
  if (top > bottom || left > right) return;
  uint8_t* mem = active_page();
  int height = bottom - top + 1;
  // Zero lines, or more than the window holds, blanks the whole window: the copy loops then do
  // nothing.
  if (lines <= 0 || lines > height) lines = height;
  auto cell = [&](int r, int c) { return mem + (r * kCols + c) * 2; };
  int width_bytes = (right - left + 1) * 2;
  if (function == 0x06) {
    // Runs top down so that each source row is read before it is overwritten. Scrolling rows 0 to
    // 24 by one moves rows 1 to 24 up and blanks row 24.
    for (int r = top; r + lines <= bottom; r++) std::memmove(cell(r, left), cell(r + lines, left), width_bytes);
    for (int r = bottom - lines + 1; r <= bottom; r++)
      for (int c = left; c <= right; c++) { cell(r, c)[0] = 0x20; cell(r, c)[1] = attr; }
  } else if (function == 0x07) {
    // Runs bottom up for the same reason, as the rows now move down.
    for (int r = bottom; r - lines >= top; r--) std::memmove(cell(r, left), cell(r - lines, left), width_bytes);
    for (int r = top; r < top + lines; r++)
      for (int c = left; c <= right; c++) { cell(r, c)[0] = 0x20; cell(r, c)[1] = attr; }
  }
}

int bios_char_gen_info() {
  if (g_machine.adapter == Adapter::CGA || g_machine.adapter == Adapter::Mono) return 0;
  return g_machine.rows - 1;
}

void bios_load_8x8_font() {
  if (g_machine.mode != 3) return;
  if (g_machine.adapter == Adapter::EGA) g_machine.rows = 43;
  else if (g_machine.adapter == Adapter::VGA) g_machine.rows = 50;
}

uint8_t* video_memory(uint16_t segment) {
  return segment == kMonoSeg ? g_machine.mono_mem : g_machine.colour_mem;
}

// The low byte selects the register and the high byte is its value. With shape 0x0607, the word
// 0x200A gives 0x2007; other registers are ignored.
void out_crtc(uint16_t word) {
  // Register 0x0A is the cursor start line; the emulated cursor keeps its
  // shape through it.
  if ((word & 0xFF) == 0x0A) g_machine.cursor_shape = uint16_t((g_machine.cursor_shape & 0x00FF) | (word & 0xFF00));
}

uint8_t in_status(uint16_t) {
  // The retrace bit flips at every read, so a wait for either edge ends.
  g_machine.status_bits ^= 1;
  g_machine.clock_us += 1;
  return g_machine.status_bits;
}

uint8_t& equipment_byte() { return g_machine.equipment; }

uint32_t tick_count() {
  g_machine.clock_us += 5;  // reading the clock takes a moment too
  // This is 18.2 ticks per second, rounded down: 1,000,000 microseconds give 18.
  return uint32_t(g_machine.clock_us * 182 / 10000000);
}

void speaker_on(int freq) {
  // Ends any tone still sounding first, so that it is reported with its own frequency and length.
  speaker_off();
  g_machine.speaker_freq = freq;
  g_machine.speaker_since = g_machine.clock_us;
}

void speaker_off() {
  if (g_machine.speaker_freq) {
    int f = g_machine.speaker_freq;
    // Cleared before the backend call, so the speaker is already off if that call throws.
    g_machine.speaker_freq = 0;
    backend().tone(f, g_machine.clock_us - g_machine.speaker_since);
  }
}

void busy_pass() {
  constexpr uint64_t kPassUs = 45;
  g_machine.clock_us += kPassUs;
  backend().elapse(kPassUs);
}

void set_popup(int top, int left, int bottom, int right) {
  g_machine.popup_top = top;
  g_machine.popup_left = left;
  g_machine.popup_bottom = bottom;
  g_machine.popup_right = right;
}

uint16_t bios_wait_key() { return backend().wait_key(); }

}  // namespace pc

namespace pc {
uint16_t key_for_char(uint8_t ch) {
  // Scan codes of the US layout, indexed by character 0x20..0x7E.
  static const uint8_t kScan[95] = {
      0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // space ! " # $ % & ' ( ) * + , - . /
      0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,                                      // 0-9
      0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                                                        // : ; < = > ? @
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19,  // A-P
      0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                                      // Q-Z
      0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                                              // [ \ ] ^ _ `
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19,  // a-p
      0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                                      // q-z
      0x1A, 0x2B, 0x1B, 0x29,                                                                          // { | } ~
  };
  // The scan code goes in the high byte and the character in the low one: 'A' gives 0x1E41 and 'a'
  // 0x1E61. Characters outside the table return with scan code 0.
  if (ch >= 0x20 && ch <= 0x7E) return uint16_t((kScan[ch - 0x20] << 8) | ch);
  return ch;
}
}  // namespace pc
