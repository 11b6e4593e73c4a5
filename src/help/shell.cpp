// The DOS shell: the design is put aside and an interactive command
// interpreter runs until the user types EXIT.
#include <string>
#include <vector>

#include "display/guards.h"
#include "help/help.h"
#include "ui/ui.h"
#include "platform/dos.h"
#include "platform/pc.h"

namespace {
const char* const kPromptSetting = "PROMPT=Type EXIT to return to SOLKAVER $_$n$g";

// The user's shell plays the command interpreter's part. Shells that
// understand the start-up script below run it themselves; any other (csh,
// fish, ...) is replaced by /bin/sh.
std::string command_interpreter() {
  const char* env = dos::get_env("SHELL");
  std::string shell = env && *env ? env : "/bin/sh";
  std::string base = shell.substr(shell.rfind('/') + 1);
  static const char* const kBourneFamily[] = {"sh", "bash", "dash", "zsh", "ksh", "ksh93", "mksh", "lksh",
                                              "pdksh", "ash", "yash", "posh"};
  for (const char* name : kBourneFamily)
    if (base == name) return shell;
  return "/bin/sh";
}

// Run as `SHELL -c SCRIPT solkaver SHELL DIR`, like COMSPEC /C COMMAND on DOS:
// it starts a second, interactive shell in DIR whose prompt is
// "Type EXIT to return to SOLKAVER", a line break, the current directory and
// ">", and in which EXIT (in capitals, as on DOS) leaves like exit. The
// settings go into a start-up file in a private temporary directory, made by
// mktemp; the file reads the user's own start-up file first, then removes
// the directory. Without a temporary directory the prompt is still passed on
// in PS1. Everything variable reaches the script as an argument, never as
// part of its text.
const char* const kStartScript = R"sh([ -n "${ZSH_VERSION-}" ] && emulate sh
shell=$1
[ -n "$2" ] && cd -- "$2"
d=$(mktemp -d 2>/dev/null) || d=
if [ -z "$d" ] || [ ! -d "$d" ]; then
  PS1='Type EXIT to return to SOLKAVER
$PWD>'
  export PS1
  exec "$shell" -i
fi
SOLKAVER_RCDIR=$d
export SOLKAVER_RCDIR
case ${shell##*/} in
bash)
  cat >"$d/rc" <<'EOF'
rm -rf -- "$SOLKAVER_RCDIR"; unset SOLKAVER_RCDIR
[ -f /etc/bash.bashrc ] && . /etc/bash.bashrc
[ -f ~/.bashrc ] && . ~/.bashrc
unset PROMPT_COMMAND
PS1='Type EXIT to return to SOLKAVER
$PWD>'
EXIT() { exit "$@"; }
EOF
  exec "$shell" --rcfile "$d/rc" -i ;;
zsh)
  cat >"$d/.zshenv" <<'EOF'
if [ -n "${SOLKAVER_ZDOTDIR+x}" ]; then ZDOTDIR=$SOLKAVER_ZDOTDIR; else unset ZDOTDIR; fi
[ -f "${ZDOTDIR:-$HOME}/.zshenv" ] && . "${ZDOTDIR:-$HOME}/.zshenv"
if [ -n "${ZDOTDIR+x}" ]; then SOLKAVER_ZDOTDIR=$ZDOTDIR; else unset SOLKAVER_ZDOTDIR; fi
ZDOTDIR=$SOLKAVER_RCDIR
EOF
  cat >"$d/.zshrc" <<'EOF'
if [ -n "${SOLKAVER_ZDOTDIR+x}" ]; then ZDOTDIR=$SOLKAVER_ZDOTDIR; else unset ZDOTDIR; fi
unset SOLKAVER_ZDOTDIR
rm -rf -- "$SOLKAVER_RCDIR"; unset SOLKAVER_RCDIR
[ -f "${ZDOTDIR:-$HOME}/.zshrc" ] && . "${ZDOTDIR:-$HOME}/.zshrc"
precmd_functions=()
unfunction precmd 2>/dev/null
RPS1=
PS1='Type EXIT to return to SOLKAVER
%/>'
EXIT() { exit "$@"; }
EOF
  if [ -n "${ZDOTDIR+x}" ]; then SOLKAVER_ZDOTDIR=$ZDOTDIR; export SOLKAVER_ZDOTDIR; fi
  ZDOTDIR=$d
  export ZDOTDIR
  exec "$shell" -i ;;
*)
  cat >"$d/rc" <<'EOF'
rm -rf -- "$SOLKAVER_RCDIR"; unset SOLKAVER_RCDIR
if [ -n "${SOLKAVER_ENV+x}" ]; then ENV=$SOLKAVER_ENV; else unset ENV; fi
unset SOLKAVER_ENV
[ -n "${ENV-}" ] && [ -r "$ENV" ] && . "$ENV"
PS1='Type EXIT to return to SOLKAVER
$PWD>'
EXIT() { exit "$@"; }
EOF
  if [ -n "${ENV+x}" ]; then SOLKAVER_ENV=$ENV; export SOLKAVER_ENV; fi
  ENV=$d/rc
  export ENV
  exec "$shell" -i ;;
esac
)sh";
}  // namespace

void dos_shell() {
  PopUp screen(screen_rect(), kStyleBlank);
  if (!screen.open()) return;
  cursor_hidden();
  SavedCursor cursor;
  dos::set_env(kPromptSetting);
  clear_screen(Display.lay.layers[0].inside_colour);
  cursor_normal();
  // A shell that cannot be started simply returns.
  std::string shell = command_interpreter();
  pc::backend().run_interactive(shell, {"-c", kStartScript, "solkaver", shell, dos::working_dir()});
  cursor_hidden();
  screen.close();
  cursor.restore();
  cursor_normal();
}
