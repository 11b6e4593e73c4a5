// Program: what turns a design into an xBase program: the walk of the layer
// table both styles share, the dBASE III and the Harbour / Clipper styles,
// the Code Style choice and the "dBASE CODE" command. Owns ProgramState: the
// style chosen for the session.
#pragma once
#include <cstdint>
#include <string>

#include "files/info.h"
#include "files/prompt.h"

// The styles of program "dBASE CODE" writes.
enum class CodeStyle : int16_t { kDbase = 0, kHarbour = 1 };

struct ProgramState {
  CodeStyle code_style = CodeStyle::kDbase;  // what "dBASE CODE" writes, for the session
  ListPos prg_load;                          // FILE LOAD "Program (PRG) File"'s directory list
  std::string harbour_bin;  // the directory of Harbour's hbmk2 the user set ("": PATH)
};

extern ProgramState Programs;

// The dBASE program that paints the design. With `flat_screen` set (flat
// mode), only the background is walked and its Cells come from that screen
// (`screen_rows` rows of 80 Cells) as far as it reaches.
std::string dbase_code(const InfoDesign& design, const Cell* flat_screen = nullptr, int screen_rows = 0);
// The dBASE colour text of an attribute ("W+/B", "GR+/R*", ...).
std::string colour_string(uint8_t attr);

// The Harbour / Clipper program that paints the design: a procedure named
// after `file_name` (its base name, made an identifier). `flat_screen` as above.
std::string harbour_code(const InfoDesign& design, const std::string& file_name, const Cell* flat_screen = nullptr,
                         int screen_rows = 0);
std::string harbour_procedure_name(const std::string& file_name);

std::string program_code(CodeStyle style, const InfoDesign& design, const std::string& file_name,
                         const Cell* flat_screen = nullptr, int screen_rows = 0);

// FILE WRITE "dBASE CODE": asks for the file and writes the design's program
// in the session's style.
void generate_dbase_code();
// FILE LOAD "Program (PRG) File": asks for a program and replaces the design
// by what its screen statements paint (as a load of an Info file replaces it).
void load_program_file();
// The same for a program's bytes (its name gives the directory its tables
// are looked for in): 1 loaded, 0 refused with a message, nothing changed.
int load_program_bytes(const uint8_t* data, size_t size, const std::string& name);
// POTLUCK "Code Style": picks the style of program "dBASE CODE" writes.
void choose_code_style();
// The program of the design in a style, as "dBASE CODE" writes it into
// `file_name`: the screen absorbed into a copy of the design (the design
// itself stays as it is); in flat mode the program paints the screen as the
// Layers show it.
std::string program_of_design(CodeStyle style, const std::string& file_name);
