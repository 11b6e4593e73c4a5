// The static menu tables and their headers.
#include "block/block.h"
#include "boxes/boxes.h"
#include "core/core.h"
#include "display/keys.h"
#include "draw/draw.h"
#include "fields/fields.h"
#include "files/files.h"
#include "program/program.h"
#include "help/help.h"

namespace {
// Every menu starts with its name and a rule as long as the name; the first
// selectable entry stands one row below the rule.
constexpr MenuItem title(const char* text) { return {0, text, kTitle, 0, {}}; }
// Takes a place in the table, and so a row of the rectangle, but carries neither key nor function.
constexpr MenuItem inactive(int16_t gap, const char* text) { return {gap, text, kInactive, 0, {}}; }
// The key is handed on to the next edit_step of the main loop, so the entry and the key itself
// take one path.
constexpr MenuItem push(int16_t gap, const char* text, uint16_t k) { return {gap, text, kPushKey, k, {}}; }
constexpr MenuItem call(int16_t gap, const char* text, void (*fn)()) {
  return {gap, text, kCall, 1, {fn, nullptr, nullptr}};
}
// Keeps the address of the flag, not its value, so the table stays constant while the mode
// changes; flag and flip must belong to the same mode.
constexpr MenuItem toggle(int16_t gap, const char* text, const int16_t* flag, void (*flip)()) {
  return {gap, text, kToggle, 1, {flip, flag, nullptr}};
}
constexpr MenuItem sub(int16_t gap, const char* text, Menu* m) { return {gap, text, kSubMenu, 0, {nullptr, nullptr, m}}; }

// Adjacent literals are joined, so a longer rule is RULE9 plus the missing bytes: "BOX/FIELD MENU"
// has 14 characters, hence 9 + 5.
#define RULE9 "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"

// The line entries push their keys, so the draw modes they set stand once, in the main loop's
// command table.
const MenuItem kDrawItems[] = {
    title("DRAW MENU"),
    title(RULE9),
    push(1, "Double Lines", key::CtrlD),
    push(0, "Single Lines", key::CtrlS),
    toggle(0, "Toggle Auto-Join", &Display.modes.autojoin, [] { flip_mode(Mode::Autojoin); }),
    call(0, "Any Character", any_character_cmd),
    push(0, "Join Lines At Cursor", key::CtrlJ),
    call(0, "Make All Lines Join", join_all),
    call(0, "Paint w/Color", paint_colour_cmd),
    push(0, "Quit All Drawing", key::CtrlQ),
};

// A call entry takes a function without arguments, so pick_fields gets its reader through a
// lambda.
constexpr MenuItem kBoxFieldItems[] = {
    title("BOX/FIELD MENU"),
    title(RULE9 "\xC4\xC4\xC4\xC4\xC4"),
    call(1, "New Box", new_box),
    push(0, "Drag Box/Field", key::F3),
    push(0, "Copy Box/Field", key::F8),
    call(0, "Size Box", size_box),
    call(0, "Border Style", change_border_style),
    call(0, "Inside Color", inside_colour_cmd),
    call(0, "Frame (border) Color", frame_colour_cmd),
    inactive(0, "Add/Change Title"),
    push(0, "Unbox (leave contents)", key::CtrlU),
    call(0, "Leak Text From Below", leak_text),
    push(0, "Delete Box/Field", key::AltD),
    call(0, "Pick Field(s)", [] { pick_fields(read_dbf_fields); }),
    push(0, "Make New Field/Memvar", key::AltM),
    push(0, "ZOOM Field/Box", key::F9),
};

// Both submenus are the same Menu objects that Alt-G and F2 open directly.
constexpr MenuItem kFilesItems[] = {
    title("FILES MENU"),
    title(RULE9 "\xC4"),
    sub(1, "Load File", &Ui.menu.file_load),
    sub(0, "Write File (Codegen)", &Ui.menu.file_write),
    push(0, "Overlay Info File", key::AltO),
};

// ZAP and EXIT push their keys instead of calling empty_design or exit_program, which keeps the
// questions cmd_zap and cmd_exit ask first.
const MenuItem kPotluckItems[] = {
    title("POTLUCK MENU"),
    title(RULE9 "\xC4\xC4\xC4"),
    inactive(1, "Default Colors"),
    call(0, "Code Style", choose_code_style),
    push(0, "Try It", key::AltT),
    push(0, "ZAP Screen", key::AltZ),
    toggle(0, "\"Undertype\"", &Display.modes.undertype, [] { flip_mode(Mode::Undertype); }),
    toggle(0, "\"Flat Mode\"", &Display.modes.flat, [] { flip_mode(Mode::Flat); }),
    push(0, "Block Mark Mode", key::F6),
    call(0, "EGA Lines (43/25)", toggle_ega_lines),
    call(0, "Monitor Switch", switch_monitor),
    push(0, "Snow Supression", key::AltS),
    call(0, "Load DOS", dos_shell),
    push(0, "EXIT Solkaver", key::Esc),
};

constexpr MenuItem kFileWriteItems[] = {
    title("\x04 FILE WRITE Menu \x04"),
    title(RULE9 "\xC4\xC4\xC4\xC4\xC4\xC4"),
    call(1, "Info File", save_info_file),
    call(0, "Fox MEM File", save_mem_file),
    call(0, "Clipper MEM File", save_clipper_mem_file),
    call(0, "Text (ASCII)", save_text),
    call(0, "Screen Image (Flat)", save_image),
    call(0, "dBASE CODE", generate_dbase_code),
    call(0, "ANSI", save_ansi),
    call(0, "KPX format", save_kpx_image),
};

constexpr MenuItem kFileLoadItems[] = {
    title("\x04 FILE LOAD Menu \x04"),
    title(RULE9 "\xC4\xC4\xC4\xC4\xC4"),
    call(1, "Info File", [] { load_info_file(0); }),
    call(0, "Fox MEM File", load_mem_file),
    call(0, "Clipper MEM File", load_clipper_mem_file),
    call(0, "Screen Image (Flat)", load_image),
    call(0, "Text (ASCII)", load_text),
    call(0, "KPX format", load_kpx_image),
    call(0, "Program (PRG) File", load_program_file),
};

// F3 and F8 stand in the box/field menu too, under other labels: whoever reads the key decides
// what it does, not this table.
constexpr MenuItem kBlockItems[] = {
    title("BLOCK MENU"),
    title(RULE9 "\xC4"),
    push(1, "Drag Text/Fields", key::F3),
    push(0, "Copy Text/Move Fields", key::F8),
    push(0, "Blank Text", key::CtrlB),
    push(0, "Color Block", key::AltC),
    push(0, "Fill With Character", key::CtrlF),
};

#undef RULE9

// N is deduced from the array itself, so the count cannot drift from the table. The Menu keeps
// only a pointer, so the items must outlive it, as these static tables do.
template <int N>
Menu header(const Rect& r, const MenuItem (&items)[N]) {
  Menu m;
  m.rect = r;
  m.item_count = int16_t(N);
  m.items = items;
  // Items 0 and 1 are the name and the rule.
  m.current = 2;
  return m;
}
}  // namespace

// The submenu entries point into Ui.menu whatever m is, so m has to be Ui.menu for them to reach
// the headers filled here.
void init_menus(MenuState& m) {
  // In each of these rectangles bottom minus top is the item count plus 3: here 10 items give 13.
  // A new entry needs a bottom one greater.
  m.draw = header(Rect{0, 0, 13, 25}, kDrawItems);
  m.box_field = header(Rect{0, 19, 19, 44}, kBoxFieldItems);
  m.files = header(Rect{0, 39, 8, 62}, kFilesItems);
  m.potluck = header(Rect{0, 58, 17, 79}, kPotluckItems);
  m.file_write = header(Rect{6, 44, 19, 66}, kFileWriteItems);
  m.file_load = header(Rect{5, 44, 17, 66}, kFileLoadItems);
  m.block = header(Rect{5, 44, 15, 68}, kBlockItems);
  m.open_windows = 0;
  m.pulldown = 0;
}
