// The MS-DOS services the program uses, on Linux files with DOS semantics:
// names match case-insensitively, '\' separates directories, a drive prefix
// names the current directory, a file without write permission is read-only.
// Owns the DOS error code of the last call, the working directory and the
// write faults tests inject.
#pragma once
#include <cstdint>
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

// The working directory that relative names start from ("" = the process's).
void set_working_dir(const std::string& dir);
const std::string& working_dir();

// Maps a DOS name to an existing Linux path (case-insensitively), or, when no
// such file exists, to the path a new file of that name gets. Empty on a
// missing directory.
std::string resolve(const std::string& dos_name);

int open(const std::string& name, OpenMode mode);  // handle, or -1 (see last_error)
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
void reset_faults();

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
