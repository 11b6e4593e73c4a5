// The file-name prompt on the top row, the directory list of matching files,
// the .BAK backup of a file about to be replaced, and the checked whole-file
// write and read that every file command ends with.
#include "files/prompt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "display/display.h"
#include "display/guards.h"
#include "display/keys.h"
#include "files/files.h"
#include "platform/dos.h"
#include "ui/ui.h"

FilesState Files;

namespace {

constexpr uint16_t kShowList = 0;
constexpr uint16_t kShowPrompt = 0x00FF;
constexpr int kMaxListed = 59;  // file names under "new name/wc"
constexpr int kSlot = 13;       // an 8.3 name with its dot and a zero byte
constexpr int kListRight = 14;
constexpr int kReadChunk = 4096;
constexpr size_t kMaxReadBytes = size_t(64) << 20;  // far beyond any file of ours

// Each failure names the file and adds the system's reason before its tail.
const char kLoadFailed[] = "Can't open ";
const char kSaveFailed[] = "Can't open ";
const char kBackupNote[] = "Creating backup (.BAK) file";
const char kBackupFailed[] = "Can't create backup ";
const char kWriteFailed[] = "Can't write ";
const char kReadFailed[] = "Can't read ";
const char kKeyTail[] = "...press any key to continue";
const char kLoadKeyTail[] = "...press any key to continue ";
const char kNewEntry[] = "new name/wc";
const char kChangedQuestion[] = " changed on disk since it was loaded: overwrite? (Y/N)";
const char kChangedMeanwhile[] = "File changed on disk while it was saved, not saved...press any key to continue";

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Where the file part of a name starts: after its last directory separator,
// else after the drive's colon, else at the start.
size_t file_part(const std::string& s) {
  size_t sep = s.find_last_of("\\/");
  if (sep != std::string::npos) return sep + 1;
  size_t colon = s.find(':');
  return colon == std::string::npos ? 0 : colon + 1;
}

// The dot of the file part (a dot in a directory name is no extension).
size_t ext_dot(const std::string& s) { return s.find('.', file_part(s)); }

void store(char* buf, const std::string& s) {
  size_t n = std::min(s.size(), size_t(kNameChars));
  std::memcpy(buf, s.data(), n);
  buf[n] = 0;
}

// `s` with `ext` after its dot (the dot is there); when the buffer has no
// room, the name before the dot gives way, never the extension.
std::string with_ext(std::string s, const char* ext) {
  const size_t room = kNameChars - std::strlen(ext);
  if (s.size() > room) s.erase(room - 1, s.size() - room);  // keeps the dot at the end
  return s + ext;
}

// The name with the command's extension: everything after the dot of the
// file part is replaced, a name without one gets a dot first.
void normalise(char* name, const char* ext) {
  std::string s(name[0] ? name : "*");
  size_t dot = ext_dot(s);
  if (dot != std::string::npos) s.erase(dot + 1);
  else s += '.';
  store(name, with_ext(s, ext));
}

// Rows 0 and 1, where the prompt and its messages show.
Rect top_rows() { return Rect{0, 0, 1, Display.video.cols - 1}; }

// A message on row 1 that waits for a key, then the top rows as they were
// kept when the name had been chosen.
void fail_with(const std::string& text, KeptScreen& rows) {
  write_string_at(1, 0, text.c_str(), Display.modes.dialog_colour);
  next_key();
  rows.restore();
}

// The prompt on row 0; returns the key that ended it (Esc when the name
// came back empty) and leaves the edited name in `name`.
uint16_t prompt_for_name(char* name, const char* prompt, const char* ext) {
  if (std::strpbrk(name, "!?")) name[0] = 0;
  const int cols = Display.video.cols;
  const int plen = int(std::strlen(prompt));
  const int width = std::clamp(cols - plen, 0, kNameChars);
  char field[kNameChars + 1];
  std::memset(field, ' ', kNameChars);
  std::memcpy(field, name, std::strlen(name));
  field[width] = 0;

  PopUp rows(Rect{0, 0, 1, cols - 1}, kStyleBlank);
  if (!rows.open()) return key::Esc;  // the heap's message has been shown
  bios_scroll(kScrollUp, 0, Display.modes.dialog_colour, Rect{0, 0, 0, cols - 1});
  move_cursor(0, 0);
  cursor_normal();
  write_string_at(0, 0, prompt, Display.modes.dialog_colour);
  const uint16_t exits[] = {key::Enter, key::Esc, 0};
  // The name shown is an offer: typing a new name replaces it.
  uint16_t k = width > 0 ? edit_line(0, plen, field, exits, '!', nullptr, true) : key::Esc;
  rows.close();

  std::string s = field;
  s.erase(std::min(s.find(' '), s.size()));
  if (s.empty()) {
    name[0] = 0;
    return key::Esc;
  }
  if (ext_dot(s) == std::string::npos) s = with_ext(s + '.', ext);
  store(name, s);
  return has_wildcard(s) ? kShowList : k;
}

// Each file has a backup of its own: the whole name and ".BAK" (CUSTENT.INF
// and CUSTENT.PRG would otherwise share CUSTENT.BAK and destroy each
// other's). A name's trailing dot (no extension) is not part of it.
std::string backup_name_of(const std::string& name) {
  std::string s = name;
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s + ".BAK";
}

// The version of a file this program loaded or saved last, noted.
void note_known(const std::string& key, const std::optional<dos::FileStamp>& stamp) {
  if (key.empty()) return;
  if (stamp) Files.known_files[key] = *stamp;
  else Files.known_files.erase(key);
}

// The file about to be replaced was changed by someone else since this
// program loaded or saved it: the user says whether to overwrite it.
bool may_overwrite(const dos::Replacement& file, const char* name, std::optional<KeptScreen>& rows) {
  const auto known = Files.known_files.find(file.target());
  if (!file.found() || known == Files.known_files.end() || known->second == *file.found()) return true;
  const std::string question = std::string(name + file_part(name)) + kChangedQuestion;
  // The top rows back from their copy for the question's own pop-up, then
  // a new copy for what follows.
  rows->restore();
  const int yes = ask_yes_no(question.c_str());
  rows.emplace(top_rows());
  return yes != 0;
}

// An error after the prompt has gone: shown on row 1 until a key is pressed.
void report(const std::string& text) {
  SavedCursor cursor;
  const int cols = Display.video.cols;
  PopUp row(Rect{1, 0, 1, cols - 1}, kStyleBlank);
  bios_scroll(kScrollUp, 0, Display.modes.dialog_colour, Rect{1, 0, 1, cols - 1});
  beep();
  write_string_at(1, 0, text.c_str(), Display.modes.dialog_colour);
  next_key();
  if (!row.open()) repaint_rect(Rect{1, 0, 1, cols - 1});
}
}  // namespace

