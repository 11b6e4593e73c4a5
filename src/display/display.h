// Display and layers: video access, the cursor, the speaker; the layer table
// and the composition of the screen; the save heap and pop-up frames.
#pragma once
#include <cstdint>

using Cell = uint16_t;  // character low, attribute high

// A rectangle of screen positions, every edge inclusive.
struct Rect {
  int16_t top = 0, left = 0, bottom = -1, right = -1;
  constexpr Rect() = default;
  constexpr Rect(int t, int l, int b, int r)
      : top(int16_t(t)), left(int16_t(l)), bottom(int16_t(b)), right(int16_t(r)) {}
  constexpr bool empty() const { return bottom < top || right < left; }
  constexpr int height() const { return bottom - top + 1; }
  constexpr int width() const { return right - left + 1; }
  constexpr int area() const { return empty() ? 0 : height() * width(); }
  constexpr bool holds(int row, int col) const { return top <= row && row <= bottom && left <= col && col <= right; }
  constexpr bool holds(const Rect& r) const {
    return r.top >= top && r.bottom <= bottom && r.left >= left && r.right <= right;
  }
  // The rectangle `d` positions in from every edge.
  constexpr Rect inset(int d) const { return Rect(top + d, left + d, bottom - d, right - d); }
  constexpr bool operator==(const Rect&) const = default;
};

// ---------------------------------------------------------------- video ----
struct VideoState {
  int16_t rows = 25;
  int16_t cols = 80;
  int16_t mono_at_start = 0;
  int16_t ega = 0;
  uint16_t segment = 0xB800;       // video memory address (segment, offset 0)
  uint16_t status_port = 0x3DA;
  uint8_t page = 0;
  uint16_t delay_calibration = 0;
  int16_t snow = 0;                // snow suppression
  int16_t cursor_row = 0, cursor_col = 0;
  int16_t win_top = 0, win_left = 0, win_bottom = 24, win_right = 79;  // editing window
  uint8_t text_colour = 0, frame_colour = 0;
  int16_t cursor_stack[20] = {};   // 10 positions, row then column
  int16_t cursor_depth = 0;        // words in use
};

Cell read_cell();
// The Cell at `index` of the text page (row by row from its first Cell), also
// past the rows the screen shows now; 0 beyond the page.
Cell video_cell(int index);
void write_cell(Cell c);
uint8_t read_attr();
void write_attr(uint8_t attr);
void write_string(const char* s, uint8_t attr);
void print_string(const char* s);
void print_at(int row, int col, const char* s);
void write_string_at(int row, int col, const char* s, uint8_t attr);
void modify_attrs(const Rect& r, uint8_t value, int operation);

int move_cursor(int row, int col);
int move_in_window(int row, int col);
// Moves a cursor that lies outside the editing window (on the frame of the box
// being edited) to the nearest position inside it, as entering the box does.
void cursor_into_window();
void set_cursor_vars(int row, int col);
void push_cursor();
int pop_cursor();
// Forgets the newest saved position without moving the cursor.
void drop_cursor();
void set_window(const Rect& r, uint8_t attr);
void cursor_normal();
void cursor_hidden();

// The BIOS scroll functions: up, or down, by `lines` (0 clears the window).
constexpr int kScrollUp = 0x06, kScrollDown = 0x07;
void bios_scroll(int function, int lines, uint8_t attr, const Rect& r);
void clear_screen(uint8_t attr);
// The whole screen at its present size.
Rect screen_rect();
int bios_video_mode();
void bios_set_video_mode(int mode);
uint16_t bios_read_char_attr();
uint8_t make_attr(int fg, int bg);

void init_video();
int detect_rows();
void toggle_ega_lines();
void switch_monitor();

void calibrate_delay();
void delay(int units);
void sound(int frequency, int units);
void beep();
void siren();

// ---------------------------------------------------------------- layers ----
constexpr int kMaxLayers = 80;
constexpr int kNoField = -1;

// The border styles, indexes of kBorderStyles and a Layer's `style`. A Blank
// Layer has no border: its whole rectangle is inside.
constexpr uint8_t kStyleSingle = 0, kStyleDouble = 1, kStyleCombo1 = 2, kStyleCombo2 = 3, kStyleBlank = 4;

struct Layer {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  uint8_t style = kStyleBlank;
  uint8_t inside_colour = 0, frame_colour = 0;
  int16_t saved_row = 0, saved_col = 0;
  int32_t cells = 0;       // offset of the Layer's buffer in the save heap
  int16_t field = kNoField;  // index into the FieldDef table, or kNoField for a box
  constexpr Rect rect() const { return {top, left, bottom, right}; }
  constexpr void set_rect(const Rect& r) {
    top = r.top;
    left = r.left;
    bottom = r.bottom;
    right = r.right;
  }
};

struct LayerState {
  Layer layers[kMaxLayers];
  int16_t layer_count = 1;
  int16_t current_layer = 0;
  int16_t screen_only = 0;
  int16_t chars_only = 0;   // absorb characters only, skip box borders
  int16_t skip_fields = 0;  // hit test ignores fields
  int16_t block_mark = 0;   // block-mark mode: hit test sees boxes even in flat mode
  int16_t context[63] = {};
  int16_t context_depth = 0;
};

// Which Layers a walk of the table looks at.
struct LayerLimits {
  int limit = 1;             // Layers 0 .. limit - 1
  bool skip_fields = false;  // the hit test passes over fields
};
// The whole table, with the skip-fields flag as it stands.
LayerLimits whole_table();
// The Layers below `limit` (a box's index + 1 leaves out what stands above it).
LayerLimits layers_below(int limit);
// The topmost Layer within the limits that holds the position; 0 for the
// background (always in flat mode, unless block marking).
int top_layer_at(int row, int col, LayerLimits lim);
int top_layer_at_cursor();

