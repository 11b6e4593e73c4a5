// The tools' input file, read whole but never past a limit: a file longer
// than any the tool can take is refused before it takes the memory.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// False with `error` saying why: the system's words, "not a regular file",
// or `too_long` when the file holds more than `limit` bytes.
inline bool read_input(const std::string& path, std::vector<uint8_t>& out, std::string& error, size_t limit,
                       const std::string& too_long) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "not a regular file";
    return false;
  }
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
    if (out.size() > limit) {
      ::close(fd);
      error = too_long;
      return false;
    }
  }
  ::close(fd);
  return true;
}
