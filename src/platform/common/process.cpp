// Starting programs and waiting for them; private directories.
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace proc {
namespace {

// The directories that exist now, where a signal handler can reach them
// without locks or allocation. A slot is in use while its first byte is set.
constexpr int kSlots = 4;
constexpr size_t kPathMax = 4096;
char g_dirs[kSlots][kPathMax];

// Async-signal-safe: removes what `dir_fd` holds, then closes it. Depth is
// bounded so that a deep tree cannot exhaust the stack.
void empty_dir(int dir_fd, int depth) {
  alignas(8) char buf[4096];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, dir_fd, buf, sizeof buf);
    if (n <= 0) break;
    bool removed_any = false;
    for (long at = 0; at < n;) {
      struct Entry {
        uint64_t ino;
        int64_t off;
        unsigned short reclen;
        unsigned char type;
        char name[1];
      };
      const Entry* e = reinterpret_cast<const Entry*>(buf + at);
      at += e->reclen;
      const char* name = e->name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      if (::unlinkat(dir_fd, name, 0) == 0) {
        removed_any = true;
        continue;
      }
      if (depth <= 0) continue;
      const int sub = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      empty_dir(sub, depth - 1);
      if (::unlinkat(dir_fd, name, AT_REMOVEDIR) == 0) removed_any = true;
    }
    // Entries were removed while reading: read the directory again from its start.
    if (removed_any) ::lseek(dir_fd, 0, SEEK_SET);
    else break;
  }
  ::close(dir_fd);
}

void remove_tree(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) empty_dir(fd, 16);
  ::rmdir(path);
}

// The child's side of a start: default signal handling, the directory, the
// settings, then the program. Only async-signal-safe calls up to exec.
[[noreturn]] void start_child(const Command& c, char* const* argv, const sigset_t& mask, int report_fd) {
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; sig++)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  int e = 0;
  if (!c.dir.empty() && ::chdir(c.dir.c_str()) != 0) e = errno;
  for (const std::string& s : c.env)
    if (!e) ::putenv(const_cast<char*>(s.c_str()));
  if (!e) {
    ::execvp(argv[0], argv);
    e = errno;
  }
  (void)::write(report_fd, &e, sizeof e);
  ::_exit(127);
}

// Starts the command with `setup` run in the child first (its standard
// files); returns the process id, or -1 with errno.
template <typename Setup>
pid_t start(const Command& c, volatile pid_t* child, int& report_read, Setup setup) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(c.program.c_str()));
  for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  // The child is known to the signal handlers before it exists.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    setup();
    start_child(c, argv.data(), old, report[1]);
  }
  if (pid > 0 && child) *child = pid;
  const int fork_errno = errno;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    errno = fork_errno;
    return -1;
  }
  report_read = report[0];
  return pid;
}

// Waits for the child; its exit status, 128 + its signal, or -1 when it was
// not started (errno from the report) or was taken by someone else.
int finish(pid_t pid, int report_read, volatile pid_t* child, int& start_errno) {
  start_errno = 0;
  ssize_t got;
  while ((got = ::read(report_read, &start_errno, sizeof start_errno)) < 0 && errno == EINTR) {
  }
  ::close(report_read);
  int st = 0;
  pid_t w;
  while ((w = ::waitpid(pid, &st, 0)) < 0 && errno == EINTR) {
  }
  if (child) *child = 0;
  if (got == ssize_t(sizeof start_errno) || w != pid) return -1;
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

}  // namespace

PrivateDir::PrivateDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/solkaver-XXXXXX";
  if (pattern.size() >= kPathMax) return;
  int slot = -1;
  for (int i = 0; i < kSlots && slot < 0; i++)
    if (!g_dirs[i][0]) slot = i;
  if (slot < 0) return;
  if (!::mkdtemp(pattern.data())) return;  // mode 0700
  path_ = pattern;
  std::memcpy(g_dirs[slot], path_.c_str(), path_.size() + 1);
  slot_ = slot;
}

PrivateDir::~PrivateDir() {
  if (path_.empty()) return;
  remove_tree(path_.c_str());
  g_dirs[slot_][0] = 0;
}

void remove_private_dirs_now() {
  for (auto& dir : g_dirs) {
    if (!dir[0]) continue;
    remove_tree(dir);
    dir[0] = 0;
  }
}

int run_gathering(const Command& command, std::string& output, volatile pid_t* child) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    output = std::strerror(errno);
    return -1;
  }
  int report = -1;
  const pid_t pid = start(command, child, report, [&] {
    // A group of its own, so that ending it ends what it started too.
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
  });
  ::close(out[1]);
  if (pid < 0) {
    output = std::strerror(errno);
    ::close(out[0]);
    return -1;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n > 0) output.append(buf, size_t(n));
    else if (n == 0 || errno != EINTR) break;
  }
  ::close(out[0]);
  int start_errno = 0;
  const int status = finish(pid, report, child, start_errno);
  if (start_errno) output = command.program + ": " + std::strerror(start_errno);
  return status;
}

int run_waiting(const Command& command, volatile pid_t* child) {
  int report = -1;
  const pid_t pid = start(command, child, report, [] {});
  if (pid < 0) return -1;
  int start_errno = 0;
  return finish(pid, report, child, start_errno);
}

bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_executable(const std::string& path) { return is_file(path) && ::access(path.c_str(), X_OK) == 0; }

std::string find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t from = 0;
  for (;;) {
    const size_t colon = dirs.find(':', from);
    std::string candidate = dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    if (candidate.empty()) candidate.push_back('.');
    candidate.append(1, '/').append(name);
    if (is_executable(candidate)) return candidate;
    if (colon == std::string::npos) return "";
    from = colon + 1;
  }
}

bool write_new_file(const std::string& base, const std::string& relative, const std::string& bytes, std::string& error) {
  for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
    const std::string dir = base + "/" + relative.substr(0, slash);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      error = std::strerror(errno);
      return false;
    }
  }
  const std::string path = base + "/" + relative;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing written";
      ::close(fd);
      return false;
    }
    done += size_t(n);
  }
  if (::close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool read_whole_file(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  bytes.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

}  // namespace proc
