// Start-up from DOS to the first pass of the main loop, and the exit path.
#include "boxes/boxes.h"
#include "core/core.h"
#include "display/keys.h"
#include "draw/draw.h"
#include "fields/design_value.h"
#include "fields/fields.h"
#include "files/files.h"
#include "help/help.h"
#include "platform/pc.h"

void startup() {
  main_loop_keys(Core.command_keys);
  Core.exit_attr = uint8_t(bios_read_char_attr() >> 8);
  calibrate_delay();
  init_video();
  Help.save_reserved = 1;  // the help screen's save buffer comes with the video set-up
  Ui.line.default_exit_keys[0] = key::Enter;
  Ui.line.default_exit_keys[1] = key::Esc;
  Ui.line.default_exit_keys[2] = 0;
  set_dialog_colours(make_attr(15, 0), make_attr(0, 15));
  if (Display.modes.status_flag) {
    Layer a = Display.modes.status_area;
    a.rect.top = 0;
    a.rect.left = int16_t(Display.video.cols - 11);
    a.rect.bottom = 0;
    a.rect.right = int16_t(Display.video.cols - 1);
    a.style = kStyleBlank;
    a.inside_colour = a.frame_colour = Display.modes.dialog_colour;
    set_status_area(a);
  }
  // The background: the screen cleared in the dialog colour.
  set_layer(0, full_screen_layer(0, Display.modes.dialog_colour));
  empty_design();
  cursor_normal();
  load_help();
  make_current(0);
}

void exit_program() {
  clear_screen(Core.exit_attr);
  move_cursor(0, 0);
  pc::backend().exit_program(1);
}

void run_program(const std::string& design, bool hint) {
  startup();
  if (!design.empty()) load_info_named(design);
  // What a newcomer needs first, until the first key.
  if (hint) show_note("F1 Help  F10 Menus  Alt-T Try  Esc Exit");
  main_loop();
}
