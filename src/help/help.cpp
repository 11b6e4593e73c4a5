// The help viewer: one screen picture read from "solkaver.hlp" at start-up
// and shown over whatever is on the screen when F1 is pressed.
#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "help/help.h"
#include "display/keys.h"
#include "ui/ui.h"
#include "platform/dos.h"

HelpState Help;

namespace {

const char* const kHelpName = "solkaver.hlp";

// The directories searched, in order: the working directory (""), then those
// of PATH, then the program's own directory and the share directory beside it.
std::vector<std::string> help_dirs() {
  std::vector<std::string> dirs = {""};
  if (const char* path = dos::get_env("PATH")) {
    // A PATH with ';' is written the DOS way (drive letters may carry ':').
    std::string p = path;
    char sep = p.find(';') != std::string::npos ? ';' : ':';
    size_t pos = 0;
    while (pos <= p.size()) {
      size_t end = p.find(sep, pos);
      if (end == std::string::npos) end = p.size();
      // An empty entry names the working directory, already searched.
      if (end > pos) dirs.push_back(p.substr(pos, end - pos));
      pos = end + 1;
    }
  }
  if (Help.look_in_program_dir) {
    std::string dir = dos::program_dir();
    // An installed program (PREFIX/bin) keeps its help in PREFIX/share/solkaver.
    if (!dir.empty()) dirs.insert(dirs.end(), {dir, dir + "/../share/solkaver"});
  }
  return dirs;
}

std::string in_dir(const std::string& dir) {
  if (dir.empty()) return kHelpName;
  char last = dir.back();
  return (last == '/' || last == '\\' || last == ':') ? dir + kHelpName : dir + "/" + kHelpName;
}

// The help file is only ever read, so it is opened read-only: an installed
// copy without write permission serves as well. Every directory is first
// asked for the name as given and in upper case, which costs a lookup each;
// only when no directory has either is each read through for the name in
// any case, which costs as much as the directory is long (PATH holds long
// ones, such as /usr/bin).
int open_help_file() {
  const std::vector<std::string> dirs = help_dirs();
  for (const std::string& dir : dirs)
    if (int h = dos::open_without_listing(in_dir(dir), dos::kRead); h >= 0) return h;
  for (const std::string& dir : dirs)
    if (int h = dos::open(in_dir(dir), dos::kRead); h >= 0) return h;
  return -1;
}

// Reads the first 6880 bytes (fewer when the file is shorter; the rest of
// the image stays zero). A read error counts as a file that cannot be read.
bool read_image(int h) {
  int got = 0;
  while (got < kHelpBytes) {
    int n = dos::read(h, Help.image + got, kHelpBytes - got);
    if (n < 0) {
      std::memset(Help.image, 0, sizeof Help.image);
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  return true;
}

// Cell i of the help image in reading order, for a page that starts at
// image row `first_row`; a screen taller than the rest of the image (50
// rows, or the second page on 25) shows black below it.
Cell image_cell(int i, int first_row = 0) {
  i += first_row * Display.video.cols;
  if (i < 0 || i >= kHelpBytes / 2) return 0;
  return Cell(Help.image[2 * i] | (Help.image[2 * i + 1] << 8));
}

// A screen shorter than the image shows it a page at a time: the first
// page is the image's first kHelpPageRows rows, the second the rest.
bool has_pages() { return Display.video.rows < kHelpRows; }

int screen_cells() { return Display.video.rows * Display.video.cols; }

// Both pages in view: their footers offer no other page. A footer's words
// between the frame's corners give way to the frame line and a footer of
// what closes the help, in the colours the image gives them.
void footer_without_pages(std::vector<Cell>& cells, int row) {
  const int cols = Display.video.cols;
  if (cols < 3 || size_t((row + 1) * cols) > cells.size()) return;
  Cell* r = cells.data() + row * cols;
  // Only a footer that offers a page (PgDn, PgUp) is replaced; any other
  // help file is shown as it is.
  std::string text_of_row;
  for (int c = 0; c < cols; c++) text_of_row += char(r[c] & 0xFF);
  if (text_of_row.find("PgDn:") == std::string::npos && text_of_row.find("PgUp:") == std::string::npos) return;
  const uint16_t line = uint16_t(r[1] & 0xFF00), words = uint16_t(r[cols / 2] & 0xFF00);
  for (int c = 1; c < cols - 1; c++) r[c] = Cell(line | 0xCD);
  const std::string text = " any key closes help ";
  const int from = (cols - int(text.size())) / 2;
  for (size_t i = 0; i < text.size(); i++) r[from + int(i)] = Cell(words | uint8_t(text[i]));
}

// The screen's Cells of the page that starts at image row `first_row`.
std::vector<Cell> page_cells(int first_row) {
  std::vector<Cell> cells(static_cast<size_t>(screen_cells()));
  for (size_t i = 0; i < cells.size(); i++) cells[i] = image_cell(int(i), first_row);
  if (!has_pages() && first_row == 0)
    for (int row : {kHelpPageRows - 1, kHelpRows - 1}) footer_without_pages(cells, row);
  return cells;
}

void write_screen(int i, Cell c) {
  set_cursor_vars(i / Display.video.cols, i % Display.video.cols);
  write_cell(c);
}

Cell read_screen(int i) {
  set_cursor_vars(i / Display.video.cols, i % Display.video.cols);
  return read_cell();
}

// The first Cell of the heap that is free: above the heap top and above the
// Layer buffers (a block being dragged keeps its Cells just above the heap
// top without raising it).
int32_t first_free_cell() { return std::max<int32_t>(Display.heap.top, layer_buffers_end()); }

enum class Shown { Nothing, Layer, Buffer, AboveHeap };

// How the help was put up; when it goes (at the end of its scope, or at
// take_away) the screen comes back. When the run unwinds instead, only the
// heap and the layer table come back: nothing is drawn.
struct Showing {
  Shown how = Shown::Nothing;
  int32_t image_block = 0;  // Layer: where the image's Cells lie in the save heap
  Layer spare;              // Layer: the record the temporary Layer displaced
  NewestSave newest;        // Layer: the heap's newest save before the help's
  int32_t above_heap = 0;   // AboveHeap: where the screen was put
  std::optional<PopUp> screen;  // Layer: the screen under the help
  TopLayer layer;               // Layer: the help image's Layer
  const int unwinding = std::uncaught_exceptions();
  Showing() = default;
  ~Showing() { take_away(); }
  void take_away();
  Showing(const Showing&) = delete;
  Showing& operator=(const Showing&) = delete;
};

// Snow-safe showing through the layer table: the screen is saved as a
// pop-up, the image goes into the save heap as a plain block right above
// that save, and a temporary Layer over the whole screen with that block as
// its Cells is repainted through the snow-safe writes. The block is dropped
// and the Layer removed before the screen is restored. Needs a free slot
// above the table, room for the save and the block, and no Layer buffer
// above the heap top.
bool show_through_layer(Showing& s) {
  const int n = screen_cells();
  const int slot = spare_index(Spare::Working);
  if (slot < 1 || slot >= kMaxLayers) return false;
  if (first_free_cell() > Display.heap.top) return false;
  if (long(n) + 4 + n > kHeapCells - Display.heap.top) return false;
  s.newest = newest_save();
  s.screen.emplace(screen_rect(), kStyleBlank, false);
  if (!s.screen->open()) return false;
  s.image_block = push_cells(page_cells(0).data(), n);
  s.how = Shown::Layer;
  // The slot above the table may hold a record a command is working with.
  s.spare = spare_slot(Spare::Working);
  s.layer.append(full_screen_layer(s.image_block, 0));
  // The temporary Layer is seen whatever the flat mode.
  repaint_rect(screen_rect(), every_layer());
  return true;
}

// Straight copying: the screen goes into the help save buffer (or, without
// it, into the save heap above the heap top, which is not moved) and the
// image into video memory. write_cell honours snow suppression by itself, so
// this also serves when the layer table or the heap has no room.
bool show_by_copy(Showing& s) {
  const int n = screen_cells();
  if (Help.save_reserved && 2L * n <= kHelpSaveBytes) {
    for (int i = 0; i < n; i++) {
      Cell c = read_screen(i);
      Help.save_buffer[2 * i] = uint8_t(c & 0xFF);
      Help.save_buffer[2 * i + 1] = uint8_t(c >> 8);
    }
    s.how = Shown::Buffer;
  } else if (long(n) <= kHeapCells - first_free_cell()) {
    s.above_heap = first_free_cell();
    std::vector<Cell> screen(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) screen[size_t(i)] = read_screen(i);
    stash_cells(s.above_heap, screen.data(), n);
    s.how = Shown::AboveHeap;
  } else {
    return false;
  }
  const std::vector<Cell> page = page_cells(0);
  for (int i = 0; i < n; i++) write_screen(i, page[size_t(i)]);
  return true;
}

// Puts page `first_row` of the image where the first page was shown.
void show_page(const Showing& s, int first_row) {
  const int n = screen_cells();
  if (s.how == Shown::Layer) {
    overwrite_cells(s.image_block, page_cells(first_row).data(), n);
    repaint_rect(screen_rect(), every_layer());
  } else {
    const std::vector<Cell> page = page_cells(first_row);
    for (int i = 0; i < n; i++) write_screen(i, page[size_t(i)]);
  }
}

// Waits for the key that closes the help. PgDn and PgUp turn the page on
// a short screen and leave a tall one (both pages in view) as it is; F1
// only beeps (in read_key).
void page_until_closed(const Showing& s) {
  int first_row = 0;
  for (;;) {
    const uint16_t k = next_key();
    if (k != key::PgDn && k != key::PgUp) return;
    const int next = k == key::PgDn ? kHelpPageRows : 0;
    if (has_pages() && next != first_row) {
      first_row = next;
      SavedCursor corner;
      show_page(s, first_row);
    }
  }
}

void Showing::take_away() {
  const int n = screen_cells();
  const bool drawing = std::uncaught_exceptions() <= unwinding;
  const Shown was = how;
  how = Shown::Nothing;
  switch (was) {
    case Shown::Layer:
      layer.drop();
      set_spare_slot(Spare::Working, spare);
      lower_heap_top(image_block);
      screen.reset();
      put_back_newest_save(newest);
      break;
    case Shown::Buffer:
      for (int i = 0; drawing && i < n; i++)
        write_screen(i, Cell(Help.save_buffer[2 * i] | (Help.save_buffer[2 * i + 1] << 8)));
      break;
    case Shown::AboveHeap:
      for (int i = 0; drawing && i < n; i++)
        if (above_heap + i < kHeapCells) write_screen(i, Display.heap.cells[above_heap + i]);
      break;
    case Shown::Nothing:
      break;
  }
}
}  // namespace

void load_help() {
  int h = open_help_file();
  PopUp screen(screen_rect(), kStyleBlank);
  bool loaded = false;
  if (h >= 0) {
    loaded = read_image(h);
    dos::close(h);
  }
  if (loaded) {
    Help.available = 1;
  } else {
    // The message moves the cursor on; the design starts with it where it was.
    SavedCursor cursor;
    move_cursor(0, 0);
    beep();
    print_string("Can't open help file...press any key to continue");
    Help.available = 0;
    next_key();
  }
}

void show_help() {
  if (!Help.available) {
    beep();
    return;
  }
  SavedCursor cursor;
  // F1 while the help is up only beeps; any other key closes it.
  Kept<int16_t> available(Help.available, 0);
  move_cursor(Display.video.rows - 1, Display.video.cols - 1);
  {
    Showing s;
    if ((Display.video.snow && show_through_layer(s)) || show_by_copy(s)) page_until_closed(s);
    else beep();
  }
  cursor.restore();
}
