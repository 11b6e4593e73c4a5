// The main loop and its command keys.
#include <algorithm>

#include "block/block.h"
#include "display/keys.h"
#include "boxes/boxes.h"
#include "core/core.h"
#include "core/undo.h"
#include "draw/draw.h"
#include "fields/design_value.h"
#include "fields/fields.h"
#include "help/help.h"
#include "files/files.h"
#include "program/try_it.h"

namespace {

void cmd_exit() {
  if (ask_yes_no(design_modified() ? "Exit: are you sure? (changes not saved)" : "Exit: are you sure?")) exit_program();
}

void cmd_status_line() {
  flip_mode(Mode::StatusLine);
  SavedCursor cursor;
  repaint_layer_rect(Display.modes.status_area);
}

// Grey -: back to the background; on the background already, a beep.
void cmd_leave_layer() {
  if (Display.lay.current_layer == 0) beep();
  else leave_layer();
}

void cmd_flat() {
  set_mode(Mode::Flat, Display.modes.flat == 1 ? 0 : 1);
  if (Display.modes.flat) leave_layer();
}

void set_draw(int16_t single, int16_t dbl, int16_t blank, uint8_t ch) {
  set_draw_modes(single, dbl, blank, ch);
}

void cmd_zap() {
  if (!ask_yes_no("Zap: are you sure?")) return;
  empty_design();
  cursor_normal();
}

// A command either runs a function, or opens a pop-up menu whose entry may
// hand on a key.
struct Command {
  uint16_t key;
  void (*run)();
  Menu* menu = nullptr;
};

// One row per command key; the order is the order of the command-key list.
const Command kCommands[] = {
    {key::Esc, cmd_exit},
    {key::F2, nullptr, &Ui.menu.file_write},
    {key::F3, drag_cmd},
    {key::AltF3, drag_all_cmd},
    {key::F4, size_box},
    {key::F5, cmd_status_line},
    {key::F6, [] { block_mark_mode([](uint16_t k) { check_design(k); }); }},
    {key::F8, copy_layer},
    {key::F9, [] { zoom_field(top_layer_at_cursor()); }},
    {key::GreyPlus, [] { select_layer_under_cursor(0); }},
    {key::GreyMinus, cmd_leave_layer},
    {key::AltA, [] { flip_mode(Mode::Autojoin); }},
    {key::AltB, new_box},
    {key::AltC, [] { recolour_layer(); }},
    {key::AltD, [] { remove_layer(0); }},
    {key::AltE, toggle_ega_lines},
    {key::AltF, cmd_flat},
    {key::AltG, nullptr, &Ui.menu.file_load},
    {key::AltJ, join_all},
    {key::AltM, make_field},
    {key::AltO, overlay_info_cmd},
    {key::AltP, paint_colour_cmd},
    {key::AltS, [] { flip_mode(Mode::Snow); }},
    {key::AltT, try_it},
    {key::AltU, [] { flip_mode(Mode::Undertype); }},
    {key::AltX, dos_shell},
    {key::AltZ, cmd_zap},
    {key::CtrlA, any_character_cmd},
    {key::CtrlB, [] { set_draw(0, 0, 1, 0x20); }},
    {key::CtrlD, [] { set_draw(0, 1, 0, 0xCD); }},
    {key::CtrlJ, join_lines_at_cursor},
    {key::CtrlL, leak_text},
    {key::CtrlP, [] { pick_fields(read_dbf_fields); }},
    {key::CtrlQ, [] { set_paint_colour(0); set_draw(0, 0, 0, 0); }},
    {key::CtrlS, [] { set_draw(1, 0, 0, 0xC4); }},
    {key::CtrlU, [] { remove_layer(1); }},
    {key::AltBackspace, undo_step},
    {key::AltR, redo_step},
};
constexpr int kCommandCount = sizeof kCommands / sizeof kCommands[0];
static_assert(kCommandCount + 1 == kCommandKeys, "Alt-D stands twice in the list");
}  // namespace

void main_loop_keys(uint16_t* list) {
  int n = 0;
  for (const Command& c : kCommands) list[n++] = c.key;
  list[n++] = key::AltD;
  list[n] = 0;
}

std::optional<uint16_t> dispatch_command(uint16_t k) {
  for (const Command& c : kCommands) {
    if (c.key != k) continue;
    if (c.menu) return pop_up_menu(*c.menu).handed_on();
    c.run();
    break;
  }
  return std::nullopt;
}

void main_loop() {
  make_current(0);
  // The state the history starts from (entering the loop again goes on with it).
  record_step();
  std::optional<uint16_t> handed_on;
  for (;;) {
    Core.at_rest = true;
    const uint16_t k = edit_step(Core.command_keys, handed_on);
    Core.at_rest = false;
    // The typing and drawing since the last command are a step of their own.
    record_step();
    handed_on = dispatch_command(k);
    check_heap_limit();
    record_step();
    check_design(k);
  }
}

namespace {
// Nothing stands above the Layer buffers on the heap: no pop-up is open.
bool nothing_above_the_design() {
  int32_t end = 0;
  for (int i = 0; i < Display.lay.layer_count && i < kMaxLayers; i++)
    end = std::max(end, Display.lay.layers[i].cells + Display.lay.layers[i].rect.area());
  return Display.heap.top == end;
}
}  // namespace

Design emergency_design() {
  if ((Core.at_rest && nothing_above_the_design()) || !Undo.started) return capture_design();
  return Undo.now.design;
}

namespace {
void delete_newest_layer() {
  int newest = Display.lay.layer_count - 1;
  if (newest < 0 || newest >= kMaxLayers) newest = 0;
  const Layer& l = Display.lay.layers[newest];
  // The newest Layer is deleted even where the cursor cannot show it (a box
  // below the last row after going back to 25 rows), and in flat mode, where
  // the hit test would find only the background: otherwise the heap would
  // stay over the limit and these messages would follow every key.
  if (!move_cursor(l.rect.top, l.rect.left)) set_cursor_vars(l.rect.top, l.rect.left);
  remove_layer(0, false);
}
}  // namespace

void check_heap_limit() {
  if (Display.heap.top < kHeapLimit) return;
  siren();
  SavedCursor cursor;
  const Rect rows{0, 0, 1, Display.video.cols - 1};
  {
    PopUp message(rows, kStyleBlank);
    bios_scroll(kScrollUp, 0, Display.modes.dialog_colour, Rect{0, 0, 0, Display.video.cols - 1});
    move_cursor(0, 0);
    print_string("You have exceeded the max heap size and hosed the online help--congratulations!");
    move_cursor(1, 0);
    print_string("The last box you created will now be deleted (get out now)...press any key");
    next_key();
    // Rows that could not be saved are recomposed from the Layers instead.
    if (!message.open()) repaint_rect(rows);
  }
  // One box is not always enough: a design loaded onto more rows than it
  // was made on is past the limit by its taller background. The newest
  // boxes go until it is below again, so that every file saved from it
  // loads back.
  // (With no box at all, the deletion only beeps.)
  for (;;) {
    const int layers = Display.lay.layer_count;
    delete_newest_layer();
    const bool gone = Display.lay.layer_count < layers;
    if (!gone || Display.heap.top < kHeapLimit || Display.lay.layer_count <= 1) break;
  }
  cursor.restore();
}
