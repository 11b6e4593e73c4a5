#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dos {
namespace {
// Platform state: the DOS error of the last call and the working directory.
int g_error = kOk;
std::string g_working_dir;
// Injected faults (tests only): bytes left before writes fail, closes to fail.
long g_write_budget = -1;
int g_failing_closes = 0;
int g_failing_creates = 0;
int g_failing_syncs = 0;
int g_steps_left = -1;

constexpr int kDiskFull = kAccessDenied;  // DOS reports a full disk as a short write

// The system's words for the last failure, as strerror gives them: set with
// every DOS error, from errno where the system said why.
std::string g_reason;
int g_pending_errno = 0;  // errno as from_errno last saw it

const char* default_reason(int code) {
  switch (code) {
    case kFileNotFound: case kPathNotFound: return std::strerror(ENOENT);
    case kTooManyOpen: return std::strerror(EMFILE);
    case kBadHandle: return std::strerror(EBADF);
    default: return std::strerror(EACCES);
  }
}

// Fails with a DOS error: `why` says why, else the errno that from_errno has
// just turned into `code`, else the error's usual words.
int fail(int code, const char* why = nullptr) {
  g_error = code;
  g_reason = why ? why : g_pending_errno ? std::strerror(g_pending_errno) : default_reason(code);
  g_pending_errno = 0;
  return -1;
}

// A failure handed on from a step below: its reason stays.
int pass_on(int code) {
  g_error = code;
  g_pending_errno = 0;
  return -1;
}

// Why a name that is there is no file to open or replace.
const char* not_a_file(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
}

const char kNoSpace[] = "No space left on device";

// An injected fault fails as the system would: with this errno's words.
int fail_as(int code, int sys) { return fail(code, std::strerror(sys)); }

// One step of a replacement, where a test may end the process as if killed.
void step() {
  if (g_steps_left < 0) return;
  if (g_steps_left == 0) ::_exit(kInterruptedStatus);
  g_steps_left--;
}

int from_errno() {
  g_pending_errno = errno;
  switch (errno) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE: case ENFILE: return kTooManyOpen;
    case EBADF: return kBadHandle;
    default: return kAccessDenied;
  }
}

bool iequal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string base_dir() { return g_working_dir.empty() ? std::string(".") : g_working_dir; }

// Splits a DOS name into its directory part (resolved) and its last component.
std::string normalise(std::string name) {
  bool drive = name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
  if (drive) name.erase(0, 2);
  std::replace(name.begin(), name.end(), '\\', '/');
  // The drive is the working directory, so its root is that directory too:
  // "A:\X" must not reach the root of the Linux file system.
  if (drive) name.erase(0, std::min(name.find_first_not_of('/'), name.size()));
  return name;
}

// The entry of `dir` whose name equals `comp` but for case, or "".
std::string find_case(const std::string& dir, const std::string& comp) {
  std::string found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (iequal(e->d_name, comp)) {
        found = e->d_name;
        break;
      }
    }
    ::closedir(d);
  }
  return found;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The name of `comp` in `path` ("" the root) as it is on disk, or "". The
// name as given, in upper case and in lower case cover nearly every file and
// take a lookup each; a directory is read through (which costs as many
// entries as it holds) only when they all fail and `may_list` allows it.
std::string on_disk(const std::string& path, const std::string& comp, bool may_list) {
  const std::string forms[] = {comp, upper(comp), lower(comp)};
  for (size_t i = 0; i < std::size(forms); i++) {
    bool tried = std::find(forms, forms + i, forms[i]) != forms + i;
    if (!tried && exists(path + "/" + forms[i])) return forms[i];
  }
  return may_list ? find_case(path.empty() ? "/" : path, comp) : std::string();
}

