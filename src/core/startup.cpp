// Start-up from DOS to the first pass of the main loop, and the exit path.
#include "core/state.h"
#include "help/help.h"
#include "platform/pc.h"

void startup() {
  main_loop_keys(S.core.command_keys);
  S.core.exit_attr = uint8_t(bios_read_char_attr() >> 8);
  calibrate_delay();
  init_video();
  S.core.default_exit_keys[0] = 0x1C0D;
  S.core.default_exit_keys[1] = 0x011B;
  S.core.default_exit_keys[2] = 0;
  S.core.dialog_colour = make_attr(15, 0);
  S.core.highlight_colour = make_attr(0, 15);
  if (S.core.status_flag) {
    Layer& a = S.core.status_area;
    a.top = 0;
    a.left = int16_t(S.video.cols - 11);
    a.bottom = 0;
    a.right = int16_t(S.video.cols - 1);
    a.style = 4;
    a.inside_colour = a.frame_colour = S.core.dialog_colour;
  }
  clear_screen(S.core.dialog_colour);
  cursor_normal();
  S.heap.top = 0;
  Layer& bg = S.lay.layers[0];
  bg = Layer{};
  bg.top = 0;
  bg.left = 0;
  bg.bottom = int16_t(S.video.rows - 1);
  bg.right = int16_t(S.video.cols - 1);
  bg.style = 4;
  bg.inside_colour = bg.frame_colour = 0x0F;
  bg.field = kNoField;
  S.lay.layer_count = 1;
  save_rect(0, 0, S.video.rows - 1, S.video.cols - 1, kStyleBlockPlain);
  bg.cells = 0;
  enter_layer(0);
  load_help();
  S.lay.current_layer = 0;
}

void exit_program() {
  clear_screen(S.core.exit_attr);
  move_cursor(0, 0);
  pc::backend().exit_program(1);
}

void run_program() {
  startup();
  main_loop();
}
