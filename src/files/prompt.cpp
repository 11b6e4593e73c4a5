// The file-name prompt on the top row, the directory list of matching files,
// the .BAK backup of a file about to be replaced, and the checked whole-file
// write and read that every file command ends with.
#include "files/prompt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/guards.h"
#include "display/keys.h"
#include "files/files.h"
#include "platform/dos.h"
#include "ui/ui.h"

FilesState Files;

namespace {
FilePromptState& F() { return Files.prompt; }

constexpr uint16_t kShowList = 0;
constexpr uint16_t kShowPrompt = 0x00FF;
constexpr int kMaxListed = 59;  // file names under "new name/wc"
constexpr int kSlot = 13;       // an 8.3 name with its dot and a zero byte
constexpr int kListRight = 14;
constexpr int kReadChunk = 4096;
constexpr size_t kMaxReadBytes = size_t(64) << 20;  // far beyond any file of ours

const char kLoadFailed[] = "Can't open file...press any key to continue ";
const char kSaveFailed[] = "Can't open file...press any key to continue";
const char kBackupNote[] = "Creating backup (.BAK) file";
const char kBackupFailed[] = "Can't create backup (.BAK) file...press any key to continue";
const char kWriteFailed[] = "Write failed, file not saved...press any key to continue";
const char kReadFailed[] = "Can't read file...press any key to continue";
const char kNewEntry[] = "new name/wc";
const char kTemporaryName[] = "SOLKAVER.$$$";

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

// Rows 0 and 1 are saved, blanked and put back at once: their copy stays
// above the heap top for restore_last.
void snapshot_top_rows() {
  if (save_rect(Rect{0, 0, 1, Display.video.cols - 1}, kStyleBlank)) pop_restore();
}

// A message on row 1 that waits for a key, then the top rows from the
// snapshot. While the key is awaited the snapshot is back under the heap
// top: the help (F1 at that wait) saves the screen there and would
// otherwise overwrite it.
void fail_with(const char* text) {
  write_string_at(1, 0, text, Display.modes.dialog_colour);
  const int32_t mark = Display.heap.mark_after;
  const bool held = mark > Display.heap.top && mark <= kHeapCells;
  // Should the run end at the wait, the heap top comes back down.
  Kept<int32_t> top(Display.heap.top);
  if (held) Display.heap.top = mark;
  read_key();
  top.keep();
  if (held) pop_restore();
  else restore_last();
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

std::string backup_name_of(const std::string& name) {
  std::string s = name;
  size_t dot = ext_dot(s);
  if (dot == std::string::npos) s += '.';
  else s.erase(dot + 1);
  return s + "BAK";
}

std::string in_same_directory(const std::string& name, const char* file) {
  return name.substr(0, file_part(name)) + file;
}

// The name with its file part as the existing file has it on the disk, so
// that saving over "design.prg" writes design.prg again, not DESIGN.PRG.
std::string as_on_disk(const std::string& name) {
  const std::string path = dos::resolve(name);
  const size_t part = file_part(name);
  const std::string found = path.substr(path.find_last_of('/') + 1);
  return found.size() == name.size() - part ? name.substr(0, part) + found : name;
}

bool same_file(const std::string& a, const std::string& b) {
  std::string pa = dos::resolve(a), pb = dos::resolve(b);
  return !pa.empty() && pa == pb;
}

// Moves an existing file out of the way of the new one: to its .BAK name,
// or, when it is itself named so, to a temporary name until the save ends.
bool move_old_file(const std::string& name) {
  std::string backup = backup_name_of(name);
  OldFile kind = OldFile::kBackup;
  if (same_file(name, backup)) {
    backup = in_same_directory(name, kTemporaryName);
    kind = OldFile::kTemporary;
  }
  // A file of the temporary name is not ours to delete.
  if (kind == OldFile::kBackup) dos::remove(backup);
  if (dos::rename(name, backup) != 0) return false;
  store(F().old_name, backup);
  F().old_file = kind;
  return true;
}

// A save that failed: what was written is removed and the replaced file
// goes back under its own name (if that fails it stays where it is).
void undo_save() {
  if (F().open_name[0]) dos::remove(F().open_name);
  if (F().old_file != OldFile::kNone) dos::rename(F().old_name, F().open_name);
}

void forget_save() {
  F().handle = -1;
  F().old_file = OldFile::kNone;
  F().open_name[0] = 0;
  F().old_name[0] = 0;
}

// An error after the prompt has gone: shown on row 1 until a key is pressed.
void report(const char* text) {
  SavedCursor cursor;
  const int cols = Display.video.cols;
  PopUp row(Rect{1, 0, 1, cols - 1}, kStyleBlank);
  bios_scroll(kScrollUp, 0, Display.modes.dialog_colour, Rect{1, 0, 1, cols - 1});
  beep();
  write_string_at(1, 0, text, Display.modes.dialog_colour);
  read_key();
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
  list.selected = F().list.selected;
  list.first = F().list.first;
  const std::optional<int> chosen = pick_from_list(list);
  F().list.selected = list.selected;
  F().list.first = list.first;

  if (!chosen) return key::Esc;
  if (*chosen <= 0 || *chosen >= count) return kShowPrompt;
  store(name, s.substr(0, file_part(s)) + entries[*chosen]);
  return key::Enter;
}

int ask_file_name(char* name, const char* prompt, const char* ext, int writing, ListPos& pos) {
  F().list = pos;
  SavedCursor cursor;
  uint16_t state = writing ? kShowPrompt : kShowList;
  bool from_prompt = false;
  F().cancelled = 0;
  while (state == kShowList || state == kShowPrompt || state == key::Esc) {
    cursor_hidden();
    normalise(name, ext);
    if (state == key::Esc) {
      beep();
      F().cancelled = 1;
      cursor.restore();
      cursor_normal();
      return 0;
    }
    if (state == kShowList) {
      from_prompt = false;
      state = pick_from_directory(name, ext);
    } else {
      state = prompt_for_name(name, prompt, ext);
      from_prompt = true;
    }
  }

  snapshot_top_rows();
  if (from_prompt) write_string_at(0, int(std::strlen(prompt)), name, Display.modes.dialog_colour);

  forget_save();
  if (!writing) {
    // Reading needs no write access: a read-only file loads.
    F().handle = dos::open(name, dos::kRead);
    if (F().handle < 0) {
      fail_with(kLoadFailed);
      return 0;
    }
  } else {
    store(F().open_name, name);
    int existing = dos::open(name, dos::kReadWrite);
    if (existing >= 0) {
      dos::close(existing);
      store(F().open_name, as_on_disk(name));
      write_string_at(1, 0, kBackupNote, Display.modes.dialog_colour);
      // Without the backup the old file would be cut short by the create.
      if (!move_old_file(name)) {
        forget_save();
        fail_with(kBackupFailed);
        return 0;
      }
    }
    F().handle = dos::create(F().open_name);
    if (F().handle < 0) {
      if (F().old_file != OldFile::kNone) dos::rename(F().old_name, F().open_name);
      forget_save();
      fail_with(kSaveFailed);
      return 0;
    }
  }
  restore_last();
  cursor.restore();
  pos = F().list;
  return 1;
}

int finish_save(const uint8_t* data, size_t size) {
  bool ok = F().handle >= 0;
  for (size_t done = 0; ok && done < size;) {
    int want = int(std::min(size - done, size_t(kReadChunk)));
    int n = dos::write(F().handle, data + done, want);
    ok = n == want;
    done += size_t(std::max(n, 0));
  }
  if (F().handle >= 0 && dos::close(F().handle) != 0) ok = false;
  F().handle = -1;
  if (ok) {
    if (F().old_file == OldFile::kTemporary) dos::remove(F().old_name);
    forget_save();
    return 1;
  }
  undo_save();
  forget_save();
  report(kWriteFailed);
  return 0;
}

void cancel_save() {
  if (F().handle >= 0) dos::close(F().handle);
  undo_save();
  forget_save();
}

void refuse_save(const char* text) {
  cancel_save();
  report(text);
}

int read_whole_file(std::vector<uint8_t>& out) {
  out.clear();
  bool ok = F().handle >= 0;
  uint8_t buf[kReadChunk];
  while (ok) {
    int n = dos::read(F().handle, buf, kReadChunk);
    if (n < 0 || out.size() + size_t(std::max(n, 0)) > kMaxReadBytes) ok = false;
    else if (n == 0) break;
    else out.insert(out.end(), buf, buf + n);
  }
  if (F().handle >= 0) dos::close(F().handle);
  F().handle = -1;
  if (ok) return 1;
  out.clear();
  report(kReadFailed);
  return 0;
}
