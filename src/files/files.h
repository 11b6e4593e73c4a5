// Files: the file-name prompt and every file format, the code generator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/info.h"
#include "files/prompt.h"

// The files module's state.
struct FilesState {
  FilePromptState prompt;
};

extern FilesState Files;

// FILE WRITE Menu
void save_info_file();
void write_fox_mem();
void write_text_file();
void write_image_file();
void generate_dbase_code();
void write_ansi_file();
void write_kpx_file();
// FILE LOAD Menu
// overlay 0 replaces the design (FILE LOAD Menu), 1 overlays it.
void load_info_file(int overlay);
void load_fox_mem();
void load_image_file();
void load_text_file();
void load_kpx_file();
// Asks for a DBF file ("DBF file name: ") and reads its field descriptors
// into the field list of Pick Field(s): 1 read, 0 Esc at the prompt, -1 the
// file not opened or not a readable DBF file (the user has been told).
int read_dbf_fields();
// The Info file named on the command line, loaded as the FILE LOAD Menu
// would load it (a name without an extension gets ".INF"); a file that
// cannot be opened or read is reported on row 1 and the design stays as it
// is. Returns 1 when the design was loaded.
int load_info_named(const std::string& name);
// Alt-O: overlay an Info file, then mend the file-name buffer and rows 0-1.
void overlay_info_cmd();

// The design as an InfoDesign: the layer table, the Cells in use and the
// whole FieldDef table with its texts.
InfoDesign capture_design();
// Everything a load does once the file has been read: the version question,
// the checks, and (overlay 0) replacing or (overlay 1) overlaying the design,
// then the repaint. Returns 1 when the design was loaded, 0 when it is as before.
int load_info_bytes(const uint8_t* data, size_t size, int overlay);
// The Info file of the design as shown (the screen is absorbed first).
std::vector<uint8_t> info_file_bytes();
// The dBASE program of the design (in flat mode, of the screen as shown).
std::string dbase_code_of_design();