std::string resolve_name(const std::string& dos_name, bool may_list) {
  std::string name = normalise(dos_name);
  if (name.empty()) return "";
  std::string path = name[0] == '/' ? std::string() : base_dir();  // "" stands for the root
  size_t pos = 0;
  while (pos < name.size()) {
    size_t slash = name.find('/', pos);
    bool last = slash == std::string::npos;
    std::string comp = name.substr(pos, last ? std::string::npos : slash - pos);
    pos = last ? name.size() : slash + 1;
    // To DOS "FOO." is FOO without an extension: the trailing dot is not part of the name.
    if (comp.find_first_not_of('.') != std::string::npos)
      comp.erase(comp.find_last_not_of('.') + 1);
    if (comp.empty()) continue;
    if (comp != "." && comp != "..") {
      std::string found = on_disk(path, comp, may_list);
      if (!found.empty()) comp = found;
      else if (!last) return "";
    }
    path += "/" + comp;
  }
  return path.empty() ? "/" : path;
}
}  // namespace

int last_error() { return g_error; }

FileStamp stamp_of_stat(const struct stat& st) {
  return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
          int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

std::optional<FileStamp> stamp_of_handle(int handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return stamp_of_stat(st);
}
const std::string& last_reason() { return g_reason; }
void set_working_dir(const std::string& dir) { g_working_dir = dir; }
const std::string& working_dir() { return g_working_dir; }

std::string resolve(const std::string& dos_name) { return resolve_name(dos_name, true); }

bool is_read_only(const std::string& name) {
  std::string path = resolve(name);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

namespace {
// Opens `path` without blocking (a FIFO without a writer, a terminal or a
// tape would wait for ever) and keeps the handle only when it is a regular
// file: DOS files are files, and a device reached through a name would hang
// or misbehave in every command that reads or writes it.
int open_regular(const std::string& path, int flags, mode_t create_mode = 0) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, create_mode);
  if (fd < 0) return fail(from_errno());
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(kAccessDenied, not_a_file(st));
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return fail(kAccessDenied);
  }
  g_error = kOk;
  return fd;
}
}  // namespace

namespace {
int open_path(const std::string& path, OpenMode mode) {
  if (path.empty()) return fail(kPathNotFound);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return fail(kFileNotFound, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail(kAccessDenied, not_a_file(st));
  // The read-only attribute is the missing write permission, even for root.
  if (mode != kRead && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return fail(kAccessDenied);
  int flags = mode == kRead ? O_RDONLY : mode == kWrite ? O_WRONLY : O_RDWR;
  return open_regular(path, flags);
}
}  // namespace

int open(const std::string& name, OpenMode mode) { return open_path(resolve_name(name, true), mode); }

int open_without_listing(const std::string& name, OpenMode mode) {
  return open_path(resolve_name(name, false), mode);
}

int create(const std::string& name) {
  if (g_failing_creates > 0) {
    g_failing_creates--;
    return fail(kAccessDenied);
  }
  std::string path = resolve(name);
  if (path.empty()) return fail(kPathNotFound);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail(kAccessDenied, not_a_file(st));
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return fail(kAccessDenied);
  }
  // Truncated only once it is known to be a regular file.
  int fd = open_regular(path, O_RDWR | O_CREAT, 0666);
  if (fd < 0) return fd;
  if (::ftruncate(fd, 0) != 0) {
    int code = from_errno();
    ::close(fd);
    return fail(code);
  }
  return fd;
}

int read(int handle, void* buf, int count) {
  if (count < 0) return fail(kAccessDenied);
  ssize_t n;
  do n = ::read(handle, buf, size_t(count)); while (n < 0 && errno == EINTR);
  if (n < 0) return fail(from_errno());
  return int(n);
}

void fail_writes_after(long bytes) { g_write_budget = bytes; }
void fail_closes(int closes) { g_failing_closes = closes; }
void fail_creates(int creates) { g_failing_creates = creates; }
void fail_syncs(int syncs) { g_failing_syncs = syncs; }
void interrupt_after(int steps) { g_steps_left = steps; }
void reset_faults() {
  g_write_budget = -1;
  g_failing_closes = 0;
  g_failing_creates = 0;
  g_failing_syncs = 0;
  g_steps_left = -1;
}

int write(int handle, const void* buf, int count) {
  if (count < 0) return fail(kAccessDenied);
  const char* p = static_cast<const char*>(buf);
  int done = 0;
  while (done < count) {
    size_t want = size_t(count - done);
    if (g_write_budget == 0) return done ? done : fail_as(kDiskFull, ENOSPC);
    if (g_write_budget > 0 && want > size_t(g_write_budget)) want = size_t(g_write_budget);
    step();
    ssize_t n = ::write(handle, p + done, want);
    if (n > 0 && g_write_budget > 0) g_write_budget -= long(n);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) fail(from_errno());
      else fail(kDiskFull, kNoSpace);
      return done ? done : -1;
    }
    done += int(n);
  }
  return done;
}

