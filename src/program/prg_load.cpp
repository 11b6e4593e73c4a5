// FILE LOAD "Program (PRG) File": a program's screen read into a design,
// which then takes the way of every load of an Info file.
#include <string>

#include "display/display.h"
#include "files/files.h"
#include "files/prompt.h"
#include "program/prg_reader.h"
#include "program/program.h"

namespace {
constexpr char kNotAProgram[] = "Not an xBase program, nothing loaded...press any key";
constexpr char kPaintsNothing[] = "The program paints nothing, nothing loaded...press any key";

// The tables a program opens lie beside it.
std::string directory_of(const std::string& name) {
  const size_t part = name.find_last_of("\\/:");
  return part == std::string::npos ? std::string() : name.substr(0, part + 1);
}
}  // namespace

int load_program_bytes(const uint8_t* data, size_t size, const std::string& name) {
  PrgOptions options;
  options.rows = Display.video.rows;
  const std::string dir = directory_of(name);
  options.open_table = [dir](const std::string& table) -> std::optional<std::vector<uint8_t>> {
    const FileRead read = read_file_named(dir + table);
    if (!read) return std::nullopt;
    return read.bytes;
  };
  const PrgRead read = read_prg(data, size, options);
  if (!read) {
    show_message(read.outcome == PrgRead::Outcome::kPaintsNothing ? kPaintsNothing : kNotAProgram);
    return 0;
  }
  const std::vector<uint8_t> info = encode_info(read.design);
  // Over changes not saved the user is asked first, as for every load.
  if (!load_info_bytes(info.data(), info.size(), 0, true)) return 0;
  if (!read.notes.empty()) {
    const std::string told = "Program read; " + std::to_string(read.notes.size()) +
                             (read.notes.size() == 1 ? " line" : " lines") + " not taken (solkaver-import lists them)...press any key";
    show_message(told.c_str());
  }
  return 1;
}

void load_program_file() {
  const FileRead file = ask_and_read(Files.prompt.current_name, "Program file to read: ", "PRG", Programs.prg_load);
  if (file) load_program_bytes(file.bytes.data(), file.bytes.size(), file.name);
}
