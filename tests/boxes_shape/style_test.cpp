// Border styles and box colours.
#include "boxes_shape/box_checks.h"
#include "fields/fields.h"

namespace {
// A Single box at 5,10-9,20 with "ABC" inside at 7,12.
void single_box(Session& s) {
  start_at(s, 0, 0);
  make_box(s, 5, 10, "S", times(10, "<Right>") + times(4, "<Down>"));
  type_in_box(s, 7, 12, "ABC");
}

// Runs a command that is not on a key with the given keys for its pickers.
void with_keys(Session& s, const std::string& keys, void (*command)()) {
  s.keys(keys);
  command();
  // A picker that never opens or closes early leaves keys unread, so this also proves that the
  // command asked for exactly as many keys as it was given.
  EXPECT_EQ(s.hl.next_key, s.hl.keys.size()) << "keys left over: " << keys;
}

// Both bounds are inclusive. Each cell is checked on the screen and in the Layer's own buffer, so
// the rectangle must not be covered by another box.
void expect_attrs(const Session& s, int index, int top, int left, int bottom, int right, uint8_t attr) {
  for (int r = top; r <= bottom; r++)
    for (int c = left; c <= right; c++) {
      EXPECT_EQ(s.attr(r, c), attr) << "screen " << r << "," << c;
      EXPECT_EQ(layer_attr(index, r, c), attr) << "layer " << index << " " << r << "," << c;
    }
}
}  // namespace

TEST(BorderStyle, SingleToBlankLeavesSpacesAndBack) {
  Session s;
  single_box(s);
  move_cursor(7, 15);
  with_keys(s, "B", change_border_style);
  // The reference is to the live table entry, so the checks read what the command stored there.
  const Layer& l = Display.lay.layers[1];
  EXPECT_EQ(l.style, 4);
  // The eleven glyphs are columns 10 to 20. ABC starts at column 12, so two blanks stand before
  // it, the first where the left edge was.
  for (int r = 5; r <= 9; r++) EXPECT_EQ(glyphs(s, r, 10, 11), r == 7 ? "  ABC      " : "           ") << r;
  EXPECT_EQ(layer_glyphs(1, 5, 10, 11), "           ");
  EXPECT_EQ(layer_glyphs(1, 7, 10, 11), "  ABC      ");
  EXPECT_EQ(s.beeps(), 0);
  EXPECT_TRUE(heap_in_order());
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.cursor_col(), 15);

  // The whole rectangle is the inside now: typing reaches the edge.
  type_in_box(s, 5, 10, "E");
  EXPECT_EQ(layer_char(1, 5, 10), 'E');
  // Back to a frame: drawn over whatever the edge cells held.
  with_keys(s, "D", change_border_style);
  // The E typed at 5,10 is gone, as the corner is drawn over it. ABC lies off the edge and stays,
  // as the check of row 7 shows.
  EXPECT_EQ(glyphs(s, 5, 10, 11), "╔═════════╗");
  EXPECT_EQ(layer_glyphs(1, 5, 10, 11), "╔═════════╗");
  EXPECT_EQ(layer_glyphs(1, 7, 10, 11), "║ ABC     ║");
}

TEST(BorderStyle, RefusedOrCancelled) {
  struct Case {
    int row, col;
    const char* keys;
    int beeps;
  } cases[] = {
      {7, 15, "S", 1},      // the same style again
      {7, 15, "<Esc>", 0},  // left without a choice
      {2, 2, "", 1},        // the background: no picker at all
  };
  // Each case gets a new Session, so the beeps can be compared as a plain count.
  for (const Case& c : cases) {
    Session s;
    single_box(s);
    move_cursor(c.row, c.col);
    Snapshot before = Snapshot::take(false);
    with_keys(s, c.keys, change_border_style);
    EXPECT_EQ(s.beeps(), c.beeps) << c.keys;
    expect_same(before, Snapshot::take(false));
  }
}

