#!/usr/bin/env bash
# The mouse in a real terminal: tmux runs the program in an 80x25 pane, the
# mouse reports go in as the bytes a terminal sends (SGR, CSI < b;x;y M/m),
# and tmux's own flags tell whether the program asked for them.
#   mouse_tmux_test.sh SOLKAVER HELPFILE
# Exits 77 (skipped) without tmux.
set -u
prog=$(readlink -f "$1")
help=$(readlink -f "$2")
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/solkaver-mouse-XXXXXX")
run=0
sock="solkaver-mouse-$$-$run"
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
cleanup() { T kill-server >/dev/null 2>&1; rm -rf "$work"; }
trap cleanup EXIT
cp "$help" "$work/solkaver.hlp"
# The program's settings live here, not in the home of whoever runs the tests.
export XDG_CONFIG_HOME="$work/config"
cat >"$work/pane.sh" <<'PANE'
cd "$1" || exit 1
SHELL=/bin/sh sh -c 'echo $$ >pid; exec "$0" $1' "$2" "${3:-}"
echo $? >status.tmp && mv status.tmp status
exec sleep 600
PANE

passed=0 failed=0
fail() { echo "FAIL: $scenario: $*"; echo "--- screen:"; T capture-pane -p -t main 2>/dev/null | sed -n '1,25p'; failed=$((failed + 1)); }
ok() { echo "ok: $scenario"; passed=$((passed + 1)); }
row_is() { [ "$(T capture-pane -p -t main | sed -n "$(($1 + 1))p" | sed 's/ *$//')" = "$2" ]; }
# Any mouse reports, in the SGR form, with moves while a button is held.
mouse_flags() { [ "$(T display -p -t main '#{mouse_any_flag} #{mouse_sgr_flag} #{mouse_button_flag}')" = "$1" ]; }
ended() { [ -f "$work/status" ]; }
# A report as a terminal sends it: screen row and column from 0.
press() { T send-keys -t main -l $'\e'"[<0;$(($2 + 1));$(($1 + 1))M"; }
drag() { T send-keys -t main -l $'\e'"[<32;$(($2 + 1));$(($1 + 1))M"; }
release() { T send-keys -t main -l $'\e'"[<0;$(($2 + 1));$(($1 + 1))m"; }
click() { press "$1" "$2"; release "$1" "$2"; }

start() {
  scenario=$1
  rm -f "$work/status" "$work/pid"
  T kill-server >/dev/null 2>&1
  run=$((run + 1))
  sock="solkaver-mouse-$$-$run"
  T new-session -d -x 80 -y 25 -s main "sh '$work/pane.sh' '$work' '$prog' '${2:-}'" || { fail "tmux did not start"; return 1; }
  T set -sg escape-time 10
  wait_for screen_has "O 00 00,00" || { fail "no start-up screen"; return 1; }
}

# Clicks, a box dragged and sized, a menu entry chosen; the exit switches the reports off.
if start "clicks, drags and a menu"; then
  (
    wait_for mouse_flags "1 1 1" || { echo "mouse reports not asked for"; exit 1; }
    click 5 10
    T send-keys -t main hi
    wait_for row_is 5 "          hi" || { echo "a click places the cursor"; exit 1; }
    T send-keys -t main F5 Up Up Up Home M-b
    T send-keys -t main S Right Right Right Right Down Down Enter
    wait_for row_is 2 "┌───┐" || { echo "box"; exit 1; }
    press 2 2; drag 3 3; drag 12 42; release 12 42
    wait_for row_is 12 "                                        ┌───┐" || { echo "the box dragged by its border"; exit 1; }
    press 14 44; drag 15 45; drag 16 47; release 16 47
    wait_for row_is 16 "                                        └──────┘" || { echo "the box sized by its corner"; exit 1; }
    T send-keys -t main F10
    wait_for screen_has "DRAW MENU" || { echo "menu"; exit 1; }
    click 5 5
    wait_for row_is 1 "" || { echo "the menu closes on a chosen entry"; exit 1; }
    click 20 0
    T send-keys -t main Right Right Right
    wait_for row_is 20 "───" || { echo "Single Lines chosen with the mouse draws"; exit 1; }
    T send-keys -t main C-q Escape
    wait_for screen_has "Exit: are you sure?" || { echo "exit question"; exit 1; }
    T send-keys -t main Y
    wait_for ended || { echo "the program did not end"; exit 1; }
    wait_for mouse_flags "0 0 0" || { echo "mouse reports left on after the exit"; exit 1; }
  ) >"$work/step" 2>&1
  if [ -s "$work/step" ]; then fail "step: $(cat "$work/step")"; else ok; fi
fi

# --no-mouse leaves the mouse to the terminal.
if start "--no-mouse" "--no-mouse"; then
  (
    T send-keys -t main x
    wait_for screen_has "O*00 00,01" || { echo "no typing"; exit 1; }  # `*`: typed, not saved
    mouse_flags "0 0 0" || { echo "mouse reports asked for: $(T display -p -t main '#{mouse_any_flag} #{mouse_sgr_flag} #{mouse_button_flag}')"; exit 1; }
    T send-keys -t main Escape Y
  ) >"$work/step" 2>&1
  if [ -s "$work/step" ]; then fail "step: $(cat "$work/step")"; else ok; fi
fi

# "mouse = off" in the settings file does what --no-mouse does.
mkdir -p "$XDG_CONFIG_HOME/solkaver"
echo "mouse = off" >"$XDG_CONFIG_HOME/solkaver/config"
if start "mouse = off in the settings"; then
  (
    T send-keys -t main x
    wait_for screen_has "00 00,01" || { echo "no typing"; exit 1; }
    mouse_flags "0 0 0" || { echo "mouse reports asked for: $(T display -p -t main '#{mouse_any_flag} #{mouse_sgr_flag} #{mouse_button_flag}')"; exit 1; }
    T send-keys -t main Escape Y
  ) >"$work/step" 2>&1
  if [ -s "$work/step" ]; then fail "step: $(cat "$work/step")"; else ok; fi
fi
rm -f "$XDG_CONFIG_HOME/solkaver/config"

# A signal ends the program: the terminal reports the mouse no more.
if start "SIGTERM"; then
  (
    wait_for mouse_flags "1 1 1" || { echo "mouse reports not asked for"; exit 1; }
    kill -TERM "$(cat "$work/pid")"
    wait_for ended || { echo "the program did not end"; exit 1; }
    wait_for mouse_flags "0 0 0" || { echo "mouse reports left on after SIGTERM"; exit 1; }
  ) >"$work/step" 2>&1
  if [ -s "$work/step" ]; then fail "step: $(cat "$work/step")"; else ok; fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
