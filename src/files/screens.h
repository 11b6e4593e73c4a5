// The screen files: flat and KPX images, text, ANSI and FoxBASE memory files.
// Each works on the screen as shown; each load replaces the whole design by
// one background Layer holding the picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/display.h"

void save_image();
void load_image();
void save_kpx_image();
void load_kpx_image();
void save_text();
void load_text();
void save_ansi();
void save_mem_file();
void load_mem_file();
void save_clipper_mem_file();
void load_clipper_mem_file();

// What the files hold, built from a picture of the text page: its Cells row
// by row, 80 to a row, from the top left (a Cell past its end is 0). The
// picture may be the screen as shown (shown_page), or a design's composed
// screen. Without a picture, each takes the screen as shown now.
// `rows` and `cols` are the part of the page an image covers.
std::vector<Cell> shown_page(int cells);
std::vector<uint8_t> image_bytes(const std::vector<Cell>& page, int rows, int cols, bool kpx);
std::vector<uint8_t> image_bytes(int rows, int cols, bool kpx);
// The text and ANSI files hold the screen's characters as code page 437
// bytes; kUtf8 writes each character's glyph in UTF-8 instead (a terminal or
// an editor of today shows it as the PC did; cells 0x01-0x1F and 0x7F too),
// and the ANSI file then ends with a reset.
enum class TextBytes { kCp437, kUtf8 };
std::vector<uint8_t> text_bytes(const std::vector<Cell>& page, int rows, int cols, TextBytes as = TextBytes::kCp437);
std::vector<uint8_t> text_bytes(int rows, int cols, TextBytes as = TextBytes::kCp437);
std::vector<uint8_t> ansi_bytes(const std::vector<Cell>& page, int rows, int cols, TextBytes as = TextBytes::kCp437);
std::vector<uint8_t> ansi_bytes(int rows, int cols, TextBytes as = TextBytes::kCp437);
// `name` is the file's name as typed; the variable is named after its base name.
std::vector<uint8_t> mem_bytes(const std::vector<Cell>& page, const char* name);
std::vector<uint8_t> mem_bytes(const char* name);
// Clipper's memory file of the screen: one character variable, named as the
// FoxBASE file's is, holding `rows` by `cols` Cells (character, attribute).
std::vector<uint8_t> clipper_mem_bytes(const std::vector<Cell>& page, const char* name, int rows, int cols);
std::vector<uint8_t> clipper_mem_bytes(const char* name, int rows, int cols);
// The first character variable of a Clipper memory file that holds a whole
// screen of 80 columns and 25, 43 or 50 rows; nothing when the file is
// damaged or holds no such variable.
std::optional<std::vector<uint8_t>> clipper_mem_screen(const uint8_t* data, size_t size);

// Empties the design: the screen cleared in the background's colour, the
// background the only Layer (its Cells that blank screen until the loaded
// one is taken in), no fields. A design with changes not saved is given up
// only when the user says so: false when not.
bool discard_design();
