// The terminal backend: shows the emulated PC's text screen on a Linux
// terminal and turns the terminal's key sequences into BIOS KeyCodes.
// Written without terminfo: the output uses only VT100/ECMA-48 controls that
// every terminal in use understands (cursor moves, CR, LF, BS, SGR, EL, ECH,
// ED, ?25 and ?1049), so it does not depend on TERM.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace term {

// ---- Keys ----

enum class KeyStatus {
  Key,       // `key` holds the KeyCode
  NeedMore,  // the bytes are the start of a longer sequence
  NotKey,    // the bytes form no key the PC keyboard has: drop `length` bytes
  NoGlyph,   // a character code page 437 cannot hold: drop `length` bytes and ring the bell
};

struct Decoded {
  KeyStatus status;
  size_t length;  // bytes used (0 with NeedMore)
  uint16_t key;
};

// SS3 P..S are F1..F4 on xterm-like terminals but NumLock, grey /, grey * and
// grey - on the Linux console, whose F1..F4 come as CSI [A..[D instead.
enum class Keypad { Xterm, LinuxConsole };

// How long a lone Esc waits for the rest of a sequence.
constexpr int kEscWaitMs = 50;
// How long the keys must pause before the title is brought up to date:
// telling whether it changed costs more than a frame, and a title can wait.
constexpr int kTitlePauseMs = 30;

// Decodes the first key in `in`. With `timed_out` no more bytes are coming
// soon, so a prefix is resolved (a lone ESC is the Esc key) instead of
// waiting. Keys that the PC keyboard BIOS (function 00h) does not return,
// such as F11 or Alt-Up, are NotKey, as is any unknown sequence, whole.
Decoded decode_key(std::string_view in, bool timed_out = false, Keypad keypad = Keypad::Xterm);

// ---- Mouse ----

enum class MouseAction : uint8_t { Press, Release, Drag, WheelUp, WheelDown };
constexpr unsigned kMouseShift = 1, kMouseAlt = 2, kMouseCtrl = 4;

// One report, in terminal rows and columns from 0. `button` is 1-3 for a
// press or a drag, and for an SGR release; 0 where the report names none
// (an X10 release, the wheel).
struct MouseReport {
  MouseAction action = MouseAction::Press;
  int button = 0;
  unsigned mods = 0;
  int row = 0, col = 0;
  bool operator==(const MouseReport&) const = default;
};

struct MouseDecoded {
  KeyStatus status;  // Key: `report` holds the report
  size_t length;     // bytes used (0 with NeedMore)
  MouseReport report;
};

// Whether `in` starts as a mouse report would (CSI < or CSI M).
bool starts_mouse_report(std::string_view in);
// Decodes the mouse report at the start of `in`: SGR (CSI < b ; x ; y M or
// m) or X10 (CSI M b x y, each byte a value plus 32). A report of something
// the program has no use for (sideways wheel, buttons 4 and up) and a
// malformed one are NotKey, whole; with `timed_out` a cut report is too.
MouseDecoded decode_mouse(std::string_view in, bool timed_out = false);

// ---- Screen ----

// Turns the emulated screen into the bytes that bring a terminal up to date,
// keeping a shadow of what the terminal shows so that only changes are sent,
// and those in the fewest bytes: cells that look the same count as the same
// (a blank's foreground is not seen), colours change by the shortest SGR from
// the pen in use, the cursor moves the cheapest way, and runs of blanks are
// erased. A terminal smaller than the emulated screen shows the part that
// holds the cursor and, as far as it fits, the open pop-up.
class Renderer {
 public:
  explicit Renderer(int rows = 25, int cols = 80);

  // The terminal's size changed: the next frame repaints everything.
  void resize(int rows, int cols);
  // The terminal's contents are unknown: the next frame repaints everything.
  void invalidate();
  // A one-line message laid over the last terminal row (the first one when
  // the cursor is on the last); empty for none. It never enters video memory.
  void set_notice(const std::string& text);
  // Whether erasing fills with the pen's background colour (most terminals);
  // without it blanks in colour are written out.
  void set_erase_keeps_colour(bool on) { erase_keeps_colour_ = on; }
  // Whether CR and LF reach the terminal untranslated (output processing is
  // off), so that they can move the cursor.
  void set_raw_output(bool on) { raw_output_ = on; }

  // The bytes that bring the terminal to `m`'s screen: compose() works out
  // what every cell should show, paint() the bytes for the cells that differ.
  std::string frame(const pc::Machine& m);
  void compose(const pc::Machine& m);
  const std::string& paint();  // valid until the next paint()

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int view_top() const { return top_; }
  int view_left() const { return left_; }

