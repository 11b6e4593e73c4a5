// What is not a key (a mouse report, a resize) reaches every key wait as an
// Input of its own kind, and no loop takes it for a key: sessions with such
// inputs after every key end exactly as without them.
#include <string>
#include <vector>

#include "harness.h"

namespace {

struct Seen {
  std::string text, attrs;
  int row = 0, col = 0, beeps = 0, layers = 0, heap = 0;
  bool running = false;
  bool operator==(const Seen&) const = default;
};

Seen play(const std::vector<Input>& inputs) {
  Session s;
  s.hl.keys = inputs;
  Seen v;
  v.running = s.run("");
  v.text = headless::screen_text();
  v.attrs = headless::screen_attrs();
  v.row = s.cursor_row();
  v.col = s.cursor_col();
  v.beeps = s.beeps();
  v.layers = Display.lay.layer_count;
  v.heap = Display.heap.top;
  return v;
}

}  // namespace

TEST(Input, KeyLoopsPassOverWhatIsNotAKey) {
  // Each script goes through other key loops: typing, the menu bar, the box
  // type picker, New Box and the drag, block marking and its pop-up menu,
  // the colour grid, the help, the yes/no question, the file prompt's line
  // editor and its message, and the field dialog.
  const char* scripts[] = {
      "Hello<Home><Ctrl-Right><Del><Ins>X<Ins><BS>",
      "<F10><Right><Down><Down><Left><Esc>xy",
      "<Down><Down><Alt-B><Right><Enter><Right><Right><Right><Down><Down><Enter><F3><Right><Down><Enter>",
      "abc<Home><F6><Right><Right><Ctrl-B><F10><Down><Esc><Esc>",
      "<Alt-P><Right><Down><Enter>paint<Ctrl-Q>",
      "<F1><PgDn><Esc>z",
      "<Alt-Z>n<Esc>n",
      "<Alt-G><Down><Enter>NOSUCH<Enter><Space><Esc>",
      "<Alt-M>NAME<Enter><Esc>",
  };
  // The mouse's middle and right buttons do nothing anywhere.
  const std::vector<Input> others = {Input::mouse(InputKind::Press, MouseButton::Middle, 5, 5),
                                     Input::mouse(InputKind::Release, MouseButton::Middle, 0, 20),
                                     Input::mouse(InputKind::Drag, MouseButton::Right, 0, 79, kModCtrl),
                                     Input::resize(30, 90)};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    std::vector<Input> keys, mixed;
    std::string error;
    ASSERT_TRUE(headless::parse_keys(script, keys, error)) << error;
    for (size_t i = 0; i < keys.size(); i++) {
      mixed.push_back(keys[i]);
      mixed.push_back(others[i % others.size()]);
    }
    const Seen plain = play(keys);
    EXPECT_TRUE(plain.running);
    EXPECT_TRUE(play(mixed) == plain);
  }
}