int close(int handle) {
  if (::close(handle) != 0) return fail(from_errno());
  if (g_failing_closes > 0) {
    g_failing_closes--;
    return fail(kDiskFull, kNoSpace);  // as a network or quota file system reports it
  }
  return 0;
}

int remove(const std::string& name) {
  std::string path = resolve(name);
  if (path.empty() || !exists(path)) return fail(kFileNotFound);
  if (is_read_only(name)) return fail(kAccessDenied);
  if (::unlink(path.c_str()) != 0) return fail(from_errno());
  return 0;
}

int rename(const std::string& from, const std::string& to) {
  std::string src = resolve(from);
  if (src.empty() || !exists(src)) return fail(kFileNotFound);
  std::string dst = resolve(to);
  if (dst.empty()) return fail(kPathNotFound);
  if (exists(dst)) return fail(kAccessDenied);  // DOS does not replace on rename
  if (::rename(src.c_str(), dst.c_str()) != 0) return fail(from_errno());
  return 0;
}

namespace {
// One part (name or extension) of a DOS pattern against the same part of a
// name, as DOS compares them padded with blanks: '?' matches any character
// or the padding, '*' everything from there on.
bool part_match(const std::string& p, const std::string& n) {
  for (size_t i = 0; i < std::max(p.size(), n.size()); i++) {
    char pc = i < p.size() ? p[i] : ' ';
    if (pc == '*') return true;
    if (pc == '?') continue;
    if (pc != (i < n.size() ? n[i] : ' ')) return false;
  }
  return true;
}

// The name part (before the first dot) and the extension of a name.
std::pair<std::string, std::string> split_name(const std::string& s) {
  size_t dot = s.find('.');
  if (dot == std::string::npos) return {s, ""};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

// Whether a Linux name can stand in a DOS directory: the 8.3 form, ASCII
// without the characters DOS reserves.
bool dos_8_3(const std::string& n) {
  auto [base, ext] = split_name(n);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
  for (unsigned char c : n)
    if (c <= ' ' || c >= 0x7F || std::strchr("\"*+,/:;<=>?[\\]|", c)) return false;
  return true;
}
}  // namespace

bool wildcard_match(const std::string& pattern, const std::string& name) {
  std::string p = upper(pattern), n = upper(name);
  if (p == "*") return true;
  auto [pbase, pext] = split_name(p);
  auto [nbase, next] = split_name(n);
  return part_match(pbase, nbase) && part_match(pext, next);
}

int find_first(const std::string& pattern, uint8_t attr, FindData& fd) {
  fd = FindData{};
  std::string pat = normalise(pattern);
  std::string dir_part, name_part = pat;
  size_t slash = pat.rfind('/');
  if (slash != std::string::npos) {
    dir_part = pat.substr(0, slash);
    name_part = pat.substr(slash + 1);
    if (dir_part.empty()) dir_part.push_back('/');
  }
  std::string dir = dir_part.empty() ? base_dir() : resolve(dir_part);
  if (dir.empty()) return fail(kPathNotFound);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return fail(kPathNotFound);
  struct Entry { std::string name; uint8_t attr; uint32_t size; };
  std::vector<Entry> found;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (!dos_8_3(n) || !wildcard_match(name_part, n)) continue;
    struct stat st;
    if (::stat((dir + "/" + n).c_str(), &st) != 0) continue;
    uint8_t a = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) a |= kAttrReadOnly;
    if ((a & kAttrDirectory) && !(attr & kAttrDirectory)) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    found.push_back({upper(n), a, uint32_t(st.st_size)});
  }
  ::closedir(d);
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  // Names that differ only in case are one name to DOS: it is listed once.
  found.erase(std::unique(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.name == b.name; }),
              found.end());
  for (auto& e : found) {
    fd.matches.push_back(e.name);
    fd.attrs.push_back(e.attr);
    fd.sizes.push_back(e.size);
  }
  return find_next(fd);
}

