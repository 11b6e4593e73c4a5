// Display and layers: video access, the cursor, the speaker; the layer table,
// the hit test and the composition of the screen; the save heap, pop-up
// frames and the message pop-up; the editing modes and the status line; the
// keyboard reader. Owns DisplayState: the video state, the layer table, the
// save heap, the modes and what F1 shows; the other folders read it through
// `Display` (a const view) and change it only through the verbs declared
// here. Most drawing works at the cursor variables (cursor_row, cursor_col)
// and leaves the hardware cursor alone; move_cursor and its callers move it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"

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
  int16_t rows = 25;               // rows the screen shows now (25, 43 or 50)
  int16_t cols = 80;
  int16_t mono_at_start = 0;       // the adapter was monochrome at start-up
  int16_t ega = 0;                 // an EGA or better: more rows can be switched on
  uint16_t segment = 0xB800;       // video memory address (segment, offset 0)
  uint16_t status_port = 0x3DA;    // the CRT status register (retrace bit)
  uint8_t page = 0;                // the video page written
  uint16_t delay_calibration = 0;  // busy passes per delay unit
  int16_t snow = 0;                // snow suppression
  int16_t cursor_row = 0, cursor_col = 0;  // the cursor variables
  int16_t win_top = 0, win_left = 0, win_bottom = 24, win_right = 79;  // editing window
  uint8_t text_colour = 0, frame_colour = 0;  // what typing and frames are written in
  int16_t cursor_stack[20] = {};   // 10 positions, row then column
  int16_t cursor_depth = 0;        // words in use
};

// The Cell on the screen at the cursor variables; 0 off the screen.
Cell read_cell();
// The Cell at `index` of the text page (row by row from its first Cell), also
// past the rows the screen shows now; 0 beyond the page.
Cell video_cell(int index);
// Writes a Cell to the screen at the cursor variables (nothing off the screen).
void write_cell(Cell c);
// The attribute at the cursor variables; 0 off the screen.
uint8_t read_attr();
// Writes the attribute at the cursor variables, the character left alone.
void write_attr(uint8_t attr);
// Writes the text in `attr` on the screen only, from the cursor variables on
// and running on into the next row (dropped past the page); the cursor
// variables end after it, wrapped to the editing window's next row.
void write_string(const char* s, uint8_t attr);
// write_string in the text colour.
void print_string(const char* s);
// write_string from (row, col).
void write_string_at(int row, int col, const char* s, uint8_t attr);
// Exclusive-or of every attribute in the rectangle with `value` (a second
// call puts them back); the cursor variables are kept.
void modify_attrs(const Rect& r, uint8_t value);

// Moves the hardware cursor and the cursor variables; 0 (nothing moved) off the screen.
int move_cursor(int row, int col);
// move_cursor within the editing window only; 0 outside it.
int move_in_window(int row, int col);
// Moves a cursor that lies outside the editing window (on the frame of the box
// being edited) to the nearest position inside it, as entering the box does.
void cursor_into_window();
// Sets the cursor variables only: the hardware cursor stays where it is.
void set_cursor_vars(int row, int col);
// Saves the cursor variables on the cursor stack (SavedCursor pairs it).
void push_cursor();
// Moves the cursor back to the newest saved position and forgets it; 0 when
// the stack is empty.
int pop_cursor();
// Forgets the newest saved position without moving the cursor.
void drop_cursor();
// Makes `r` (cut to the screen's rows) the editing window and `attr` the
// text colour, and moves the cursor to its top left corner.
void set_window(const Rect& r, uint8_t attr);
// Shows the cursor as the adapter's underline.
void cursor_normal();
// Hides the cursor.
void cursor_hidden();

// The BIOS scroll functions: up, or down, by `lines` (0 clears the window).
constexpr int kScrollUp = 0x06, kScrollDown = 0x07;
void bios_scroll(int function, int lines, uint8_t attr, const Rect& r);
// Blanks the whole screen in `attr`.
void clear_screen(uint8_t attr);
// The whole screen at its present size.
Rect screen_rect();
// The BIOS video mode now set (3 colour text, 7 monochrome text).
int bios_video_mode();
// Sets a BIOS video mode, which clears the screen.
void bios_set_video_mode(int mode);
// The BIOS's Cell at the hardware cursor, attribute high.
uint16_t bios_read_char_attr();
// The attribute of colours `fg` on `bg`, never blinking.
uint8_t make_attr(int fg, int bg);

