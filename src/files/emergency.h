// The design kept when a signal ends the program, and the Info encoding of
// a design value (apart from files.h: its Design is the design value's).
#pragma once
#include <string>

#include "fields/design_value.h"
#include "files/info.h"

InfoDesign info_design(const Design& design);

// `design` written as a new Info file (never over an existing file) when it
// has changes not saved: in the working directory, else in $HOME, else in
// the temporary directory. `file` names it ("" when nothing was written);
// `why` says, when it could not be written anywhere, what each place said.
struct EmergencySave {
  std::string file;
  std::string why;
};
EmergencySave emergency_save(const Design& design);
