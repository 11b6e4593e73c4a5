// The file commands are not built yet: each refuses with the warning beep.
#include "files/files.h"

#include "display/display.h"

void write_info_file() { beep(); }
void write_fox_mem() { beep(); }
void write_text_file() { beep(); }
void write_image_file() { beep(); }
void write_dbase_code() { beep(); }
void write_ansi_file() { beep(); }
void write_kpx_file() { beep(); }
void load_info_file() { beep(); }
void load_fox_mem() { beep(); }
void load_image_file() { beep(); }
void load_text_file() { beep(); }
void load_kpx_file() { beep(); }
void overlay_info_cmd() { beep(); }
