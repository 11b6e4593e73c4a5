// Which display adapter the emulated PC gets, from what the terminal can show.
#include <sys/ioctl.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/terminal.h"

namespace term {

bool terminal_has_colour(const char* term, const char* no_color) {
  // No terminfo: the environment is all there is to go on. Guessing colour
  // where there is none makes the design unreadable, so doubt means mono.
  if (no_color && *no_color) return false;
  if (!term || !*term) return false;
  std::string_view t(term);
  if (t == "dumb") return false;
  if (t.size() > 2 && t.starts_with("vt") && std::isdigit(static_cast<unsigned char>(t[2]))) return false;
  if (t.ends_with("-mono") || t.ends_with("-m")) return false;
  return true;
}

pc::Adapter choose_adapter(int rows, bool colour) {
  if (!colour) return pc::Adapter::Mono;
  // Only offer the row counts the terminal can show, so that switching to 43
  // or 50 lines is refused (with a beep) where it would not fit.
  if (rows >= 50) return pc::Adapter::VGA;
  if (rows >= 43) return pc::Adapter::EGA;
  return pc::Adapter::CGA;
}

pc::Adapter adapter_for_terminal(int fd) {
  winsize ws{};
  int rows = (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) ? ws.ws_row : 25;
  return choose_adapter(rows, terminal_has_colour(std::getenv("TERM"), std::getenv("NO_COLOR")));
}

bool terminal_erases_in_colour(const char* term, const char* tmux) {
  // tmux, often with TERM=screen, erases in colour; GNU screen does not.
  if (tmux && *tmux) return true;
  return !(term && std::string_view(term).starts_with("screen"));
}

}  // namespace term