uint16_t pick_from_directory(char* name, const char* ext) {
  std::string s = name;
  std::string pattern;
  if (has_wildcard(s)) pattern = s;
  else if (s.find_first_of("\\/") != std::string::npos) pattern = s.substr(0, s.find_last_of("\\/") + 1) + "*." + ext;
  else pattern = std::string("*.") + ext;

  char slots[kMaxListed + 1][kSlot] = {};
  const char* entries[kMaxListed + 1] = {kNewEntry};
  int count = 1;
  dos::FindData fd;
  for (int r = dos::find_first(pattern, dos::kAttrArchive, fd); r == 0 && count <= kMaxListed; r = dos::find_next(fd)) {
    std::snprintf(slots[count], kSlot, "%s", fd.name);
    entries[count] = slots[count];
    count++;
  }
  std::qsort(entries + 1, size_t(count - 1), sizeof entries[0], compare_names);

  PickList list;
  list.count = int16_t(count);
  list.entries = entries;
  list.rect = Rect{0, 0, std::min(Display.video.rows - 1, count + 1), kListRight};
  list.selected = Files.prompt.list.selected;
  list.first = Files.prompt.list.first;
  const std::optional<int> chosen = pick_from_list(list);
  Files.prompt.list.selected = list.selected;
  Files.prompt.list.first = list.first;

  if (!chosen) return key::Esc;
  if (*chosen <= 0 || *chosen >= count) return kShowPrompt;
  store(name, s.substr(0, file_part(s)) + entries[*chosen]);
  return key::Enter;
}