TEST(BorderStyle, RefusedForABoxBelowTheLastRow) {
  Session s(pc::Adapter::EGA, 43);
  start_at(s, 0, 0);
  make_box(s, 20, 10, "S", "<PgDn><Right><Right>");  // 20,10-42,12
  s.more("<Alt-E>");
  // The box was made on 43 rows and ends at row 42. With 25 rows the last one is 24, so the box
  // now runs below the screen, while the cursor at 22,11 is still inside it.
  ASSERT_EQ(Display.video.rows, 25);
  move_cursor(22, 11);
  s.more("");
  Snapshot before = Snapshot::take();
  int beeps = s.beeps();
  with_keys(s, "", change_border_style);
  // Only the difference counts here, since the earlier keys may have beeped too.
  EXPECT_EQ(s.beeps(), beeps + 1);
  expect_same(before, Snapshot::take());
}

TEST(BorderStyle, PartlyCoveredBoxGetsItsWholeFrame) {
  Session s;
  start_at(s, 0, 0);
  make_box(s, 5, 10, "S", times(20, "<Right>") + times(5, "<Down>"));  // 5,10-10,30
  make_box(s, 8, 25, "S", times(15, "<Right>") + times(4, "<Down>"));  // 8,25-12,40 above it
  move_cursor(6, 12);
  with_keys(s, "D", change_border_style);
  // Columns 25 to 30 of this row lie under the second box, so the full bottom edge can be read
  // only from the Layer.
  EXPECT_EQ(layer_glyphs(1, 10, 10, 21), "╚═══════════════════╝");
  // 8,30 is on the right edge of the first box and under the top edge of the second.
  EXPECT_EQ(layer_glyphs(1, 8, 30, 1), "║");
  // Columns 10 to 24 show the new frame, column 25 the left edge of the box above, and 26 to 30
  // its blank inside.
  EXPECT_EQ(glyphs(s, 10, 10, 21), "╚══════════════│     ") << "the box above still shows";
  EXPECT_EQ(glyphs(s, 8, 25, 6), "┌─────");
  EXPECT_EQ(glyphs(s, 5, 10, 3), "╔══");
  EXPECT_TRUE(heap_in_order());
}

TEST(BorderStyle, FrameUnderTheStatusAreaIsStored) {
  Session s;
  start_at(s, 0, 0);
  make_box(s, 0, 60, "S", "<End><Down><Down>");  // reaches under the status line
  move_cursor(1, 65);
  with_keys(s, "1", change_border_style);
  // The box spans columns 60 to 79, hence 20 glyphs. The Layer is read and not the screen, where
  // the status area hides part of the frame.
  EXPECT_EQ(layer_glyphs(1, 0, 60, 20), "╒══════════════════╕");
  EXPECT_EQ(layer_glyphs(1, 2, 60, 20), "╘══════════════════╛");
}

TEST(BoxColours, FrameOnlyThenInsideOnly) {
  Session s;
  single_box(s);
  move_cursor(7, 15);
  // The picker starts at the present colour, 0x0F or 15. Down adds 16 and Left takes 1 away: 15,
  // 31, 30, which is 0x1E.
  with_keys(s, "<Down><Left><Enter>", frame_colour_cmd);  // 30
  const Layer& l = Display.lay.layers[1];
  EXPECT_EQ(l.frame_colour, 0x1E);
  EXPECT_EQ(l.inside_colour, 0x0F);
  // The four strips make up the frame without overlap: the top and bottom rows in full, then the
  // two sides on rows 6 to 8.
  expect_attrs(s, 1, 5, 10, 5, 20, 0x1E);
  expect_attrs(s, 1, 9, 10, 9, 20, 0x1E);
  expect_attrs(s, 1, 6, 10, 8, 10, 0x1E);
  expect_attrs(s, 1, 6, 20, 8, 20, 0x1E);
  expect_attrs(s, 1, 6, 11, 8, 19, 0x0F);
  EXPECT_EQ(glyphs(s, 7, 10, 5), "│ ABC") << "characters stay";

  // This picker starts from the inside colour, still 15, and not from the frame's new 30: 15, 31,
  // 47, 46, which is 0x2E.
  with_keys(s, "<Down><Down><Left><Enter>", inside_colour_cmd);  // 46
  EXPECT_EQ(l.inside_colour, 0x2E);
  EXPECT_EQ(l.frame_colour, 0x1E);
  expect_attrs(s, 1, 6, 11, 8, 19, 0x2E);
  expect_attrs(s, 1, 5, 10, 5, 20, 0x1E);
  EXPECT_EQ(Display.lay.current_layer, 0);
  EXPECT_EQ(Display.modes.undertype, 0);
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.cursor_col(), 15);
  EXPECT_EQ(s.beeps(), 0);
}