// Start-up: finds the adapter (monochrome or colour, EGA or better) and its
// rows, sets the 25-row window and clears the screen.
void init_video();
// Takes the screen's rows from the BIOS character generator; 0 (rows kept)
// when the adapter has none to tell, an EGA or better answers 1.
int detect_rows();
// The 43/50-line switch of an EGA or VGA; refused with a beep on any other adapter.
void toggle_ega_lines();
// Switches the screen to 25 rows, or (any other count) to the adapter's tall
// mode of 43 or 50 rows, without touching the design; true when the screen
// now has `rows` rows.
bool set_screen_rows(int rows);
// The Cells of the screen as it shows now, row by row, and writing them back.
std::vector<Cell> screen_cells();
void show_screen(const std::vector<Cell>& cells);
// The Cells the screen shows in a rectangle, row by row, and writing them back.
std::vector<Cell> rect_cells(const Rect& r);
void show_rect_cells(const Rect& r, const std::vector<Cell>& cells);
// Switches between the colour and the monochrome adapter (25 rows only).
void switch_monitor();

// Measures how many busy passes make one delay unit (start-up).
void calibrate_delay();
// Waits `units` calibrated delay units.
void delay(int units);
// A tone of `frequency` Hz for `units` delay units; 0 or 1 Hz is a silent pause.
void sound(int frequency, int units);
// The refusal tone.
void beep();
// A rising siren: the heap is (nearly) full.
void siren();

// ---------------------------------------------------------------- layers ----
constexpr int kMaxLayers = 80;
constexpr int kNoField = -1;

// The border styles, indexes of kBorderStyles and a Layer's `style`. A Blank
// Layer has no border: its whole rectangle is inside.
constexpr uint8_t kStyleSingle = 0, kStyleDouble = 1, kStyleCombo1 = 2, kStyleCombo2 = 3, kStyleBlank = 4;
// The width of a border of that style: 0 for Blank, 1 for every drawn one.
constexpr int border_width(int style) { return style == kStyleBlank ? 0 : 1; }

struct Layer {
  Rect rect{0, 0, 0, 0};  // the rectangle, edges inclusive
  uint8_t style = kStyleBlank;                       // border style
  uint8_t inside_colour = 0, frame_colour = 0;
  int16_t saved_row = 0, saved_col = 0;  // where the cursor was when the Layer was last left
  int32_t cells = 0;       // offset of the Layer's buffer in the save heap
  int16_t field = kNoField;  // index into the FieldDef table, or kNoField for a box
  // Cells the Layer's buffer holds.
  constexpr int area() const { return rect.area(); }
  constexpr int border_width() const { return ::border_width(style); }
  // The rectangle within the border (a Blank Layer's whole rectangle).
  constexpr Rect inside() const { return rect.inset(border_width()); }
  constexpr bool operator==(const Layer&) const = default;
};

struct LayerState {
  Layer layers[kMaxLayers];  // in stacking order, 0 the background; spare slots above
  int16_t layer_count = 1;
  int16_t current_layer = 0;  // the Layer being edited
  int16_t context[63] = {};   // the parked Layers, oldest first
  int16_t context_depth = 0;  // parks in force (deeper ones are counted, not kept)
};

// Which Layers a walk of the table looks at.
struct LayerLimits {
  int limit = 1;             // Layers 0 .. limit - 1
  bool skip_fields = false;  // the hit test passes over fields
  bool flat = false;         // the hit test sees the background alone (flat mode; block marking sees the boxes)
};
// The user's flat mode: what the walks below default to, as the design is
// edited. A command that must see the boxes whatever the mode (a load, the
// shaping of a box, the help) passes false instead.
bool flat_mode();
// The whole table, fields included.
LayerLimits whole_table(bool flat = flat_mode());
// The whole table, its boxes seen whatever the flat mode (what every Layer
// shows, for a file or a repaint after a prompt).
LayerLimits every_layer();
// The Layers below `limit` (a box's index + 1 leaves out what stands above it).
LayerLimits layers_below(int limit, bool flat = flat_mode());
// The hit test of a table of Layers (the first `count` of `layers`, in
// stacking order): the topmost one above the background that holds the
// position, fields passed over with `skip_fields`; 0 for the background.
int top_layer_in(const Layer* layers, int count, int row, int col, bool skip_fields = false);
// The topmost Layer of the design within the limits that holds the
// position; 0 for the background (always with flat limits).
int top_layer_at(int row, int col, LayerLimits lim);
// top_layer_at the cursor variables.
int top_layer_at_cursor(LayerLimits lim = whole_table());

