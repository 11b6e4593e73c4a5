// The file-name prompt: every file command gets its name and its open file here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kNameChars = 65;  // a name buffer holds 65 characters and a zero byte

// Where the directory list of one command (or of a shared pair of commands) reopens.
struct ListPos {
  int16_t selected = 0;
  int16_t first = 0;
};

struct FilePromptState {
  char current_name[kNameChars + 1] = {};  // shared by every file command but the DBF picker
  char dbf_name[kNameChars + 1] = {};      // the DBF field picker's own
  int handle = -1;                         // the file a successful ask_file_name leaves open
  ListPos prg_save, info_load, info_save, image_save, image_load, text_save, text_load,
      ansi_save, mem_save, mem_load, dbf_load;
};

// Asks for a file name on row 0 (with the directory list of the matching
// files), applies the default extension `ext` (three letters, no dot), makes
// the .BAK backup when saving over an existing file, and opens the file.
// `writing` is 0 for loads, 1 for saves. `pos` is the command's list position,
// stored back on success. Returns 1 with the file open in the current handle,
// 0 when cancelled or not opened (the messages have been shown).
int ask_file_name(char* name, const char* prompt, const char* ext, int writing, ListPos& pos);

// Writes `data` whole through the file ask_file_name left open and closes it.
// A failed write or close shows that the file was not written and returns 0.
int finish_save(const uint8_t* data, size_t size);

// Reads the file ask_file_name left open whole into `out` and closes it.
// A read error shows a message and returns 0.
int read_whole_file(std::vector<uint8_t>& out);
