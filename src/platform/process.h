// Programs the designer starts and waits for, and the private directory they
// work in: made by the system's own temporary-directory service (mode 0700),
// removed with everything in it when its owner goes, and also when a signal
// ends the program, from the backend's handlers.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace proc {

// A directory of its own under TMPDIR (or /tmp), removed whole when this
// goes. While it exists, remove_private_dirs_now() removes it too.
class PrivateDir {
 public:
  PrivateDir();  // path() is empty when none could be made
  ~PrivateDir();
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  const std::string& path() const { return path_; }
  explicit operator bool() const { return !path_.empty(); }

 private:
  std::string path_;
  int slot_ = -1;
};

// Async-signal-safe: removes every PrivateDir that exists now. For a signal
// that ends the program before the owners could go.
void remove_private_dirs_now();

// What a program is started with: its arguments, the directory it starts in
// ("" for ours) and settings added to its environment ("NAME=value").
struct Command {
  std::string program;  // looked up in PATH when it holds no '/'
  std::vector<std::string> args;
  std::string dir;
  std::vector<std::string> env;
};

// Runs the command with standard input from /dev/null and its standard output
// and error gathered into `output`, and waits for it. `child` holds its
// process id while it runs (for a signal handler that must end it). Returns
// its exit status, 128 + the signal that ended it, or -1 when it could not
// be started (the reason then in `output`).
int run_gathering(const Command& command, std::string& output, volatile pid_t* child);

// Runs the command on this process's terminal and waits for it; as above.
int run_waiting(const Command& command, volatile pid_t* child);

// Files of the host, by their paths (not DOS names): for what the programs
// started here read and write.
bool is_file(const std::string& path);
bool is_executable(const std::string& path);
// The first executable `name` in the directories of PATH; "" when none.
std::string find_in_path(const std::string& name);
// Writes the bytes to a new file (mode 0600), making the directories it
// needs below `base`; false with the reason in `error`.
bool write_new_file(const std::string& base, const std::string& relative, const std::string& bytes, std::string& error);
// Reads a whole file; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& bytes);

}  // namespace proc
