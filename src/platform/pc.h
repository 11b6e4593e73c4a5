// The emulated IBM PC: what the BIOS, the video memory, the ports, the timer
// and the speaker provide. This is the only place (with the backends) that
// knows the program is not running on a PC. Owns the Machine (video memory,
// BIOS cursor and mode, equipment byte, clock, speaker) and the backend in use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/process.h"

namespace pc {

enum class Adapter { VGA, EGA, CGA, Mono };

constexpr int kMaxRows = 50;
constexpr int kCols = 80;
constexpr int kVideoBytes = kMaxRows * kCols * 2;  // one text page of 80x50 Cells
constexpr uint16_t kColourSeg = 0xB800;
constexpr uint16_t kMonoSeg = 0xB000;

// Hardware state of the emulated machine. The backends read it to show the
// screen; the program reaches it only through the functions below.
// Cursor shapes (CH start line, bit 5 = hidden; CL end line): the BIOS's
// underline for each adapter, and one that shows no cursor.
constexpr uint16_t kColourCursor = 0x0607, kMonoCursor = 0x0B0C, kNoCursor = 0x200F;
// BIOS video modes: 80x25 colour text, 80x25 monochrome text.
constexpr int kColourTextMode = 3, kMonoTextMode = 7;

struct Machine {
  Adapter adapter = Adapter::VGA;
  uint8_t colour_mem[kVideoBytes] = {};  // B800:0000
  uint8_t mono_mem[kVideoBytes] = {};    // B000:0000
  int mode = kColourTextMode;            // BIOS video mode
  int rows = 25;                         // rows the CRT shows now
  int cursor_row = 0, cursor_col = 0;    // BIOS cursor, page 0
  uint16_t cursor_shape = kColourCursor;
  uint8_t equipment = 0x20;              // BIOS data area 0040:0010
  uint8_t status_bits = 0;               // CRT status register (retrace bit 0)
  uint64_t clock_us = 0;                 // machine time: busy passes and reads advance it
  int speaker_freq = 0;                  // 0 = speaker gate off
  uint64_t speaker_since = 0;
  // Not hardware: the program's newest open pop-up (none while top > bottom),
  // which a terminal too small for the screen keeps in view.
  int popup_top = 0, popup_left = 0, popup_bottom = -1, popup_right = -1;
};

Machine& machine();

// What shows the screen and supplies the keys.
class Backend {
 public:
  virtual ~Backend() = default;
  // Blocks until the user does something: a key (its BIOS KeyCode, scan code
  // high, character low), or a mouse report, a resize or a paste. The screen
  // is brought up to date first.
  virtual Input wait_input() = 0;
  // Machine time has run on by `us` microseconds of busy waiting.
  virtual void elapse(uint64_t us) = 0;
  // The speaker sounded `freq` Hz for `us` microseconds.
  virtual void tone(int freq, uint64_t us) = 0;
  // The program refuses to switch to 43/50 lines (it beeps next); a backend
  // that knows why the adapter lacks them may say so.
  virtual void lines_refused() {}
  // Hands the terminal to an interactive program and waits for it.
  // Returns its exit status, or -1 when it could not be started.
  virtual int run_interactive(const std::string& program, const std::vector<std::string>& args) = 0;
  // Hands the terminal to a program (full screen, its own modes) and takes
  // it back once the program ends; its exit status, or -1 when it could not
  // be started.
  virtual int run_full_screen(const proc::Command& command) = 0;
  // Runs a program that needs no terminal, its output gathered, while the
  // screen stays as it is (brought up to date first).
  virtual int run_gathering(const proc::Command& command, std::string& output) = 0;
  // The rows a program run full screen gets: the terminal's height.
  virtual int full_screen_rows() const = 0;
  // Ends the program with the given status.
  [[noreturn]] virtual void exit_program(int status) = 0;
};

// Thrown from a key wait when a signal is to end the program: the program
// unwinds to its top, where the backend ends it (TerminalBackend::end_by_signal).
struct EndedBySignal {
  int signal;
};

void set_backend(Backend* b);
Backend& backend();

// Resets the machine to power-on state for the given adapter and row count
// (rows other than 25 only make sense on an EGA (43) or a VGA (50)).
void power_on(Adapter adapter, int rows = 25);

// ---- BIOS video service (interrupt 10h) ----
int bios_get_mode();                       // service 0Fh
void bios_set_mode(int mode);              // service 00h: clears the page, 25 rows
void bios_set_cursor_shape(uint16_t cx);   // service 01h
void bios_set_cursor_pos(int row, int col);  // service 02h, page 0
uint16_t bios_read_char_attr();            // service 08h, page 0: attribute high, character low
// Services 06h (up) and 07h (down): scroll a window by `lines`; 0 lines clears it.
void bios_scroll(int function, int lines, uint8_t attr, int top, int left, int bottom, int right);
int bios_char_gen_info();                  // AX=1130h: returns DL (rows - 1), 0 when no EGA BIOS
void bios_load_8x8_font();                 // AX=1112h, BL=0
uint8_t* video_memory(uint16_t segment);   // the text page at segment:0000

// ---- Ports and the BIOS data area ----
void out_crtc(uint16_t word);              // word write to port 0x3D4
uint8_t in_status(uint16_t port);          // 0x3DA / 0x3BA
uint8_t& equipment_byte();                 // 0040:0010
uint32_t tick_count();                     // 0040:006C, 18.2 Hz

// ---- Timer channel 2 and the speaker gate ----
void speaker_on(int freq);
void speaker_off();
void busy_pass();                          // one pass of 200 decrements

// ---- Where the user looks ----
// The rectangle of the newest open pop-up; top > bottom when none is open.
void set_popup(int top, int left, int bottom, int right);

// ---- BIOS keyboard service (interrupt 16h) ----
// Function 00h, which on this machine also brings what the mouse and the
// terminal did.
Input bios_wait_input();
// The KeyCode a US keyboard gives for a printable character (scan code of its
// key, character low); characters above 0x7E come with scan code 0, as typed
// on the numeric keypad with Alt.
uint16_t key_for_char(uint8_t ch);

}  // namespace pc
