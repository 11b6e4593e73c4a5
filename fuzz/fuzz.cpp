#include "fuzz.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace fuzz {

const std::string& work_dir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/solkaver-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return dir;
}

void write_file(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = work_dir() + "/" + name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  if (::close(fd) != 0) std::abort();
}

Program::Program(pc::Adapter adapter, int rows) {
  pc::power_on(adapter, rows);
  pc::set_backend(&hl);
  dos::set_working_dir(work_dir());
  ::setenv("PATH", "", 1);
  reset_state();
  Help.look_in_program_dir = 0;
}

Program::~Program() { pc::set_backend(nullptr); }

void Program::keys(const std::string& notation) {
  std::string error;
  if (!headless::parse_keys(notation, hl.keys, error)) std::abort();
}

}  // namespace fuzz