 private:
  // What a terminal cell shows. Colours are ANSI-ordered indexes or kDefault;
  // a blank whose foreground cannot be seen has fg kAny and the kLoose flag.
  struct Style {
    uint8_t fg = 0, bg = 0;
    uint8_t flags = 0;
    bool operator==(const Style&) const = default;
  };
  struct Cell {
    uint8_t ch = ' ';
    Style style;
    bool known = false;
    bool operator==(const Cell&) const = default;
  };

  void follow_cursor(const pc::Machine& m);
  void compose_row(const pc::Machine& m, const uint8_t* mem, int r, int notice_row, bool all);
  Cell wanted(const pc::Machine& m, int r, int c, int notice_row) const;
  Cell& shadow(int r, int c) { return shadow_[size_t(r) * size_t(cols_) + size_t(c)]; }
  bool can_overwrite(const Cell& have) const;
  void set_pen(std::string& out, const Style& to);
  void move_to(std::string& out, int r, int c);
  // To (r, c) with `pen` (the pen as it is when null), the cheaper way:
  // from where the terminal is, or from the saved cursor (DECRC).
  void go(std::string& out, int r, int c, const Style* pen);
  // Cells from..to-1 of row r; the others show what they should already.
  void paint_row(std::string& out, int r, int from, int to);
  bool clear_first() const;

  int rows_, cols_;
  int top_ = 0, left_ = 0;  // emulated cell at the terminal's top left
  int cursor_top_ = 0, cursor_left_ = 0;  // the same as the cursor alone would have it
  std::vector<Cell> shadow_;
  std::vector<Cell> want_;  // the frame being made
  std::string out_;         // its bytes
  std::string notice_;
  bool erase_keeps_colour_ = true;
  bool raw_output_ = true;
  Style pen_;
  bool pen_known_ = false;
  // Terminal cursor: row -1 when unknown; col -1 with a known row after the
  // last column was written (the terminal waits to wrap).
  int cur_row_ = -1, cur_col_ = -1;
  // The terminal's saved cursor (DECSC keeps the position and the pen): the
  // top row's last cell, where the status line's column changes at every
  // typed character, is two bytes away once it is saved there.
  bool slot_known_ = false;
  int slot_row_ = 0, slot_col_ = 0;
  Style slot_pen_;
  int slot_cursor_shown_ = -1;  // some terminals (libvterm) restore the cursor's visibility too
  int cursor_shown_ = -1;  // 0 hidden, 1 shown, -1 unknown
  // From compose() to paint(): where the cursor goes, and whether it shows.
  int cursor_to_row_ = 0, cursor_to_col_ = 0;
  bool cursor_to_show_ = false;
  // What the last composition saw, so that the next looks again only at the
  // cells whose video memory changed: with the same view, rows, mode and
  // notice, a cell of the same memory looks the same.
  struct View {
    int top, left, rows;
    bool mono;
    int notice_row;
    std::string notice;
    bool operator==(const View&) const = default;
  };
  View composed_view_{};
  bool composed_ = false;
  std::vector<uint8_t> seen_mem_ = std::vector<uint8_t>(pc::kVideoBytes);
  struct Span {
    int from, to;  // the changed cells of a row: from..to-1, none when from >= to
  };
  std::vector<Span> spans_;  // per terminal row, since the last paint()
  bool paint_all_ = true;              // the shadow is not known to match want_ everywhere
};

// True when the emulated cursor is visible: not hidden by bit 5 of its start
// line, and the start line not below the end line.
bool cursor_visible(uint16_t shape);

// ---- Adapter ----

// Whether the terminal shows at least 8 colours, judged from the environment
// alone: NO_COLOR set, no TERM, TERM=dumb, the DEC vtNNN terminals and the
// "-mono"/"-m" terminfo variants are taken as monochrome.
bool terminal_has_colour(const char* term, const char* no_color);
// The adapter a terminal of `rows` rows can show: VGA at 50 rows or more, EGA
// at 43, CGA below; a monochrome adapter when there is no colour.
pc::Adapter choose_adapter(int rows, bool colour);
// Both of the above for the terminal on `fd` and this process's environment.
pc::Adapter adapter_for_terminal(int fd);
// Whether the terminal erases with the background colour set: all do but GNU
// screen (TERM screen* outside tmux), which erases to its default colours.
bool terminal_erases_in_colour(const char* term, const char* tmux);

// ---- Backend ----

// When one key went through the backend (CLOCK_MONOTONIC, ns), for the stage
// benchmark: the input woke the backend, the key was read and decoded and
// handed to the program, the program came back for the next key, the frame
// was composed, its bytes made, and written.
struct KeyTimes {
  int64_t woke = 0, decoded = 0, stepped = 0, composed = 0, rendered = 0, written = 0;
  size_t bytes = 0;
};

