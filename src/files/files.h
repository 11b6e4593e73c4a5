// Files: the file-name prompt with the directory list and backups, the Info
// file, the screen files and the DBF file of Pick
// Field(s). Owns FilesState: the prompt's names, list positions and the save
// in progress.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/info.h"
#include "files/prompt.h"
#include "files/screens.h"

// The files module's state.
struct FilesState {
  FilePromptState prompt;
  // The Info bytes of the design as last saved to or loaded from an Info
  // file; none yet means the design started empty.
  std::vector<uint8_t> last_info;
  bool have_last_info = false;
  // The tables the Info encoding was last made from and what it told: the
  // title asks at every key wait, and the tables are compared much faster
  // than they are encoded.
  std::vector<uint8_t> checked_tables;
  bool checked_modified = false;
  // The version of each file this program last loaded or saved, by its
  // Linux path: a save over one that has changed since asks first.
  std::map<std::string, dos::FileStamp> known_files;
};

extern FilesState Files;

// FILE WRITE Menu (and the screen files of files/screens.h)
void save_info_file();
// FILE LOAD Menu
// overlay 0 replaces the design (FILE LOAD Menu), 1 overlays it.
void load_info_file(int overlay);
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
InfoDesign capture_info_design();
// Everything a load does once the file has been read: the version question,
// the checks, and (overlay 0) replacing or (overlay 1) overlaying the design,
// then the repaint. Returns 1 when the design was loaded, 0 when it is as before.
// `ask_over_changes`: a replaced design with changes not saved is given up
// only when the user says so (the commands ask; the design's own callers
// know what they replace).
int load_info_bytes(const uint8_t* data, size_t size, int overlay, bool ask_over_changes = false);
// The design with the screen absorbed into it, as the Info save and the
// programs take it (not in flat mode: the Layers keep their own Cells).
InfoDesign absorbed_design();
// The same taken from a copy: the design itself stays as it is.
InfoDesign absorbed_design_copy();
// The Info file of the design as shown (the screen is absorbed first).
std::vector<uint8_t> info_file_bytes();

// The design has changes not saved in an Info file: it differs from what was
// last saved to or loaded from one (or, before any, from an empty design).
bool design_modified();
// Before a load replaces a design with changes not saved (and not empty), the user is asked
// "Changes not saved: load anyway? (Y/N)" (`flat` as for a pop-up): true to go on.
bool may_discard_design(bool flat = flat_mode());
// The Info file just written holds `bytes`; the design just loaded from one
// is the one shown now.
void note_info_saved(std::vector<uint8_t> bytes);
void note_info_loaded();
// The terminal title: the program, the current file name and, while the
// design is modified, a mark.
std::string design_title();
// The emergency save of a design value: files/emergency.h.