// The table's own changes. A record is appended as the top Layer (its index,
// or -1 with the table full); the top Layer is dropped (its record stays in
// the slot above the table); the table is emptied to the background alone.
int append_layer(const Layer& rec);
void drop_top_layer();
void clear_layers();

// The spare slots above the table that a command works in: the working slot
// (a copy being placed, a new box, the help screen's Layer) just above the top
// Layer, the saved slot (the record a drag can go back to) above that.
enum class Spare { Working = 0, Saved = 1 };
int spare_index(Spare s);
Layer& spare_slot(Spare s);
int owns_cursor();
Cell layer_cell_at_cursor(int index);
// Cell of Layer `index` at a screen position; 0 when outside it or its buffer.
Cell* layer_cell(int index, int row, int col);

void put_cell(uint8_t ch, uint8_t attr, LayerLimits lim = whole_table());
void put_char(uint8_t ch);
void put_char_at(int row, int col, uint8_t ch);
void hline(int row, int col, uint8_t ch, int count);
void vline(int row, int col, uint8_t ch, int count);
void colour_run(uint8_t attr, int count);
void fill_rect_char(const Rect& r, uint8_t ch, LayerLimits lim = whole_table());
void colour_rect(const Rect& r, uint8_t attr, LayerLimits lim = whole_table());

void repaint_rect(const Rect& r, LayerLimits lim = whole_table());
void absorb_rect(const Rect& r, LayerLimits lim = whole_table());
void repaint_layer_rect(const Layer& rec, LayerLimits lim = whole_table());
void absorb_layer_rect(const Layer& rec, LayerLimits lim = whole_table());
void show_layer(const Layer& layer);

void enter_layer(int index);
void select_layer_under_cursor(int quiet);
void leave_layer();
void push_layer_context();
void pop_layer_context();
// The parked Layers belonged to a design that has been replaced: they resume as the background.
void forget_parked_layers();
// Forgets the newest parked layer without resuming it.
void drop_layer_context();
void fit_background_rows();

// ------------------------------------------------------------------ heap ----
constexpr int kHeapCells = 18000;
constexpr int kHeapLimit = 14560;
constexpr int kStyleBlockPlain = 'd';  // save_rect style for a Layer buffer

// A framed save on the heap as save_rect made it: where it ends (its header
// is the four words below: top, left, bottom, right) and the rectangle it covers.
constexpr int kFrameHeaderWords = 4;
struct SavedFrame {
  int32_t end = 0;
  Rect rect;
};
// Every framed save takes its header at least, so the heap never holds more.
constexpr int kMaxFrames = kHeapCells / kFrameHeaderWords;

struct HeapState {
  Cell cells[kHeapCells] = {};
  int32_t top = 0;
  int32_t mark_before = 0, mark_after = 0;
  // The framed saves still open, oldest first.
  SavedFrame frames[kMaxFrames];
  int16_t frame_count = 0;
  // The newest save when it was framed (end 0 when it was not): its copy may
  // be taken back from above the heap top after it has been restored.
  SavedFrame last_frame;
};

extern const uint8_t kBorderStyles[5][10];

// Where the Layer buffers end in the save heap: framed saves lie above this.
int layer_buffers_end();

// Saves the screen under `r` on the heap: a framed save (any border style,
// drawn around `r`) for a pop-up, or kStyleBlockPlain for a Layer buffer.
// 0 when the heap has no room (its message has been shown). Pop-ups are
// paired through the PopUp guard.
int save_rect(const Rect& r, int style);
// Puts the screen of the newest framed save back and takes it off the heap.
void pop_restore();
// Takes the newest framed save off the heap without drawing anything.
void discard_popup();
void restore_last();
void draw_frame(const Rect& r, int style);
// Shows `text` on row 0 until a key is pressed; returns that key.
uint16_t show_message(const char* text);

// Moves the heap contents from `from` up to the heap top by `delta` Cells
// (negative: down), keeping the heap top in step. Returns 0 when it would
// leave the heap.
int shift_heap(int from, int delta);

// ---------------------------------------------------------------- modes ----
// The editing modes: the composition, the hit test and the status line read
// them; the commands of the levels above set them.
struct ModeState {
  uint8_t dialog_colour = 0x0F;
  uint8_t highlight_colour = 0x70;
  // Mode toggles: 16-bit words, 0 off, 1 on.
  int16_t flat = 0;
  int16_t undertype = 0;
  int16_t autojoin = 0;
  uint8_t insert_mode = 'O';        // 'I' insert, 'O' overtype
  int16_t draw_single = 0, draw_double = 0, draw_blank = 0;
  uint8_t draw_char = 0;
  uint8_t paint_colour = 0;
  int16_t status_flag = 1;          // 1 shown, 0 hidden, -1 shown but not protected
  Layer status_area;                // row 0, the last 11 columns
};

void draw_status();

// ------------------------------------------------------------- keyboard ----
struct KeyState {
  uint16_t key = 0;                 // the current key
  uint8_t key_char = 0, key_scan = 0;
  int16_t pushed_key = 0;
  void (*on_help)() = nullptr;      // what F1 shows at any key wait
};

// Waits for a key and makes it the current key; Ins toggles the insert mode
// and F1 shows the help, neither reaching the caller.
void read_key();
// Makes `k` the current key, as if it had been pressed.
void set_key(uint16_t k);
const uint16_t* key_in_list(const uint16_t* list, uint16_t key);

// ---------------------------------------------------------------- state ----
struct DisplayState {
  VideoState video;
  LayerState lay;
  HeapState heap;
  ModeState modes;
  KeyState keys;
};

extern DisplayState Display;