// The table's own changes. A record is appended as the top Layer (its index,
// or -1 with the table full); the top Layer is dropped (its record stays in
// the slot above the table); the table is emptied to the background alone.
int append_layer(const Layer& rec);
void drop_top_layer();
void clear_layers();
// Appends a copy of Layer `source` as the top Layer, with a copy of its
// Cells as a new block at the heap top: its index, or -1 (nothing changed)
// when the table or the heap has no room.
int append_copy_of(int source);
// A Blank box over the whole screen at its present size, in `colour`, its
// Cells at `cells` of the save heap: the background, or a picture shown
// through the table.
Layer full_screen_layer(int32_t cells, uint8_t colour);

// The spare slots above the table that a command works in: the working slot
// (a copy being placed, a new box, the help screen's Layer) just above the top
// Layer, the saved slot (the record a drag can go back to) above that.
enum class Spare { Working = 0, Saved = 1 };
int spare_index(Spare s);
const Layer& spare_slot(Spare s);
void set_spare_slot(Spare s, const Layer& rec);
// 1 when the current Layer is the one seen at the cursor (always in flat mode).
int owns_cursor();
// Cell of Layer `index` at a screen position; null when outside it or its buffer.
const Cell* layer_cell(int index, int row, int col);

// The records' own changes. A whole record is put in a slot (a drag's saved
// record, one put back, a box sized); a Layer's field, border style or
// colours change; a Layer moves by (d rows, e columns) with its remembered
// cursor.
void set_layer(int index, const Layer& rec);
void set_layer_field(int index, int16_t field);
void set_layer_style(int index, uint8_t style);
void set_layer_colours(int index, uint8_t inside, uint8_t frame);
void move_layer(int index, int d, int e);
// The record in slot `from` goes to slot `to`, those between sliding one
// place towards `from`; their buffers move with them in the heap when they
// lie there one after another, so that the buffers keep the stacking order.
// (The current and parked Layers are not renumbered: follow_moved_record.)
void move_layer_record(int from, int to);
// Layer `n` leaves the table: its buffer leaves the heap (when it lies
// there), the records above slide down one place.
void remove_layer_record(int n);
// The Cells of one screen row of Layer `index` between two columns move by
// one position (+1 right, -1 left); the Cell shifted out is lost.
void shift_layer_row(int index, int row, int from, int to, int dir);
// Leak: the Cell of Layer `to` at a screen position takes the character of
// Layer `from` there, which is blanked (colours stay).
void leak_char(int from, int to, int row, int col);

// How a write reaches the screen and the design: the writers below take it
// from their caller. The design pen is the user's: flat mode, undertype,
// the paint colour and the text colour as they stand; a pop-up, a frame or
// a mark writes with the screen pen, which reaches the screen alone.
struct Pen {
  bool screen_only = false;  // the screen alone, never a Layer
  bool flat = false;         // every write lands (in the Layer the hit test finds); put_char keeps the colour there
  bool undertype = false;    // under a Layer above the current one: invisibly into the current one
  uint8_t paint = 0;         // replaces the attribute of a write into the design (0: none)
  uint8_t colour = 0;        // what put_char types in
};
Pen design_pen(bool flat = flat_mode());
// The design pen on the screen alone, typing in `colour` (with a flat pen:
// the attributes already there are kept).
Pen screen_pen(uint8_t colour, bool flat = flat_mode());

// Writes a character and an attribute at the cursor variables, into the
// screen and into the Cells of the Layer the hit test of the limits finds
// there (with flat limits: the background); a 0 leaves that byte as it is.
// The pen's paint colour replaces `attr`. Under a Layer above the current
// one it is refused with a beep, or with undertype goes only into the
// current Layer's Cells, unless the pen is flat. A screen pen writes the
// screen only.
void put_cell(uint8_t ch, uint8_t attr, const Pen& pen, LayerLimits lim = whole_table());
// Types a character at the cursor variables in the pen's colour (with a flat
// pen and no paint the colour there stays) and steps right, wrapping in the
// editing window.
void put_char(uint8_t ch, const Pen& pen);
// put_char at (row, col) when that lies in the editing window, else where
// the cursor variables are.
void put_char_at(int row, int col, uint8_t ch, const Pen& pen);
// `count` put_chars from (row, col) to the right.
void hline(int row, int col, uint8_t ch, int count, const Pen& pen);
// `count` put_chars from (row, col) down.
void vline(int row, int col, uint8_t ch, int count, const Pen& pen);
// put_cell of the attribute alone on `count` Cells from the cursor variables to the right.
void colour_run(uint8_t attr, int count, const Pen& pen);
// Block fill: the character, or the attribute, into every Cell of the
// rectangle that lies on the background or strictly inside a Layer (with a
// flat pen: every Cell); the character also reaches a Blank Layer's edges.
// Every write lands; the pen gives undertype and paint.
void fill_rect_char(const Rect& r, uint8_t ch, const Pen& pen, LayerLimits lim = whole_table());
void colour_rect(const Rect& r, uint8_t attr, const Pen& pen, LayerLimits lim = whole_table());

