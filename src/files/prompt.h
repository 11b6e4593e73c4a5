// The file-name prompt: every file command gets its name and its open file here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"

constexpr int kNameChars = 65;  // a name buffer holds 65 characters and a zero byte

// Where the directory list of one command (or of a shared pair of commands) reopens.
struct ListPos {
  int16_t selected = 0;
  int16_t first = 0;
};

struct FilePromptState {
  char current_name[kNameChars + 1] = {};  // shared by every file command but the DBF picker
  char dbf_name[kNameChars + 1] = {};      // the DBF field picker's own
  ListPos prg_save, info_load, info_save, image_save, image_load, text_save, text_load,
      ansi_save, mem_save, mem_load, dbf_load;
  ListPos list;  // the directory list's pair while a prompt runs
};

// A file about to be saved. It owns the new file and the fate of the old
// one: commit writes the bytes and only then does the old file become the
// .BAK file; a save that is left without commit changes nothing.
class SaveFile {
 public:
  SaveFile() = default;  // nothing to save: the prompt was cancelled or failed
  SaveFile(dos::Replacement file, std::string name) : file_(std::move(file)), name_(std::move(name)), open_(true) {}

  explicit operator bool() const { return open_; }
  // The name chosen at the prompt.
  const std::string& name() const { return name_; }
  // Writes `data` whole and puts it under the name. A failed write shows
  // that the file was not written, on row 1 until a key, and leaves the old
  // file and its .BAK as they were: 0. 1 when all is written.
  int commit(const uint8_t* data, size_t size);
  int commit(const std::vector<uint8_t>& data) { return commit(data.data(), data.size()); }
  int commit(const std::string& data) { return commit(reinterpret_cast<const uint8_t*>(data.data()), data.size()); }
  // Gives the save up and tells the user why, on row 1 until a key.
  void refuse(const char* text);

 private:
  dos::Replacement file_;
  std::string name_;  // as the user gave it, for the messages
  bool open_ = false;
};

// What a load got: the bytes, or why not.
struct FileRead {
  enum class Outcome {
    kRead,        // `bytes` holds the file
    kCancelled,   // the user left the prompt with Esc (a beep, nothing shown)
    kNotOpened,   // the file could not be opened (the message has been shown)
    kReadFailed,  // it could not be read (the message has been shown)
  };
  Outcome outcome = Outcome::kCancelled;
  std::vector<uint8_t> bytes;
  std::string name;  // the name chosen at the prompt (or given)
  explicit operator bool() const { return outcome == Outcome::kRead; }
};

// Asks for a file name on row 0 (with the directory list of the matching
// files) and applies the default extension `ext` (three letters, no dot).
// `pos` is the command's list position, stored back on success.
//
// For a save: a file that exists is announced on row 1 ("Creating backup
// (.BAK) file") and is replaced only by the commit. The result is empty
// when cancelled or when the file cannot be written (the messages have been
// shown).
SaveFile ask_save_file(char* name, const char* prompt, const char* ext, ListPos& pos);
// For a load: the whole file (at most its first `limit` bytes when `limit`
// is not 0; the file is then not read further).
FileRead ask_and_read(char* name, const char* prompt, const char* ext, ListPos& pos, size_t limit = 0);
// The whole file of a name given without the prompt. A file that cannot be
// opened is kNotOpened with nothing shown; a read error is shown on row 1.
FileRead read_file_named(const std::string& name);

// A failure message: `what` and the file's name, `after`, the system's
// reason for the last DOS error, then `tail` ("Can't open CUST.INF:
// Permission denied...press any key to continue").
std::string failure_text(const char* what, const std::string& name, const char* after, const char* tail);

// The directory list of the files matching `name` (or "*." + `ext` in its
// directory). Returns Esc, 0x00FF for "new name/wc", or the KeyCode that chose
// a file, whose name has then replaced the file part of `name`. Its position
// is the pair in FilePromptState::list.
uint16_t pick_from_directory(char* name, const char* ext);

