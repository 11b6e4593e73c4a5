// Files: the file-name prompt and every file format, the code generator.
#pragma once
#include "files/prompt.h"

// The files module's state.
struct FilesState {
  FilePromptState prompt;
};

extern FilesState Files;

// FILE WRITE Menu
void write_info_file();
void write_fox_mem();
void write_text_file();
void write_image_file();
void write_dbase_code();
void write_ansi_file();
void write_kpx_file();
// FILE LOAD Menu
void load_info_file();
void load_fox_mem();
void load_image_file();
void load_text_file();
void load_kpx_file();
// Asks for a DBF file ("DBF file name: ") and reads its field descriptors
// into the field list of Pick Field(s): 1 read, 0 Esc at the prompt, -1 the
// file not opened or not a readable DBF file (the user has been told).
int read_dbf_fields();
// Alt-O: overlay an Info file, then mend the file-name buffer and rows 0-1.
void overlay_info_cmd();