// Composition: the screen in the rectangle from the Cells of the Layers seen there.
void repaint_rect(const Rect& r, LayerLimits lim = whole_table());
// What absorption takes: the characters alone, the borders left out (a box
// unboxed, a block placed); the status area as well, when what the screen
// shows there belongs to the design (a box drawn over it, a row shifted).
struct Absorb {
  bool chars_only = false;
  bool status_area = false;
};
// The screen as the design shows it: where the status line stands, the
// Cells of the Layers seen there instead (the video memory is not touched).
std::vector<Cell> design_screen_cells();
// Absorption: the screen in the rectangle into the Cells of the Layers seen
// there (the status line left out while it is shown).
void absorb_rect(const Rect& r, LayerLimits lim = whole_table(), Absorb how = {});
// repaint_rect and absorb_rect of a Layer's rectangle.
void repaint_layer_rect(const Layer& rec, LayerLimits lim = whole_table());
void absorb_layer_rect(const Layer& rec, LayerLimits lim = whole_table(), Absorb how = {});
// Writes a Layer's own Cells to the screen, whatever lies above it.
void show_layer(const Layer& layer);

// Makes Layer `index` the one being edited: the editing window and the
// colours become its own (the cursor leaves a border), and it is current.
void make_current(int index);
// The record in slot `from` now stands in slot `to`, those between one slot
// nearer `from`: the current Layer and the parked ones follow their records.
void follow_moved_record(int from, int to);
// Empties the design's Layers: the screen is cleared in the background's
// inside colour and becomes the background's buffer at the start of the heap,
// screen-sized; no other Layer stays; the background is current. The parked
// Layers resume as the background. (The fields go with fields' own verb.)
void empty_layers();
// Makes Layer `index` the one being edited as far as the window goes: its
// inside (the whole screen for the background) becomes the editing window,
// its colours the text and frame colours, and a framed box's cursor steps
// off its border. Which Layer is current does not change (make_current).
void enter_layer(int index);
// The box seen at the cursor becomes the current Layer; on the background a
// beep unless `quiet`, on a field nothing.
void select_layer_under_cursor(int quiet);
// Back to the background as the current Layer, the cursor position kept as
// both Layers' saved position (Grey - on the background beeps instead).
void leave_layer();
// Parks the current Layer and edits the background (ParkedLayer pairs it).
void push_layer_context();
// Resumes the newest parked Layer (the background if it no longer exists).
void pop_layer_context();
// The parked Layers belonged to a design that has been replaced: they resume as the background.
void forget_parked_layers();
// Forgets the newest parked layer without resuming it.
void drop_layer_context();
// After the switch to more rows: the background grows to the screen's rows
// (a beep, and the size kept, when the heap has no room); the new rows are
// absorbed with the hit test `flat` gives.
void fit_background_rows(bool flat = flat_mode());

// The display's part of a design: the layer table, the Cells of the save
// heap up to the heap top (every Layer's buffer, no pop-up being open) and
// the current Layer.
struct LayerDesign {
  std::vector<Layer> layers;
  std::vector<Cell> cells;
  int16_t current_layer = 0;
  bool operator==(const LayerDesign&) const = default;
};
LayerDesign capture_layers();
// capture_layers with what the screen shows absorbed into the copy, as
// absorb_rect over the whole screen would (flat mode aside, the status line
// left out): the design itself is not touched.
LayerDesign capture_absorbed_layers();
// Puts a captured table and heap in place of the design's and makes its
// current Layer current again (the Layer's remembered cursor as captured);
// the parked Layers resume as the background. The screen is not touched.
void install_layers(const LayerDesign& d);

