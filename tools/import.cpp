// solkaver-import: reads the screen statements of an xBase program into a
// design and saves it as an Info file, as FILE LOAD "Program (PRG) File"
// and then FILE WRITE "Info File" would; the lines not taken go to
// standard error with their reasons.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "read_input.h"
#include "core/core.h"
#include "files/files.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "program/prg_reader.h"

namespace {
using Bytes = std::vector<uint8_t>;

const char kName[] = "solkaver-import";

void print_usage(std::ostream& to) { to << "usage: " << kName << " PROGRAM.PRG [-o DESIGN.INF] [--rows 25|43|50] [--all]\n"; }

void print_help(std::ostream& to) {
  print_usage(to);
  to << "Reads the screen an xBase program paints (its @ SAY/GET, box, clear and colour\n"
        "statements, up to its first READ) into a design and writes it as an Info file.\n"
        "Every line not taken is listed on standard error with its reason.\n\n"
        "  -o DESIGN.INF      the Info file to write (default: the program's name, .INF)\n"
        "  --rows 25|43|50    the screen's rows until the program sets its own (default 25)\n"
        "  --all              read the whole file, past the first READ and procedure\n"
        "  --help             show this help and exit\n\n"
        "Exit status: 0 the design was written, 1 the program could not be read or\n"
        "paints nothing, or the Info file could not be written, 2 wrong arguments.\n";
}

// As the file prompt reads a file: far beyond any program of ours.
constexpr size_t kMaxProgramBytes = size_t(64) << 20;

int usage(const std::string& why) { return cli::usage(kName, print_usage, why); }
int fail(const std::string& file, const std::string& what) { return cli::fail(kName, file, what); }

// PROGRAM.PRG gives PROGRAM.INF beside it (prog.prg gives prog.inf).
std::string info_name(const std::string& program) {
  const size_t slash = program.find_last_of('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = program.find('.', base);
  const std::string stem = program.substr(0, dot == std::string::npos || dot == base ? program.size() : dot);
  bool lower = false;
  for (size_t i = base; i < program.size(); i++)
    if (std::islower(static_cast<unsigned char>(program[i]))) lower = true;
  return stem + (lower ? ".inf" : ".INF");
}
}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGXFSZ, SIG_IGN);
  std::string input, output;
  int rows = 25;
  bool all = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "-o") {
      if (i + 1 >= argc) return usage("-o needs a file name");
      output = argv[++i];
    } else if (a == "--rows") {
      if (i + 1 >= argc) return usage("--rows needs 25, 43 or 50");
      const std::string v = argv[++i];
      if (v != "25" && v != "43" && v != "50") return usage("--rows takes 25, 43 or 50");
      rows = std::atoi(v.c_str());
    } else if (a == "--all") {
      all = true;
    } else if (a == "--help" || a == "-h") {
      print_help(std::cout);
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option: " + a);
    } else {
      if (!input.empty()) return usage("more than one program");
      input = a;
    }
  }
  if (input.empty()) return usage("no program given");
  if (output.empty()) output = info_name(input);

  Bytes data;
  std::string error;
  const std::string too_long = "larger than " + std::to_string(kMaxProgramBytes >> 20) + " MiB, more than any program can be";
  if (!read_input(input, data, error, kMaxProgramBytes, too_long)) return fail(input, "cannot read: " + error);

  // The tables the program opens are looked for beside it, by their DOS names.
  dos::set_working_dir(cli::directory_of(input));
  PrgOptions options;
  options.rows = rows;
  options.all = all;
  options.open_table = [](const std::string& table) -> std::optional<Bytes> {
    const int handle = dos::open(table, dos::kRead);
    if (handle < 0) return std::nullopt;
    Bytes bytes;
    uint8_t buf[4096];
    for (int n; (n = dos::read(handle, buf, int(sizeof buf))) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    dos::close(handle);
    return bytes;
  };
  const PrgRead read = read_prg(data.data(), data.size(), options);
  for (const PrgNote& n : read.notes) std::cerr << input << ":" << n.line << ": " << n.why << "\n";
  if (!read) return fail(input, std::string(prg_refusal(read)) + ": nothing written");

  // The design loaded as the FILE LOAD Menu loads it, and saved as the Info save writes it.
  headless::Headless hl;
  pc::power_on(read.rows == 43 ? pc::Adapter::EGA : pc::Adapter::VGA, read.rows);
  pc::set_backend(&hl);
  reset_state();
  hl.keys.push_back(0x3920);  // answers the message of a help file not found
  Bytes info;
  int loaded = 0;
  try {
    startup();
    hl.keys.clear();
    hl.next_key = 0;
    set_mode(Mode::StatusLine, 0);
    repaint_layer_rect(Display.modes.status_area);
    const Bytes bytes = encode_info(read.design);
    loaded = load_info_bytes(bytes.data(), bytes.size(), 0);
    if (loaded) info = info_file_bytes();
  } catch (const headless::KeysExhausted&) {
    loaded = 0;
  } catch (const headless::ProgramExit&) {
    loaded = 0;
  }
  pc::set_backend(nullptr);
  if (loaded != 1) return fail(input, "the design could not be loaded");

  dos::Replacement file;
  if (file.begin_path(output) != dos::Replacement::Begun::kReady || file.write(info.data(), info.size()) != 0 ||
      file.install() != 0)
    return fail(output, "cannot write: " + std::string(std::strerror(errno ? errno : EIO)));
  return 0;
}