TEST(BoxColours, AltCOnBorderAndInside) {
  Session s;
  single_box(s);
  // A new box has equal colours: Alt-C inside colours all of it.
  move_cursor(7, 15);
  s.more("<Alt-C><Down><Left><Enter>");
  expect_attrs(s, 1, 5, 10, 9, 20, 0x1E);
  // The border recolours the frame ...
  move_cursor(9, 15);
  // 9,15 is on the bottom edge, so the frame alone changes, and from here on the two colours
  // differ.
  s.more("<Alt-C><Right><Enter>");  // from 30 to 31
  EXPECT_EQ(Display.lay.layers[1].frame_colour, 0x1F);
  EXPECT_EQ(Display.lay.layers[1].inside_colour, 0x1E);
  expect_attrs(s, 1, 9, 10, 9, 20, 0x1F);
  expect_attrs(s, 1, 6, 11, 8, 19, 0x1E);
  // ... the inside the inside only, the colours being different now.
  move_cursor(7, 15);
  // The start is the inside's 30, not the frame's 31, so one step left gives 29, or 0x1D.
  s.more("<Alt-C><Left><Enter>");  // from 30 to 29
  EXPECT_EQ(Display.lay.layers[1].inside_colour, 0x1D);
  EXPECT_EQ(Display.lay.layers[1].frame_colour, 0x1F);
  expect_attrs(s, 1, 6, 11, 8, 19, 0x1D);
  expect_attrs(s, 1, 5, 10, 5, 20, 0x1F);
  EXPECT_TRUE(heap_in_order());
}

// Equal colours widen the change to the whole box only when the cursor is inside. At 5,12 it is on
// the top edge, so the inside keeps 0x0F.
TEST(BoxColours, AltCOnTheBorderOfANewBoxColoursTheFrame) {
  Session s;
  single_box(s);
  move_cursor(5, 12);
  s.more("<Alt-C><Down><Left><Enter>");
  EXPECT_EQ(Display.lay.layers[1].frame_colour, 0x1E);
  EXPECT_EQ(Display.lay.layers[1].inside_colour, 0x0F);
  expect_attrs(s, 1, 5, 10, 5, 20, 0x1E);
  expect_attrs(s, 1, 6, 11, 8, 19, 0x0F);
}

TEST(BoxColours, AltCOnTheBackgroundColoursHiddenCellsToo) {
  Session s;
  start_at(s, 0, 0);
  type_at(s, 6, 10, "hidden");
  make_box(s, 5, 8, "S", times(10, "<Right>") + "<Down><Down>");  // covers the text
  s.more("<Alt-P><Enter>");  // painting on: recolouring turns it off
  EXPECT_EQ(Display.modes.paint_colour, 0x0F);
  move_cursor(20, 40);
  s.more("<Alt-C><Down><Left><Enter>");
  EXPECT_EQ(Display.modes.paint_colour, 0);
  const Layer& bg = Display.lay.layers[0];
  EXPECT_EQ(bg.inside_colour, 0x1E);
  EXPECT_EQ(bg.frame_colour, 0x1E);
  // The cells under the box at 5,8-7,18 are included, which is why the background's buffer is read
  // and not the screen.
  for (int r = 0; r < 25; r++)
    for (int c = 0; c < 80; c++) EXPECT_EQ(layer_attr(0, r, c), 0x1E) << r << "," << c;
  EXPECT_EQ(s.attr(20, 40), 0x1E);
  EXPECT_EQ(s.attr(4, 8), 0x1E);
  EXPECT_EQ(s.attr(6, 10), 0x0F) << "the box keeps its colour";
  EXPECT_EQ(layer_attr(1, 6, 10), 0x0F);
  EXPECT_EQ(layer_glyphs(0, 6, 10, 6), "hidden");
  // The next new box takes the background's colour.
  make_box(s, 15, 15, "D", "<Right><Down>");
  EXPECT_EQ(Display.lay.layers[2].inside_colour, 0x1E);
  EXPECT_EQ(Display.lay.layers[2].frame_colour, 0x1E);
  EXPECT_EQ(s.attr(15, 15), 0x1E);
}