int find_next(FindData& fd) {
  if (fd.next >= fd.matches.size()) return fail(kFileNotFound);
  std::snprintf(fd.name, sizeof fd.name, "%s", fd.matches[fd.next].c_str());
  fd.attr = fd.attrs[fd.next];
  fd.size = fd.sizes[fd.next];
  fd.next++;
  g_error = kOk;
  return 0;
}

const char* get_env(const std::string& name) { return std::getenv(name.c_str()); }

void set_env(const std::string& assignment) {
  size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) return;
  ::setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1);
}

}  // namespace dos

namespace dos {
std::string program_dir() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, size_t(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
}  // namespace dos

namespace dos {
namespace {
constexpr int kMaxLinkDepth = 40;  // as the kernel's own limit on symlinks followed
constexpr size_t kCopyChunk = 65536;
// Temporary files are hidden and not 8.3, so never listed, and carry the
// process id, so that one left by a process that was killed is known as such.
const char kTempPrefix[] = ".solkaver-";

std::string dir_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the bytes of `path` really are: its symlinks followed, also a
// dangling one (the file is then made where it points).
std::string follow_links(std::string path) {
  for (int i = 0; i < kMaxLinkDepth; i++) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return path;
    std::string to(buf, size_t(n));
    path = to[0] == '/' ? to : dir_of(path) + "/" + to;
  }
  return path;
}

// Removes what a killed save left in `dir`: temporary files of processes
// that no longer run.
void remove_stale_temps(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const size_t prefix = sizeof kTempPrefix - 1;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n.compare(0, prefix, kTempPrefix) != 0) continue;
    const long pid = std::strtol(n.c_str() + prefix, nullptr, 10);
    if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(d), n.c_str(), 0);
  }
  ::closedir(d);
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A new empty file of a name no one else uses, in `dir`.
int make_temp(const std::string& dir, std::string& name) {
  if (g_failing_creates > 0) {
    g_failing_creates--;
    return fail(kAccessDenied);
  }
  std::string pattern = dir + "/" + kTempPrefix + std::to_string(::getpid()) + "-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  step();
  const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return fail(from_errno());
  name = buf.data();
  return fd;
}

int sync_fd(int fd) {
  step();
  if (g_failing_syncs > 0) {
    g_failing_syncs--;
    return fail(kDiskFull, kNoSpace);  // as a network or quota file system reports it
  }
  return ::fsync(fd) == 0 ? 0 : fail(from_errno());
}

// A rename is lasting only once the directory is synced; a file system that
// cannot sync directories has done what it can.
void sync_dir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

int rename_step(const std::string& from, const std::string& to) {
  step();
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : fail(from_errno());
}

void unlink_step(const std::string& path) {
  step();
  ::unlink(path.c_str());
}

bool write_fd(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const int want = int(std::min(size - done, kCopyChunk));
    const int n = write(fd, p + done, want);
    // After a short write the next one tells why (a full disk, the limit).
    if (n < 0) return false;
    if (n == 0) return fail_as(kDiskFull, ENOSPC) == 0;
    done += size_t(n);
  }
  return true;
}

bool read_fd(int fd, std::vector<char>& out) {
  char buf[kCopyChunk];
  for (;;) {
    const int n = read(fd, buf, int(sizeof buf));
    if (n < 0) return false;
    if (n == 0) return true;
    out.insert(out.end(), buf, buf + n);
  }
}

bool read_path(const std::string& path, std::vector<char>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool ok = read_fd(fd, out);
  ::close(fd);
  return ok;
}

// The owner and mode of the file replaced; a group the user belongs to is
// kept even where the owner cannot be.
void take_attributes(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, uid_t(-1), old.st_gid);
  (void)::fchmod(fd, old.st_mode & 07777);
}