// ------------------------------------------------------------------ heap ----
constexpr int kHeapCells = 18000;
// The main loop keeps the heap top below this, so that a whole 43-row
// screen can always be saved for a pop-up.
constexpr int kHeapLimit = 14560;
// save_rect's style for a plain block (a Layer buffer): no header, no frame.
constexpr int kStyleBlockPlain = 'd';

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
  int32_t top = 0;                         // the first free Cell
  int32_t mark_before = 0, mark_after = 0;  // the heap top before and after the newest save
  // The framed saves still open, oldest first.
  SavedFrame frames[kMaxFrames];
  int16_t frame_count = 0;
  // The newest save when it was framed (end 0 when it was not): its copy may
  // be taken back from above the heap top after it has been restored.
  SavedFrame last_frame;
  // Writes that would have gone outside `cells`, dropped (see put_heap_cell).
  int32_t writes_outside = 0;
};

// The ten characters of each border style: horizontal, vertical, the corners
// (top left, top right, bottom left, bottom right), then the tees (down, up,
// right, left).
extern const uint8_t kBorderStyles[5][10];

// Where the Layer buffers end in the save heap: framed saves lie above this.
int layer_buffers_end();

// Saves the screen under `r` on the heap: a framed save (any border style,
// drawn around `r` on the screen only) for a pop-up, or kStyleBlockPlain for
// a Layer buffer (no header, no frame). 0 when the heap has no room (its
// message has been shown). Pop-ups are paired through the PopUp guard.
int save_rect(const Rect& r, int style);
// save_rect, and when it was refused what ended its message.
struct SaveAttempt {
  bool saved = false;
  Input refused_by;
};
// The frame is drawn with a screen pen that is `flat` or not.
SaveAttempt attempt_save(const Rect& r, int style, bool flat = flat_mode());
// Puts the screen of the newest framed save back and takes it off the heap;
// nothing when no framed save ends at the heap top.
void pop_restore();
// Takes the newest framed save off the heap without drawing anything.
void discard_popup();
// Restores the newest save once more, from its copy above the heap top.
void restore_last();
// Draws the border of the rectangle in a style (0-4) with the pen (its
// colour: the frame colour a caller wants).
void draw_frame(const Rect& r, int style, const Pen& pen);
// Shows `text` on row 0 with a beep until a key is pressed, then row 0 as it
// was; returns what ended the wait. `flat`: as for a pop-up, and row 0
// recomposed with that hit test when it could not be saved.
Input show_message(const char* text, bool flat = flat_mode());

// Moves the heap contents from `from` up to the heap top by `delta` Cells
// (negative: down), keeping the heap top in step. Returns 0 when it would
// leave the heap.
int shift_heap(int from, int delta);
// Gives Layer `index` a buffer of `cells` Cells in place of its `old_cells`
// where it lies, so that the buffers stay in layer order; the blocks behind
// it move by the difference, and so do the other Layers' offsets. False
// (nothing changed) when the heap has no room. The Cells keep their places
// from the start of the buffer.
bool resize_buffer(int index, int old_cells, int cells);
// Appends `n` Cells as a plain block at the heap top; its offset, or -1 (nothing
// changed) when they do not fit.
int32_t push_cells(const Cell* cells, int n);
// Drops whatever lies above `mark` (a heap top of earlier); a mark above the
// heap top changes nothing.
void lower_heap_top(int32_t mark);
// The heap's record of its newest save (its marks and frame), which a block
// pushed above that save replaces; put it back once the block has gone.
struct NewestSave {
  int32_t mark_before = 0, mark_after = 0;
  SavedFrame last_frame;
};
NewestSave newest_save();
void put_back_newest_save(const NewestSave& was);
// Overwrites `n` Cells of a plain block that lies below the heap top from
// `at` on (the help screen's picture); nothing when they do not lie there.
void overwrite_cells(int32_t at, const Cell* cells, int n);
// Copies `n` Cells into the free heap above `at` (at least the heap top)
// without raising the heap top; false when they do not fit.
bool stash_cells(int32_t at, const Cell* cells, int n);
// Forgets the framed saves that lie below `end`: the Cells of a design put
// in their place have overwritten them.
void forget_frames_below(int32_t end);
// Rotates the heap Cells [start, end) so that the one at `middle` comes first.
void rotate_heap(int32_t start, int32_t middle, int32_t end);
// Every write to the heap's Cells goes through these: one outside the heap
// is dropped and counted, and the design check reports it (the heap lies
// inside the display's state, where a sanitizer cannot see a write past it).
void put_heap_cell(long at, Cell c);
void put_heap_cells(long at, const Cell* cells, long n);
int heap_writes_outside();
// Writes one Cell of Layer `index`'s buffer at a screen position (nothing
// when it lies outside the Layer).
void set_layer_cell(int index, int row, int col, Cell c);
// Gives every Cell of Layer `index`'s buffer the attribute `attr`.
void recolour_buffer(int index, uint8_t attr);
// Copies the screen under Layer `index`'s rectangle into its buffer.
void take_screen_into(int index);