TEST(BoxColours, CoveredPartOfABoxIsColouredInItsBuffer) {
  Session s;
  start_at(s, 0, 0);
  make_box(s, 5, 10, "S", times(20, "<Right>") + times(5, "<Down>"));  // 5,10-10,30
  make_box(s, 8, 25, "S", times(15, "<Right>") + times(4, "<Down>"));  // 8,25-12,40 above it
  move_cursor(6, 12);
  s.more("<Alt-C><Down><Left><Enter>");
  // 9,27 is inside the first box and 10,30 is its corner, both under the second box. The colours
  // were equal, so Alt-C inside must reach both.
  EXPECT_EQ(layer_attr(1, 9, 27), 0x1E);
  EXPECT_EQ(layer_attr(1, 10, 30), 0x1E);
  EXPECT_EQ(s.attr(9, 27), 0x0F) << "the box above shows unchanged";
  EXPECT_EQ(layer_attr(2, 9, 27), 0x0F);
  // Row 7 is just above the second box, so here the new colour does show.
  EXPECT_EQ(s.attr(7, 27), 0x1E);
  EXPECT_EQ(Display.modes.undertype, 0);
}

TEST(BoxColours, RecolouringAFieldSetsItsColour) {
  Session s;
  start_at(s, 0, 0);
  add_field_layer(15, 20, 29, 0x70);
  const Layer& f = Display.lay.layers[1];
  // The colour is held in the Layer and in the field's definition. Both start at 0x70, so the
  // checks below can pass only if the recolouring changes both.
  Fields.defs[0].colour = 0x70;
  move_cursor(15, 22);
  s.more("<Alt-C><Down><Left><Enter>");  // from 112, the last row: Down stays, Left wraps to 111
  const uint8_t c = f.inside_colour;
  EXPECT_EQ(c, 111);
  EXPECT_EQ(f.frame_colour, c);
  EXPECT_EQ(Fields.defs[0].colour, c);
  expect_attrs(s, 1, 15, 20, 15, 29, c);
}

TEST(BoxColours, RefusedOrCancelled) {
  struct Case {
    const char* style;
    const char* keys;
    void (*command)();
  } cases[] = {
      {"B<Enter>", "", frame_colour_cmd},  // a Blank box has no frame: no picker
      {"S", "<Down><Esc>", frame_colour_cmd},
      {"S", "<Esc>", inside_colour_cmd},
      {"S", "<Esc>", [] { recolour_layer(); }},
  };
  for (const Case& c : cases) {
    Session s;
    start_at(s, 0, 0);
    make_box(s, 5, 10, c.style, times(5, "<Right>") + "<Down><Down>");
    move_cursor(6, 12);
    s.more("");
    Snapshot before = Snapshot::take();
    int beeps = s.beeps();
    with_keys(s, c.keys, c.command);
    // Leaving a colour picker with Esc beeps once, just as the refusal does, whereas leaving the
    // border style picker is silent.
    EXPECT_EQ(s.beeps(), beeps + 1) << c.style << c.keys;
    expect_same(before, Snapshot::take());
  }
}

TEST(BoxColours, NoLayerAbove) {
  Session s;
  start_at(s, 0, 0);
  make_box(s, 5, 10, "S", times(5, "<Right>") + "<Down><Down>");
  make_box(s, 6, 12, "S", times(5, "<Right>") + "<Down><Down>");
  struct Case {
    // The result is 1 when no Layer higher than index holds the position. The boxes are 5,10-7,15
    // and 6,12-8,17, so 6,11 is in the first only and 7,13 in both: above 1 the answer is 1 at
    // 6,11 and 0 at 7,13.
    int row, col, index, result;
  } cases[] = {{6, 11, 0, 0}, {6, 11, 1, 1}, {7, 13, 1, 0}, {7, 13, 2, 1}, {2, 2, 0, 1}};
  for (const Case& c : cases) {
    // The function takes only an index and reads the position from the cursor variables, so these
    // must be set first.
    set_cursor_vars(c.row, c.col);
    EXPECT_EQ(no_layer_above(c.index), c.result) << c.row << "," << c.col << " above " << c.index;
  }
}