// Told of every frame written after a key; the times are taken only while
// one is attached.
class KeyProbe {
 public:
  virtual ~KeyProbe() = default;
  virtual void frame_written(const KeyTimes& times) = 0;
};

class TerminalBackend final : public pc::Backend {
 public:
  TerminalBackend(int in_fd, int out_fd);
  ~TerminalBackend() override;

  // Raw mode, the alternate screen, the keyboard modes, and the handlers that
  // put the terminal back however the program ends.
  void start();
  // Puts the terminal back as start() found it.
  void stop();

  // The next key, mouse report (in screen rows and columns) or other input.
  Input wait_input() override;
  // The next key, passing over what is not one.
  uint16_t wait_key();
  void elapse(uint64_t us) override;
  void tone(int freq, uint64_t us) override;
  void lines_refused() override;
  // Runs `program` (looked up in PATH) with `args` as its arguments.
  int run_interactive(const std::string& program, const std::vector<std::string>& args) override;
  int run_full_screen(const proc::Command& command) override;
  int run_gathering(const proc::Command& command, std::string& output) override;
  int full_screen_rows() const override;
  [[noreturn]] void exit_program(int status) override;

  // What a signal that ends the program (or the terminal going away) does
  // before it ends: keep what would be lost. Returns a line for standard
  // error, written once the terminal is restored ("" for none). Called in
  // the program's normal course after an EndedBySignal has unwound it, or,
  // for a fault or a program that does not reach its key wait in time,
  // from the signal handler as best it can.
  using LastWords = std::string (*)();
  void set_last_words(LastWords f);
  // How long (microseconds) the program may take to reach its key wait after
  // such a signal, or its last words to end, before it is ended from the
  // handler: two seconds unless set.
  static void set_grace_us(long us);
  // The terminal title while the program runs, asked for whenever it waits
  // for keys with none pending; the terminal's own title comes back at the end.
  using TitleSource = std::string (*)();
  void set_title_source(TitleSource f) { title_source_ = f; }
  // Ends the program for `signal` after EndedBySignal: the terminal put
  // back, the last words said, then the signal's own default action.
  [[noreturn]] void end_by_signal(int signal);

  // Whether the terminal is asked for mouse reports (before start()).
  void set_mouse(bool on) { mouse_ = on; }
  bool mouse() const { return mouse_; }

  const Renderer& renderer() const { return renderer_; }
  void set_key_probe(KeyProbe* probe) { probe_ = probe; }
  // Machine time, in microseconds, screens have been held on the terminal so
  // far: each hold ends that long after its screen was shown, however busy the
  // host is.
  uint64_t held_us() const { return held_us_; }

 private:
  void enter_terminal();
  void leave_terminal();
  void update_screen();
  void show_screen();
  int poll_timeout_ms() const;
  void read_input();
  void handle_signals();
  void query_size();
  void update_notice();
  Input input_arrived(Input in);
  std::optional<Input> decode_input(bool timed_out);
  std::optional<Input> mouse_input(const MouseReport& r) const;
  void note_tone_start(uint64_t start_us);
  void show_after_hold(const std::string& frame);
  void write_out(std::string_view bytes);
  void update_title();

  int in_fd_, out_fd_;
  TitleSource title_source_ = nullptr;
  bool mouse_ = true;
  std::string title_shown_;  // empty: the terminal's own title is shown
  Keypad keypad_ = Keypad::Xterm;
  Renderer renderer_;
  std::string input_;           // bytes read but not yet decoded
  timespec input_at_{};         // when the last of them arrived
  bool started_ = false;

  // The notice about a terminal too small for the emulated screen.
  int noticed_rows_ = -1, noticed_cols_ = -1, noticed_need_ = -1;
  timespec notice_until_{};
  // Why the last command beeped, when the terminal is the reason.
  std::string hint_;
  timespec hint_until_{};

  // Silent busy time is paid back in real time only when it is seen: the
  // terminal shows a screen that is then replaced. Before the first frame
  // nothing is shown, and a tone never holds the program up.
  bool shown_once_ = false;
  uint64_t busy_us_ = 0;   // gathered since the screen was last looked at
  uint64_t owed_us_ = 0;   // how long the screen shown now has been held
  timespec hold_from_{};   // when that hold began
  uint64_t held_us_ = 0;   // all holds so far

  // Bell: one ring per run of tones.
  bool any_tone_ = false;
  uint64_t last_tone_end_ = 0;
  bool tone_pending_start_ = false;  // the current tone's start was seen
  uint64_t current_tone_start_ = 0;
  bool key_since_tone_ = false;

  KeyProbe* probe_ = nullptr;
  KeyTimes times_;
  bool timing_frame_ = false;  // the next frame is the answer to the key timed
};

}  // namespace term
