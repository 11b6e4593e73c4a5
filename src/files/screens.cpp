// The screen files (images, text, ANSI, memory variables) are not built yet:
// their commands refuse with the warning beep.
#include "display/display.h"
#include "files/files.h"

void write_fox_mem() { beep(); }
void write_text_file() { beep(); }
void write_image_file() { beep(); }
void write_ansi_file() { beep(); }
void write_kpx_file() { beep(); }
void load_fox_mem() { beep(); }
void load_image_file() { beep(); }
void load_text_file() { beep(); }
void load_kpx_file() { beep(); }