namespace {
// The name loop: the prompt or the directory list until a name is chosen.
// False when the user cancelled (after the beep). The top rows are then
// kept in `rows` for the messages, and the typed name shown on row 0.
bool ask_name(char* name, const char* prompt, const char* ext, int writing, SavedCursor& cursor,
              std::optional<KeptScreen>& rows) {
  uint16_t state = writing ? kShowPrompt : kShowList;
  bool from_prompt = false;
  while (state == kShowList || state == kShowPrompt || state == key::Esc) {
    cursor_hidden();
    normalise(name, ext);
    if (state == key::Esc) {
      beep();
      cursor.restore();
      cursor_normal();
      return false;
    }
    if (state == kShowList) {
      from_prompt = false;
      state = pick_from_directory(name, ext);
    } else {
      state = prompt_for_name(name, prompt, ext);
      from_prompt = true;
    }
  }
  rows.emplace(top_rows());
  if (from_prompt) write_string_at(0, int(std::strlen(prompt)), name, Display.modes.dialog_colour);
  return true;
}

// The file's bytes, or false on a read error (or a file far too large).
bool read_all(int handle, std::vector<uint8_t>& out, size_t limit) {
  const size_t most = limit ? limit : kMaxReadBytes;
  uint8_t buf[kReadChunk];
  while (out.size() < most) {
    const int n = dos::read(handle, buf, kReadChunk);
    if (n < 0) return false;
    if (n == 0) return true;
    out.insert(out.end(), buf, buf + n);
  }
  if (limit) {
    out.resize(limit);
    return true;
  }
  return false;
}

// Reads the file and closes it; a read error is told on row 1.
FileRead read_open_file(int handle, size_t limit, const std::string& name) {
  FileRead result;
  const bool read = read_all(handle, result.bytes, limit);
  dos::close(handle);
  if (read) {
    result.outcome = FileRead::Outcome::kRead;
    return result;
  }
  result.outcome = FileRead::Outcome::kReadFailed;
  result.bytes.clear();
  report(failure_text(kReadFailed, name, "", kKeyTail));
  return result;
}
}  // namespace

SaveFile ask_save_file(char* name, const char* prompt, const char* ext, ListPos& pos) {
  Files.prompt.list = pos;
  SavedCursor cursor;
  std::optional<KeptScreen> rows;
  if (!ask_name(name, prompt, ext, 1, cursor, rows)) return SaveFile();
  // Nothing is moved yet: the old file becomes the .BAK only once the new
  // one is written whole.
  dos::Replacement file;
  const dos::Replacement::Begun begun = file.begin(name, backup_name_of(name));
  if (begun == dos::Replacement::Begun::kReady && !may_overwrite(file, name, rows)) {
    file.abandon();
    rows->restore();
    cursor.restore();
    return SaveFile();
  }
  if (file.replaces_existing()) write_string_at(1, 0, kBackupNote, Display.modes.dialog_colour);
  if (begun == dos::Replacement::Begun::kCannotBackUp) {
    fail_with(failure_text(kBackupFailed, backup_name_of(name), "", kKeyTail), *rows);
    return SaveFile();
  }
  if (begun != dos::Replacement::Begun::kReady) {
    fail_with(failure_text(kSaveFailed, name, "", kKeyTail), *rows);
    return SaveFile();
  }
  rows->restore();
  cursor.restore();
  pos = Files.prompt.list;
  return SaveFile(std::move(file), name);
}

FileRead ask_and_read(char* name, const char* prompt, const char* ext, ListPos& pos, size_t limit) {
  Files.prompt.list = pos;
  int handle = -1;
  {
    SavedCursor cursor;
    std::optional<KeptScreen> rows;
    if (!ask_name(name, prompt, ext, 0, cursor, rows)) return FileRead{};
    // Reading needs no write access: a read-only file loads.
    handle = dos::open(name, dos::kRead);
    if (handle < 0) {
      fail_with(failure_text(kLoadFailed, name, "", kLoadKeyTail), *rows);
      return FileRead{FileRead::Outcome::kNotOpened, {}, name};
    }
    note_known(dos::file_key(name), dos::stamp_of_handle(handle));
    rows->restore();
    cursor.restore();
    pos = Files.prompt.list;
  }
  FileRead read = read_open_file(handle, limit, name);
  read.name = name;
  return read;
}

std::string failure_text(const char* what, const std::string& name, const char* after, const char* tail) {
  const std::string reason = ": " + dos::last_reason();
  std::string text = what + name + after + reason + tail;
  // On a long path the file's own name is enough, as long as the reason fits.
  if (int(text.size()) > Display.video.cols) text = what + name.substr(file_part(name)) + after + reason + tail;
  return text;
}

FileRead read_file_named(const std::string& name) {
  const int handle = dos::open(name, dos::kRead);
  if (handle < 0) return FileRead{FileRead::Outcome::kNotOpened, {}, name};
  note_known(dos::file_key(name), dos::stamp_of_handle(handle));
  FileRead read = read_open_file(handle, 0, name);
  read.name = name;
  return read;
}

int SaveFile::commit(const uint8_t* data, size_t size) {
  if (!open_) return 0;
  open_ = false;
  const int installed = file_.write(data, size) == 0 ? file_.install() : -1;
  if (installed == 0) {
    note_known(file_.target(), dos::stamp_of(file_.target()));
    show_note("Saved " + name_);
    return 1;
  }
  file_.abandon();
  report(installed == dos::Replacement::kChanged ? std::string(kChangedMeanwhile)
                                                 : failure_text(kWriteFailed, name_, "", kKeyTail));
  return 0;
}

void SaveFile::refuse(const char* text) {
  open_ = false;
  file_.abandon();
  report(text);
}