// The backup of a file reached through a symlink: beside the target, named
// after it as every backup is (its whole name, then .BAK).
std::string backup_beside(const std::string& target) {
  const std::string want = base_of(target) + ".BAK";
  const std::string dir = dir_of(target);
  const std::string found = find_case(dir, want);
  return dir + "/" + (found.empty() ? want : found);
}
}  // namespace

Replacement::Replacement(Replacement&& o) noexcept { *this = std::move(o); }

Replacement& Replacement::operator=(Replacement&& o) noexcept {
  if (this == &o) return *this;
  abandon();
  named_ = std::move(o.named_);
  target_ = std::move(o.target_);
  temp_ = std::move(o.temp_);
  backup_ = std::move(o.backup_);
  fd_ = o.fd_;
  existed_ = o.existed_;
  written_ = o.written_;
  old_ = o.old_;
  expected_ = o.expected_;
  o.fd_ = -1;
  o.temp_.clear();
  o.written_ = false;
  return *this;
}

Replacement::Begun Replacement::begin(const std::string& dos_name, const std::string& backup) {
  const std::string path = resolve(dos_name);
  if (path.empty()) {
    fail(kPathNotFound);
    return Begun::kCannotCreate;
  }
  struct stat st;
  const bool linked = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  std::string backup_path = backup.empty() ? std::string() : resolve(backup);
  if (linked && !backup.empty()) backup_path = backup_beside(follow_links(path));
  return start(path, backup_path);
}

Replacement::Begun Replacement::begin_path(const std::string& path) { return start(path, ""); }

Replacement::Begun Replacement::begin_new(const std::string& dos_name) {
  abandon();
  const std::string path = resolve(dos_name);
  if (path.empty()) {
    fail(kPathNotFound);
    return Begun::kCannotCreate;
  }
  if (exists(path)) {
    fail(kAccessDenied);
    return Begun::kTaken;
  }
  named_ = target_ = path;
  existed_ = false;
  backup_.clear();
  fd_ = make_temp(dir_of(path), temp_);
  if (fd_ < 0) return Begun::kCannotCreate;
  (void)::fchmod(fd_, new_file_mode());
  g_error = kOk;
  return Begun::kReady;
}

