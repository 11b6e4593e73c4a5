// The MS-DOS services the program uses, on Linux files with DOS semantics:
// names match case-insensitively, '\' separates directories, a drive prefix
// names the current directory, a file without write permission is read-only.
// Owns the DOS error code of the last call, the working directory and the
// write faults tests inject.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dos {

enum OpenMode { kRead = 0, kWrite = 1, kReadWrite = 2 };

// DOS error codes, as the services report them.
enum Error { kOk = 0, kFileNotFound = 2, kPathNotFound = 3, kTooManyOpen = 4, kAccessDenied = 5, kBadHandle = 6 };

constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

int last_error();
// Why the last call failed, in the system's words ("Permission denied").
const std::string& last_reason();

// One version of a file: which file it is, its size and when it was last
// written. A save compares the file it replaces with the version it saw.
struct FileStamp {
  uint64_t dev = 0, ino = 0;
  int64_t size = 0, mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp stamp_of_stat(const struct stat& st);
std::optional<FileStamp> stamp_of_handle(int handle);
// The version of the file a DOS name reaches (symlinks followed), and the
// Linux path that file is known by; none for no file.
std::optional<FileStamp> stamp_of(const std::string& dos_name);
std::string file_key(const std::string& dos_name);

// The working directory that relative names start from ("" = the process's).
void set_working_dir(const std::string& dir);
const std::string& working_dir();

// Maps a DOS name to an existing Linux path (case-insensitively), or, when no
// such file exists, to the path a new file of that name gets. Empty on a
// missing directory. Each part is looked up as given, in upper case and in
// lower case; only when none exists is its directory read through.
std::string resolve(const std::string& dos_name);

int open(const std::string& name, OpenMode mode);  // handle, or -1 (see last_error)
// As open, but each part of the name is matched only as given, in upper case
// or in lower case, never by reading through a directory: for a search over
// many directories, most of which do not hold the file.
int open_without_listing(const std::string& name, OpenMode mode);
int create(const std::string& name);               // create or truncate for writing
int read(int handle, void* buf, int count);        // bytes read, -1 on error
int write(int handle, const void* buf, int count); // bytes written, -1 on error
int close(int handle);                             // 0, or -1
int remove(const std::string& name);               // 0, or -1
int rename(const std::string& from, const std::string& to);  // 0, or -1
bool is_read_only(const std::string& name);

// Only regular files are opened or created: a directory, FIFO or device is
// refused (kAccessDenied) without waiting on it.

// Fault injection for tests of the callers' error paths: after `bytes` more
// bytes the writes fail as on a full disk (a short count, then -1); the next
// `closes` calls of close report an error (the file is closed all the same);
// the next `creates` calls of create fail. -1 / 0 switch them off;
// reset_faults switches everything off.
void fail_writes_after(long bytes);
void fail_closes(int closes);
void fail_creates(int creates);
// The next `syncs` calls of fsync made by a Replacement fail.
void fail_syncs(int syncs);
// A Replacement's file-system steps (each write, sync, link, rename and
// removal) are counted: before the step after `steps` more, the process ends
// at once with status kInterruptedStatus, as if killed. For tests that run
// the save in a child process. -1 switches it off.
void interrupt_after(int steps);
constexpr int kInterruptedStatus = 86;
void reset_faults();

// A file replaced whole or not at all. The new bytes go to a temporary file
// in the directory of the file (of a symlink's target), are written and
// synced whole, and only then does the old file become the backup and the
// new one take the name, so that the name holds the whole old file or the
// whole new one at every moment; the previous backup goes only once the new
// file is in place. A file with more than one hard link is written in place
// once its old bytes are in the backup, so that every link sees the new
// bytes. The new file keeps the old one's mode and, where allowed, owner.
// Destroyed before install, it leaves everything as it was.
class Replacement {
 public:
  enum class Begun { kReady, kCannotCreate, kCannotBackUp, kTaken };

  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  Replacement(Replacement&& o) noexcept;
  Replacement& operator=(Replacement&& o) noexcept;
  ~Replacement() { abandon(); }

  // Starts replacing the file of a DOS name. `backup` is the DOS name of its
  // backup ("" for none); a backup that could not be replaced (a directory,
  // a read-only file) refuses the save before anything is touched. A
  // read-only file, a directory or a device cannot be replaced.
  Begun begin(const std::string& dos_name, const std::string& backup = "");
  // The same for a Linux path, without a backup (solkaver-export).
  Begun begin_path(const std::string& path);
  // Writes the new contents whole and syncs them: 0, or -1 (see last_error).
  int write(const void* data, size_t size);
  // Starts a file that must be new: kTaken when anything has the name (a
  // file of any case, a directory, a symlink, even a dangling one). Install
  // it with install_new.
  Begun begin_new(const std::string& dos_name);
  // Puts the written contents under the name: 0, or -1 with the old file
  // (and its backup) as they were; kChanged (nothing changed either) when
  // the file is no longer the version begin found (another program saved
  // or wrote it meanwhile, or made the file that was not there). Saves of
  // this program lock the file while they check and replace it.
  static constexpr int kChanged = -3;
  int install();
  // Like install, but never over an existing file (nor through a symlink of
  // the name): kNameTaken when the name is taken, -1 on other errors.
  static constexpr int kNameTaken = -2;
  int install_new();
  // Removes the temporary file; the old one is untouched.
  void abandon();

  bool replaces_existing() const { return existed_; }
  // The Linux path that takes the new bytes (a symlink's target).
  const std::string& target() const { return target_; }
  // The version of the file begin found (none: there was no file).
  const std::optional<FileStamp>& found() const { return expected_; }

 private:
  Begun start(const std::string& path, const std::string& backup_path);
  int install_in_place();
  int install_renamed(const struct stat& now);
  int install_where_none_was();
  int make_backup_copy(std::string& staged, bool may_link);

  std::string named_, target_, temp_, backup_;
  int fd_ = -1;
  bool existed_ = false;
  bool written_ = false;
  struct stat old_ {};
  std::optional<FileStamp> expected_;
};

struct FindData {
  char name[13] = {};   // 8.3 name as found (upper-cased as DOS shows it)
  uint8_t attr = 0;
  uint32_t size = 0;
  // search state
  std::vector<std::string> matches;
  std::vector<uint8_t> attrs;
  std::vector<uint32_t> sizes;
  size_t next = 0;
};
// A DOS wildcard pattern (* and ?, with an optional directory part). With
// attr 0 or kAttrArchive only plain files match; kAttrDirectory adds directories.
int find_first(const std::string& pattern, uint8_t attr, FindData& fd);  // 0, or -1
int find_next(FindData& fd);                                             // 0, or -1
bool wildcard_match(const std::string& pattern, const std::string& name);

// Environment of the program and the programs it starts.
const char* get_env(const std::string& name);
void set_env(const std::string& assignment);  // "NAME=value"

}  // namespace dos

namespace dos {
// The directory the running program was started from ("" when unknown).
std::string program_dir();
}  // namespace dos