// ---------------------------------------------------------------- modes ----
// The editing modes: the composition, the hit test, the design pen and the
// status line read them; the commands of the levels above change them
// through the verbs below (set_mode, flip_mode, set_draw_modes ...).
struct ModeState {
  uint8_t dialog_colour = 0x0F;     // menus, dialogs and messages
  uint8_t highlight_colour = 0x70;  // selection bars, the line being edited, the status line
  // Mode toggles: 16-bit words, 0 off, 1 on.
  int16_t flat = 0;
  int16_t undertype = 0;
  int16_t autojoin = 0;
  uint8_t insert_mode = 'O';        // 'I' insert, 'O' overtype
  int16_t draw_single = 0, draw_double = 0, draw_blank = 0;  // the draw modes
  uint8_t draw_char = 0;            // Any Character's character, 0 when off
  uint8_t paint_colour = 0;         // Paint w/Color's attribute, 0 when off
  int16_t status_flag = 1;          // 1 shown, 0 hidden
  Layer status_area;                // row 0, the last 11 columns
  bool unsaved = false;             // the design differs from its Info file: `*` on the status line
};

// The status line at the right end of row 0: draw character, insert mode,
// `*` while the design has changes not saved, current Layer (F in flat mode)
// and the cursor position. `flat` gives the F.
void draw_status(bool flat = flat_mode());

// The modes' own changes. The toggles (16-bit words, 0 off, 1 on) by name:
// flipped by their command keys and menu entries, set for a scope by a guard
// (KeptMode). F1ToCaller: F1 is a key of the caller's, not the help.
enum class Mode { Flat, Undertype, Autojoin, Snow, StatusLine, F1ToCaller };
int16_t mode(Mode m);
void set_mode(Mode m, int16_t value);
void flip_mode(Mode m);
// The draw modes at once: single, double and blank lines, and the character drawn.
void set_draw_modes(int16_t single, int16_t dbl, int16_t blank, uint8_t ch);
void set_paint_colour(uint8_t attr);
// The status line's mark of changes not saved.
void set_unsaved_mark(bool unsaved);
// The text colour (what typing writes in) and the frame colour.
void set_colours(uint8_t text, uint8_t frame);
// Start-up: the dialog and highlight colours, and the status line's place.
void set_dialog_colours(uint8_t dialog, uint8_t highlight);
void set_status_area(const Layer& area);
// What F1 shows at any key wait.
void set_help_viewer(void (*show)());
// The whole display state as at power-on (reset_state).
void reset_display();

// ------------------------------------------------------------- keyboard ----
struct KeyState {
  void (*on_help)() = nullptr;      // what F1 shows at any key wait
  Rect note{-1, -1, -1, -1};        // a note shown until the next key, none when empty
  std::vector<Cell> note_under, note_cells;  // what the note covers, and its own Cells
  // F1 is a key of the caller's (a chooser in a dialog entry), not the help.
  int16_t f1_to_caller = 0;
};

// A note on row 0 (left of the status line), on the screen only: it goes at
// the next key, which then acts as always. A new note replaces the last.
void show_note(const std::string& text);
// Takes the note away (the design under it shows again).
void clear_note();

// Waits for what the user does next and returns it; Ins toggles the insert
// mode (and is returned), F1 shows the help and is not returned
// (unless f1_to_caller).
Input read_key();
// read_key for the loops that take keys alone: what is not a key (a mouse
// report, a resize) is passed over.
uint16_t next_key();
// The entry of the zero-terminated list that is `key`; null when none is.
const uint16_t* key_in_list(const uint16_t* list, uint16_t key);

// ---------------------------------------------------------------- state ----
struct DisplayState {
  VideoState video;
  LayerState lay;
  HeapState heap;
  ModeState modes;
  KeyState keys;
};

// The display's state as the other folders see it: read-only. It changes
// only through the display's verbs.
extern const DisplayState& Display;

// The record of Layer `i` (or of a spare slot above the table).
inline const Layer& layer(int i) { return Display.lay.layers[i]; }