Replacement::Begun Replacement::start(const std::string& path, const std::string& backup_path) {
  abandon();
  named_ = path;
  target_ = follow_links(path);
  // A link a killed save left would count as a second name of the file.
  remove_stale_temps(dir_of(target_));
  struct stat st;
  existed_ = ::stat(target_.c_str(), &st) == 0;
  if (existed_ && (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
    fail(kAccessDenied, S_ISREG(st.st_mode) ? nullptr : not_a_file(st));
    return Begun::kCannotCreate;
  }
  if (!existed_ && errno != ENOENT) {
    fail(from_errno());
    return Begun::kCannotCreate;
  }
  old_ = st;
  expected_ = existed_ ? std::optional<FileStamp>(stamp_of_stat(st)) : std::nullopt;
  backup_.clear();
  if (existed_ && !backup_path.empty()) {
    struct stat bs;
    const bool backup_exists = ::stat(backup_path.c_str(), &bs) == 0;
    // A save killed once its backup was made left the backup a second name
    // of the file: it holds the old bytes already.
    const bool same = backup_exists && bs.st_dev == st.st_dev && bs.st_ino == st.st_ino;
    if (backup_exists && !same && (!S_ISREG(bs.st_mode) || (bs.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
      fail(kAccessDenied, S_ISREG(bs.st_mode) ? nullptr : not_a_file(bs));
      return Begun::kCannotBackUp;
    }
    backup_ = backup_path;
  }
  fd_ = make_temp(dir_of(target_), temp_);
  if (fd_ < 0) return Begun::kCannotCreate;
  if (existed_) take_attributes(fd_, old_);
  else (void)::fchmod(fd_, new_file_mode());
  g_error = kOk;
  return Begun::kReady;
}

int Replacement::write(const void* data, size_t size) {
  if (fd_ < 0) return fail(kBadHandle);
  bool ok = write_fd(fd_, data, size) && sync_fd(fd_) == 0;
  const int code = g_error;
  const std::string why = g_reason;
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  if (!ok || !closed) {
    // The first failure is the one to tell.
    const int told = ok ? g_error : code;
    const std::string words = ok ? g_reason : why;
    abandon();
    g_reason = words;
    return pass_on(told != kOk ? told : kAccessDenied);
  }
  written_ = true;
  return 0;
}

// The old bytes under a new name beside the backup, synced: a second name
// of the same file where allowed (and the file system has them), else a copy.
int Replacement::make_backup_copy(std::string& staged, bool may_link) {
  const std::string dir = dir_of(backup_);
  int fd = make_temp(dir, staged);
  if (fd < 0) return -1;
  ::close(fd);
  step();
  ::unlink(staged.c_str());
  if (may_link && ::link(target_.c_str(), staged.c_str()) == 0) return 0;
  std::vector<char> old_bytes;
  fd = -1;
  if (read_path(target_, old_bytes)) fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  if (ok) {
    take_attributes(fd, old_);
    ok = write_fd(fd, old_bytes.data(), old_bytes.size()) && sync_fd(fd) == 0;
    ::close(fd);
  }
  if (ok) return 0;
  ::unlink(staged.c_str());
  staged.clear();
  return fail(kAccessDenied);
}

namespace {
// The file under `path`, locked against the other saves of this program
// (each one locks the file it replaces): the handle, or -1 when there is no
// file. The lock is on what the name holds once it is taken, so a save
// that waited for another one sees that one's new file.
int lock_file(const std::string& path) {
  for (int tries = 0; tries < 100; tries++) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    // A file system without locks still gets the checks below.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return fd;
    ::close(fd);
  }
  return -1;
}

// The names of the file of `st` besides the one being saved: links in other
// places, not the backup (a save killed after making it leaves it linked)
// nor the temporary links of saves in its directory.
nlink_t other_names(const struct stat& st, const std::string& dir, const std::string& backup) {
  nlink_t ours = 1;
  struct stat bs;
  if (!backup.empty() && ::stat(backup.c_str(), &bs) == 0 && bs.st_dev == st.st_dev && bs.st_ino == st.st_ino) ours++;
  if (DIR* d = ::opendir(dir.c_str())) {
    const size_t prefix = sizeof kTempPrefix - 1;
    while (dirent* e = ::readdir(d)) {
      struct stat ts;
      if (std::strncmp(e->d_name, kTempPrefix, prefix) == 0 && ::fstatat(::dirfd(d), e->d_name, &ts, 0) == 0 &&
          ts.st_dev == st.st_dev && ts.st_ino == st.st_ino)
        ours++;
    }
    ::closedir(d);
  }
  return st.st_nlink > ours ? st.st_nlink - ours : 0;
}
}  // namespace

int Replacement::install() {
  if (!written_) return fail(kBadHandle);
  if (!expected_) return install_where_none_was();
  // A file this process may not read is checked without the lock.
  const int lock = lock_file(target_);
  struct stat now {};
  const bool seen = lock >= 0 ? ::fstat(lock, &now) == 0 : ::stat(target_.c_str(), &now) == 0;
  if (!seen || stamp_of_stat(now) != *expected_) {
    // Another program saved or changed the file since this save began.
    if (lock >= 0) ::close(lock);
    abandon();
    fail_as(kAccessDenied, EBUSY);
    return kChanged;
  }
  const int r = other_names(now, dir_of(target_), backup_) > 0 ? install_in_place() : install_renamed(now);
  ::close(lock);
  return r;
}

// No file had the name when the save began: it takes the name only if none
// has it still, so a file another program made meanwhile stays.
int Replacement::install_where_none_was() {
  step();
  int r = ::link(temp_.c_str(), target_.c_str());
  if (r != 0 && errno != EEXIST) {
    r = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS) && !exists(target_)) r = ::rename(temp_.c_str(), target_.c_str());
    if (r == 0) temp_.clear();
  }
  const bool taken = r != 0 && errno == EEXIST;
  const int code = r == 0 ? kOk : from_errno();
  abandon();
  if (taken) {
    fail_as(kAccessDenied, EEXIST);
    return kChanged;
  }
  if (r != 0) return fail(code);
  sync_dir(dir_of(target_));
  g_error = kOk;
  return 0;
}

