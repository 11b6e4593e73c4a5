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

// What became of the file that a save replaces, so that a failed save can
// put it back.
enum class OldFile : int16_t {
  kNone,       // there was none
  kBackup,     // it is the .BAK file now
  kTemporary,  // the name is its own backup name: it waits under a temporary name
};

struct FilePromptState {
  char current_name[kNameChars + 1] = {};  // shared by every file command but the DBF picker
  char dbf_name[kNameChars + 1] = {};      // the DBF field picker's own
  int handle = -1;                         // the file a successful ask_file_name leaves open
  int16_t cancelled = 0;                   // the last ask_file_name ended by the user's Esc
  ListPos prg_save, info_load, info_save, image_save, image_load, text_save, text_load,
      ansi_save, mem_save, mem_load, dbf_load;
  ListPos list;  // the directory list's pair while ask_file_name runs
  // The save in progress, for finish_save.
  char open_name[kNameChars + 1] = {};
  char old_name[kNameChars + 1] = {};  // where the replaced file is (see old_file)
  OldFile old_file = OldFile::kNone;
};

// Asks for a file name on row 0 (with the directory list of the matching
// files), applies the default extension `ext` (three letters, no dot), makes
// the .BAK backup when saving over an existing file, and opens the file
// (for reading only when loading). `writing` is 0 for loads, 1 for saves.
// `pos` is the command's list position, stored back on success. Returns 1
// with the file open in the current handle, 0 when cancelled or not opened
// (the messages have been shown).
int ask_file_name(char* name, const char* prompt, const char* ext, int writing, ListPos& pos);

// The directory list of the files matching `name` (or "*." + `ext` in its
// directory). Returns Esc, 0x00FF for "new name/wc", or the KeyCode that chose
// a file, whose name has then replaced the file part of `name`. Its position
// is the pair in FilePromptState::list.
uint16_t pick_from_directory(char* name, const char* ext);

// Writes `data` whole through the file ask_file_name left open and closes it.
// A failed write or close shows that the file was not written, removes what
// was written and puts the replaced file back under its name (it stays the
// .BAK file if that cannot be done); returns 0. Returns 1 when all is written.
int finish_save(const uint8_t* data, size_t size);

// Gives up a save before its data is written (closes and removes the new
// file, puts the replaced file back); shows nothing.
void cancel_save();
// Cancels the save as above and tells the user why, on row 1 until a key.
void refuse_save(const char* text);

// Reads the file ask_file_name left open whole into `out` and closes it.
// A read error shows a message and returns 0.
int read_whole_file(std::vector<uint8_t>& out);
