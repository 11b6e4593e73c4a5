// Info files and the dBASE code generator are not built yet: their commands
// refuse with the warning beep.
#include "display/display.h"
#include "files/files.h"

void write_info_file() { beep(); }
void write_dbase_code() { beep(); }
void load_info_file() { beep(); }
void overlay_info_cmd() { beep(); }