// The backup first: the old file takes the backup's name (the previous
// backup goes), then the new file the file's name. Killed between the two,
// the name and the backup both hold the old file; never is the old file
// only in a temporary one.
int Replacement::install_renamed(const struct stat& now) {
  struct stat bs;
  const bool backed_up = !backup_.empty() && ::stat(backup_.c_str(), &bs) == 0 && bs.st_dev == now.st_dev &&
                         bs.st_ino == now.st_ino;
  if (!backup_.empty() && !backed_up) {
    std::string staged;
    if (make_backup_copy(staged, true) != 0 || rename_step(staged, backup_) != 0) {
      const int code = g_error;
      if (!staged.empty()) ::unlink(staged.c_str());
      abandon();
      return fail(code);
    }
    // A rename onto another name of the same file leaves both names.
    unlink_step(staged);
    sync_dir(dir_of(backup_));
  }
  if (rename_step(temp_, target_) != 0) {
    const int code = g_error;
    abandon();
    return pass_on(code);
  }
  temp_.clear();
  written_ = false;
  sync_dir(dir_of(target_));
  g_error = kOk;
  return 0;
}

// Every link must see the new bytes, so they are written into the file
// itself, after its old bytes went to the backup; if that write fails the
// old bytes are written back.
int Replacement::install_in_place() {
  std::vector<char> old_bytes, new_bytes;
  if (!read_path(target_, old_bytes) || !read_path(temp_, new_bytes)) {
    abandon();
    return fail(kAccessDenied);
  }
  std::string staged;
  if (!backup_.empty()) {
    if (make_backup_copy(staged, false) != 0 || rename_step(staged, backup_) != 0) {
      if (!staged.empty()) ::unlink(staged.c_str());
      abandon();
      return fail(kAccessDenied);
    }
    sync_dir(dir_of(backup_));
  }
  const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  bool ok = fd >= 0 && write_fd(fd, new_bytes.data(), new_bytes.size()) &&
            ::ftruncate(fd, off_t(new_bytes.size())) == 0 && sync_fd(fd) == 0;
  if (!ok && fd >= 0) {
    // They fitted before, so they fit again; no injected fault stops them.
    (void)::lseek(fd, 0, SEEK_SET);
    bool back = true;
    for (size_t done = 0; back && done < old_bytes.size();) {
      const ssize_t n = ::write(fd, old_bytes.data() + done, old_bytes.size() - done);
      back = n > 0 || (n < 0 && errno == EINTR);
      if (n > 0) done += size_t(n);
    }
    if (back) (void)::ftruncate(fd, off_t(old_bytes.size()));
    (void)::fsync(fd);
  }
  if (fd >= 0) ::close(fd);
  abandon();
  return ok ? 0 : fail(kAccessDenied);
}

int Replacement::install_new() {
  if (!written_) return fail(kBadHandle);
  step();
  // The name itself, not where a symlink of that name points; a file system
  // without hard links may still refuse to rename over a file, and one that
  // cannot even do that was looked at a moment ago.
  int r = ::link(temp_.c_str(), named_.c_str());
  if (r != 0 && errno != EEXIST) {
    r = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, named_.c_str(), RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS) && !exists(named_)) r = ::rename(temp_.c_str(), named_.c_str());
    if (r == 0) temp_.clear();
  }
  const bool taken = r != 0 && errno == EEXIST;
  const int code = r == 0 ? kOk : from_errno();
  abandon();
  if (taken) {
    fail(kAccessDenied);
    return kNameTaken;
  }
  if (r != 0) return pass_on(code);
  sync_dir(dir_of(named_));
  g_error = kOk;
  return 0;
}

void Replacement::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  written_ = false;
}

}  // namespace dos

namespace dos {
std::string file_key(const std::string& dos_name) {
  const std::string path = resolve(dos_name);
  return path.empty() ? path : follow_links(path);
}

std::optional<FileStamp> stamp_of(const std::string& dos_name) {
  const std::string path = file_key(dos_name);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return stamp_of_stat(st);
}
}  // namespace dos
