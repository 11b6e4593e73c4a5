// solkaver-export: loads an Info file as the program would and writes the
// program's outputs of it without a terminal, byte for byte what the
// interactive commands write for that design with the status line off.
#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "read_input.h"
#include "core/core.h"
#include "files/files.h"
#include "program/program.h"
#include "program/try_it.h"
#include "files/screens.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/process.h"

namespace {
using Bytes = std::vector<uint8_t>;

const char kName[] = "solkaver-export";

enum class Kind { kPrg, kAns, kImg, kKpx, kTxt, kMem, kClipperMem };
struct Output {
  Kind kind;
  std::string path;
  Bytes data;
  dos::Replacement file;  // written beside its place first, installed once every output is written
};

// The outputs, one option each, in the order --help lists them.
const struct OutputOption {
  const char* option;
  Kind kind;
  const char* text;
} kOutputs[] = {
    {"--prg", Kind::kPrg, "the program (FILE WRITE \"dBASE CODE\") in the --style"},
    {"--ans", Kind::kAns, "the screen as ANSI escape sequences"},
    {"--img", Kind::kImg, "the flat screen image (character, attribute)"},
    {"--kpx", Kind::kKpx, "the KPX screen image"},
    {"--txt", Kind::kTxt, "the screen as text, CR LF after every row"},
    {"--mem", Kind::kMem, "the FoxBASE memory file; its base name names the variable"},
    {"--clipper-mem", Kind::kClipperMem, "the Clipper memory file of every row; named as --mem"},
};

// Every option with its line, in the order --help lists them.
const struct HelpLine {
  const char* option;
  const char* text;
} kOtherOptions[] = {
    {"--rows 25|43|50", "the screen's rows: 25 (default), 43 (an EGA) or 50 (a VGA)"},
    {"--style STYLE", "the --prg style: dbase (dBASE III, default) or harbour"},
    {"--utf8", "TXT and ANS in UTF-8, as the code page 437 glyphs"},
    {"--try", "build the Harbour form with hbmk2, run it on this terminal"},
    {"--help", "show this help and exit"},
};

void print_usage(std::ostream& to) {
  to << "usage: " << kName << " DESIGN.INF [OPTION]...\n";
}

void print_help(std::ostream& to) {
  print_usage(to);
  to << "Writes the outputs of an Info file, byte for byte what the FILE WRITE Menu writes\n"
        "for the design loaded and shown with the status line off. FILE \"-\" is standard\n"
        "output when only one output is asked for.\n\n";
  char line[160];
  for (const OutputOption& o : kOutputs) {
    std::snprintf(line, sizeof line, "  %-18s %s\n", (std::string(o.option) + " FILE").c_str(), o.text);
    to << line;
  }
  for (const HelpLine& h : kOtherOptions) {
    std::snprintf(line, sizeof line, "  %-18s %s\n", h.option, h.text);
    to << line;
  }
  to << "\nExit status: 0 all written, 1 a file could not be read or written (nothing is\n"
        "written then), 2 wrong arguments. With --try: the form's own, 0 when it was\n"
        "accepted or cancelled, 1 when it could not be built or run.\n";
}

int usage(const std::string& why) { return cli::usage(kName, print_usage, why); }
int fail(const std::string& file, const std::string& what) { return cli::fail(kName, file, what); }

// What names one file: an existing one by its device and inode (links and
// other spellings of its name lead there too), a new one by its directory's
// real path and its name.
std::string file_identity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  const size_t slash = path.find_last_of('/');
  char real[PATH_MAX];
  if (!::realpath(cli::directory_of(path).c_str(), real)) return "path:" + path;
  return std::string("path:") + real + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// An output that is not a regular file (a device, a FIFO, a terminal)
// cannot be replaced: it is written as it is.
bool is_stream(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool write_all(int fd, const Bytes& data, std::string& error) {
  for (size_t done = 0; done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    done += size_t(n);
  }
  return true;
}

bool write_stream(const Output& o, std::string& error) {
  const int fd = ::open(o.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool ok = write_all(fd, o.data, error);
  if (::close(fd) != 0 && ok) {
    error = std::strerror(errno);
    return false;
  }
  return ok;
}

// Writes the whole output to a new file beside its place (beside a symlink's
// target), with the mode and owner of the file it replaces.
bool write_temp(Output& o, std::string& error) {
  if (o.file.begin_path(o.path) != dos::Replacement::Begun::kReady || o.file.write(o.data.data(), o.data.size()) != 0) {
    error = dos::last_reason();
    return false;
  }
  return true;
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes the one output asked for to standard output.
int write_stdout(const Bytes& data) {
  std::string error;
  return write_all(STDOUT_FILENO, data, error) ? 0 : fail("standard output", "cannot write: " + error);
}

const char kStdout[] = "-";

// --try: the form runs on this process's terminal; the compile as the
// headless backend runs it.
volatile pid_t g_child = 0;
termios g_terminal;
bool g_have_terminal = false;

class TryBackend final : public headless::Headless {
 public:
  TryBackend() { run_programs = true; }
  int run_full_screen(const proc::Command& command) override {
    const int status = proc::run_waiting(command, &g_child);
    // A form that ended badly may leave the terminal in its own modes.
    if (g_have_terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminal);
    return status;
  }
  int run_gathering(const proc::Command& command, std::string& output) override {
    return proc::run_gathering(command, output, &g_child);
  }
  int full_screen_rows() const override {
    winsize ws{};
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 ? ws.ws_row : 0;
  }
};

// A signal that ends the tool during a try ends the form or the compile
// too, removes the private directory and puts the terminal back.
void on_try_signal(int sig) {
  const pid_t child = g_child;
  if (child > 0) {
    ::kill(-child, SIGHUP);
    ::kill(child, SIGHUP);
    int st;
    while (::waitpid(child, &st, 0) < 0 && errno == EINTR) {
    }
  }
  proc::remove_private_dirs_now();
  if (g_have_terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminal);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

int try_from_shell(const std::string& input) {
  g_have_terminal = tcgetattr(STDIN_FILENO, &g_terminal) == 0;
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) std::signal(sig, on_try_signal);
  const std::string hbmk2 = tryit::find_hbmk2("");
  const tryit::Plan plan = tryit::plan_of(absorbed_design(), input, program_of_design(CodeStyle::kHarbour, input), true);
  const tryit::Result r = tryit::try_plan(plan, hbmk2, pc::backend().full_screen_rows(), nullptr);
  std::cerr << r.message << "\n";
  for (const tryit::CompileMessage& e : r.errors) {
    std::cerr << "  " << e.text << "\n";
    if (e.line > 0) std::cerr << "    " << e.line << ": " << e.source << "\n";
  }
  return r.step == tryit::Result::Step::kRan ? r.status : 1;
}
}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit fails like any other write.
  std::signal(SIGXFSZ, SIG_IGN);
  std::string input;
  std::vector<Output> outputs;
  int rows = 25;
  bool rows_given = false, try_form = false;
  TextBytes text_as = TextBytes::kCp437;
  CodeStyle style = CodeStyle::kDbase;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    bool matched = false;
    for (auto& o : kOutputs) {
      if (a != o.option) continue;
      if (i + 1 >= argc) return usage(a + " needs a file name");
      outputs.push_back({o.kind, argv[++i], {}, dos::Replacement()});
      matched = true;
    }
    if (matched) continue;
    if (a == "--rows") {
      if (i + 1 >= argc) return usage("--rows needs 25, 43 or 50");
      std::string v = argv[++i];
      if (v != "25" && v != "43" && v != "50") return usage("--rows takes 25, 43 or 50");
      rows = std::atoi(v.c_str());
      rows_given = true;
    } else if (a == "--style") {
      if (i + 1 >= argc) return usage("--style needs dbase or harbour");
      const std::string v = argv[++i];
      if (v != "dbase" && v != "harbour") return usage("--style takes dbase or harbour");
      style = v == "harbour" ? CodeStyle::kHarbour : CodeStyle::kDbase;
    } else if (a == "--try") {
      try_form = true;
    } else if (a == "--utf8") {
      text_as = TextBytes::kUtf8;
    } else if (a == "--help" || a == "-h") {
      print_help(std::cout);
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option: " + a);
    } else {
      if (!input.empty()) return usage("more than one Info file");
      input = a;
    }
  }
  if (input.empty()) return usage("no Info file given");
  if (try_form && !outputs.empty()) return usage("--try writes no files: give it alone");
  const bool to_stdout = outputs.size() == 1 && outputs[0].path == kStdout;
  for (auto& o : outputs) {
    if (o.path == kStdout && !to_stdout) return usage("\"-\" (standard output) takes the only output asked for");
    if (o.path == kStdout && o.kind == Kind::kMem) return usage("--mem needs a file name: it names the variable");
    if (o.path == kStdout && o.kind == Kind::kClipperMem)
      return usage("--clipper-mem needs a file name: it names the variable");
    // The MEM file's variable is named by its base name.
    const std::string base = o.path.substr(o.path.find_last_of('/') == std::string::npos ? 0 : o.path.find_last_of('/') + 1);
    if ((o.kind == Kind::kMem || o.kind == Kind::kClipperMem) && (base.empty() || base[0] == '.'))
      return usage(std::string(o.kind == Kind::kMem ? "--mem" : "--clipper-mem") +
                   " needs a file name with a name before its dot: it names the variable");
  }

  // An output over the input, or two outputs into one file, would destroy
  // what the other holds.
  const std::string input_id = file_identity(input);
  for (size_t i = 0; i < outputs.size(); i++) {
    if (outputs[i].path == kStdout || is_stream(outputs[i].path)) continue;
    const std::string id = file_identity(outputs[i].path);
    if (id == input_id) return usage(outputs[i].path + " is the Info file itself: it would be overwritten");
    for (size_t j = 0; j < i; j++)
      if (!is_stream(outputs[j].path) && file_identity(outputs[j].path) == id)
        return usage(outputs[i].path + " and " + outputs[j].path + " are one file: each output needs its own");
  }

  Bytes data;
  std::string error;
  const std::string too_long = "larger than any Info file can be (" + std::to_string(kInfoMaxBytes) + " bytes at most)";
  if (!read_input(input, data, error, kInfoMaxBytes, too_long)) return fail(input, "cannot read: " + error);
  // The checks of the interactive load, without its questions.
  const std::optional<int16_t> version = info_version(data.data(), data.size());
  if (version && !info_version_known(*version))
    return fail(input, "Info file version " + std::to_string(*version) + " is not known");
  const InfoReadResult read = decode_info(data.data(), data.size());
  if (read.status != InfoStatus::kOk) return fail(input, "not a readable Info file (" + read.why + ")");
  if (read.design.cells.size() > size_t(kHeapLimit)) return fail(input, "the design does not fit into the screen heap");
  // A try shows the design at its own size.
  if (try_form && !rows_given && !read.design.layers.empty()) {
    const int design_rows = read.design.layers[0].rect.bottom + 1;
    rows = design_rows > 43 ? 50 : design_rows > 25 ? 43 : 25;
  }

  // The program on the headless backend: started, the status line off (F5),
  // the design loaded as the FILE LOAD Menu loads it.
  TryBackend hl;
  pc::power_on(rows == 43 ? pc::Adapter::EGA : pc::Adapter::VGA, rows);
  pc::set_backend(&hl);
  reset_state();
  hl.keys.push_back(0x3920);  // answers the message of a help file not found
  int loaded = 0;
  try {
    startup();
    hl.keys.clear();
    hl.next_key = 0;
    set_mode(Mode::StatusLine, 0);
    repaint_layer_rect(Display.modes.status_area);
    loaded = load_info_bytes(data.data(), data.size(), 0);
  } catch (const headless::KeysExhausted&) {
    loaded = 0;
  } catch (const headless::ProgramExit&) {
    loaded = 0;
  }
  if (loaded != 1) return fail(input, "the design could not be loaded");
  // At the heap limit the program's next step deletes the newest box.
  if (Display.heap.top >= kHeapLimit) return fail(input, "the design fills the screen heap");
  if (try_form) {
    const int status = try_from_shell(input);
    pc::set_backend(nullptr);
    return status;
  }

  const Layer& bg = Display.lay.layers[0];
  for (auto& o : outputs) {
    switch (o.kind) {
      // On standard output the Harbour procedure is named after the Info file.
      case Kind::kPrg: o.data = bytes_of(program_of_design(style, o.path == kStdout ? input : o.path)); break;
      case Kind::kAns: o.data = ansi_bytes(Display.video.rows, Display.video.cols, text_as); break;
      case Kind::kImg: o.data = image_bytes(bg.rect.bottom + 1, bg.rect.right + 1, false); break;
      case Kind::kKpx: o.data = image_bytes(bg.rect.bottom + 1, bg.rect.right + 1, true); break;
      case Kind::kTxt: o.data = text_bytes(Display.video.rows, Display.video.cols, text_as); break;
      case Kind::kMem: o.data = mem_bytes(o.path.c_str()); break;
      case Kind::kClipperMem: o.data = clipper_mem_bytes(o.path.c_str(), Display.video.rows, Display.video.cols); break;
    }
  }
  pc::set_backend(nullptr);
  if (to_stdout) return write_stdout(outputs[0].data);

  // Every output is written whole before any takes its place; on a failure
  // the outputs not yet in place remove their temporary files as they go.
  // Devices and FIFOs take their bytes once the files are staged.
  for (auto& o : outputs)
    if (!is_stream(o.path) && !write_temp(o, error)) return fail(o.path, "cannot write: " + error);
  for (auto& o : outputs)
    if (is_stream(o.path) && !write_stream(o, error)) return fail(o.path, "cannot write: " + error);
  for (auto& o : outputs) {
    if (is_stream(o.path)) continue;
    const int installed = o.file.install();
    if (installed == dos::Replacement::kChanged) return fail(o.path, "cannot write: another program wrote it meanwhile");
    if (installed != 0) return fail(o.path, "cannot write: " + dos::last_reason());
  }
  return 0;
}
