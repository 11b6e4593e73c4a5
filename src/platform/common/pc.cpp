#include "platform/pc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <stdexcept>

#include "platform/keys.h"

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

Input bios_wait_input() { return backend().wait_input(); }

}  // namespace pc

namespace pc {
namespace {
constexpr int kFirstChar = 0x20, kLastChar = 0x7E;

// The scan code of a named key.
constexpr uint8_t named_scan(std::string_view name) {
  for (const key::NamedKey& k : key::kNamedKeys)
    if (k.name == name) return uint8_t(k.code >> 8);
  return 0;
}

// Scan codes of the US layout for the characters 0x20..0x7E. What the table
// of named keys already knows comes from it: the letters from their Alt
// codes, the space, and the keys of the characters that have a Ctrl name.
// The rest of the main block is listed here, each key with its two characters.
constexpr std::array<uint8_t, kLastChar - kFirstChar + 1> us_scan_codes() {
  std::array<uint8_t, kLastChar - kFirstChar + 1> t{};
  auto set = [&t](char ch, uint8_t scan) { t[size_t(uint8_t(ch) - kFirstChar)] = scan; };
  for (const key::NamedKey& k : key::kNamedKeys) {
    if (k.name.size() == 5 && k.name.substr(0, 4) == "Alt-" && k.name[4] >= 'A' && k.name[4] <= 'Z') {
      set(k.name[4], uint8_t(k.code >> 8));
      set(char(k.name[4] - 'A' + 'a'), uint8_t(k.code >> 8));
    }
  }
  set(' ', named_scan("Space"));
  struct Named {
    char plain, shifted;
    std::string_view ctrl;
  };
  for (const Named& n : {Named{'2', '@', "Ctrl-2"}, Named{'6', '^', "Ctrl-6"}, Named{'-', '_', "Ctrl--"},
                         Named{'[', '{', "Ctrl-["}, Named{'\\', '|', "Ctrl-\\"}, Named{']', '}', "Ctrl-]"}}) {
    set(n.plain, named_scan(n.ctrl));
    set(n.shifted, named_scan(n.ctrl));
  }
  struct Listed {
    char plain, shifted;
    uint8_t scan;
  };
  for (const Listed& l : {Listed{'1', '!', 0x02}, Listed{'3', '#', 0x04}, Listed{'4', '$', 0x05}, Listed{'5', '%', 0x06},
                          Listed{'7', '&', 0x08}, Listed{'8', '*', 0x09}, Listed{'9', '(', 0x0A}, Listed{'0', ')', 0x0B},
                          Listed{'=', '+', 0x0D}, Listed{';', ':', 0x27}, Listed{'\'', '"', 0x28}, Listed{'`', '~', 0x29},
                          Listed{',', '<', 0x33}, Listed{'.', '>', 0x34}, Listed{'/', '?', 0x35}}) {
    set(l.plain, l.scan);
    set(l.shifted, l.scan);
  }
  return t;
}
constexpr auto kScan = us_scan_codes();

constexpr bool every_char_has_a_key() {
  for (uint8_t scan : kScan)
    if (scan == 0) return false;
  return true;
}
static_assert(every_char_has_a_key(), "a printable character without its key");

// A Ctrl letter's code is its key's scan code with the control character.
constexpr bool ctrl_letters_agree() {
  for (const key::NamedKey& k : key::kNamedKeys) {
    if (k.name.size() != 6 || k.name.substr(0, 5) != "Ctrl-" || k.name[5] < 'A' || k.name[5] > 'Z') continue;
    if (k.code != ((kScan[size_t(k.name[5] - kFirstChar)] << 8) | (k.name[5] - 'A' + 1))) return false;
  }
  return true;
}
static_assert(ctrl_letters_agree(), "a Ctrl letter on another key than its Alt letter");
}  // namespace

uint16_t key_for_char(uint8_t ch) {
  if (ch >= kFirstChar && ch <= kLastChar) return uint16_t((kScan[ch - kFirstChar] << 8) | ch);
  return ch;
}
}  // namespace pc
