// Core: editor state, start-up, the main loop, keystroke editing, status line.
#pragma once
#include <cstdint>

#include "display/display.h"

constexpr int kCommandKeys = 36;

struct CoreState {
  uint8_t exit_attr = 0;            // attribute under the DOS cursor at start-up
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
  // Keyboard state.
  uint16_t key = 0;
  uint8_t key_char = 0, key_scan = 0;
  int16_t pushed_key = 0;
  int16_t prev_row = 0, prev_col = 0;  // position before the last edit key
  uint16_t default_exit_keys[3] = {0x1C0D, 0x011B, 0};
  uint16_t command_keys[kCommandKeys + 1] = {};
};

// Start-up followed by the main loop; returns only through the platform's
// exit (the confirmed Esc).
void run_program();
void startup();
void exit_program();

void main_loop();
void check_heap_limit();
// Carries out one command key of the main loop (the current key).
void dispatch_command(uint16_t key);

void read_key();
const uint16_t* key_in_list(const uint16_t* list, uint16_t key);
void edit_step(const uint16_t* list);

void draw_status();

// Fills a command-key list with the main loop's keys (zero-terminated).
void main_loop_keys(uint16_t* list);
