// Help screen and the command-shell escape. Owns HelpState: the help
// picture read at start-up, whether it was found, and the save buffer it is
// shown with.
#pragma once
#include <cstdint>

constexpr int kHelpRows = 43;
// On a 25-row screen the help shows as two pages: rows 0-24, then 25-42.
constexpr int kHelpPageRows = 25;
constexpr int kHelpBytes = kHelpRows * 80 * 2;  // 6880
constexpr int kHelpSaveBytes = 10320;

struct HelpState {
  uint8_t image[kHelpBytes] = {};
  int16_t available = 0;
  uint8_t save_buffer[kHelpSaveBytes] = {};
  int16_t save_reserved = 0;
  // After the working directory and PATH, the help file is looked for beside
  // the program itself and in ../share/solkaver from there (an installed
  // program started from anywhere).
  int16_t look_in_program_dir = 1;
};

extern HelpState Help;

void load_help();
void show_help();
void dos_shell();  // Alt-X
