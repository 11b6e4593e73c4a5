#!/usr/bin/env bash
# The real program in a real terminal: tmux (a private server) runs it in an
# 80x25 pane; keys go in with send-keys, the screen comes back with
# capture-pane, polled until it shows what is expected or a timeout passes.
#   tmux_test.sh SOLKAVER HELPFILE
# Exits 77 (skipped) without tmux.
set -u
prog=$(readlink -f "$1")
help=$(readlink -f "$2")
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/solkaver-tmux-XXXXXX")
# One private server per scenario: a server just killed may still hold its socket.
run=0
sock="solkaver-test-$$-$run"
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
cleanup() { T kill-server >/dev/null 2>&1; rm -rf "$work" 2>/dev/null || { sleep 0.2; rm -rf "$work"; }; }
trap cleanup EXIT
cp "$help" "$work/solkaver.hlp"
# The program's settings live here, not in the home of whoever runs the tests.
export XDG_CONFIG_HOME="$work/config"
# The pane runs this: the program, then what it left behind.
cat >"$work/pane.sh" <<'PANE'
cd "$1" || exit 1
stty -g >stty.before
# The inner shell leaves the program's pid behind for the signal scenarios;
# $3 holds the program's arguments, if any.
SHELL=/bin/sh sh -c 'echo $$ >pid; exec "$0" $1' "$2" "${3:-}"
echo $? >status.tmp && mv status.tmp status
stty -g >stty.after
exec sleep 600
PANE

passed=0 failed=0
fail() { echo "FAIL: $scenario: $*"; echo "--- screen:"; T capture-pane -p -t main 2>/dev/null | sed -n '1,25p'; failed=$((failed + 1)); }

row_is() { [ "$(T capture-pane -p -t main | sed -n "$(($1 + 1))p" | sed 's/ *$//')" = "$2" ]; }
pane_flags() { [ "$(T display -p -t main '#{alternate_on} #{cursor_flag} #{keypad_flag}')" = "$1" ]; }
ended() { [ -f "$work/status" ]; }
program_pid() { cat "$work/pid"; }

start() {
  scenario=$1
  local args=${2:-}
  rm -f "$work/status" "$work/stty.before" "$work/stty.after" "$work/pid"
  T kill-server >/dev/null 2>&1
  run=$((run + 1))
  sock="solkaver-test-$$-$run"
  T new-session -d -x 80 -y 25 -s main "sh '$work/pane.sh' '$work' '$prog' '$args'" || { fail "tmux did not start"; return 1; }
  T set -sg escape-time 10
  # The status line's layer, row and column show once the design is up.
  wait_for screen_has "O 00 00,00" || { fail "no start-up screen"; return 1; }
  wait_for pane_flags "1 1 1" || { fail "not in the alternate screen with keypad mode"; return 1; }
}

# The program has ended with `status`; the terminal is as the program found it.
expect_restored() {
  local status=$1
  wait_for ended || { fail "the program did not end"; return 1; }
  [ "$(cat "$work/status")" = "$status" ] || { fail "exit status $(cat "$work/status"), expected $status"; return 1; }
  wait_for test -f "$work/stty.after" || { fail "no stty after"; return 1; }
  cmp -s "$work/stty.before" "$work/stty.after" || { fail "stty settings differ"; return 1; }
  wait_for pane_flags "0 1 0" || { fail "alternate screen, cursor or keypad not restored: $(T display -p -t main '#{alternate_on} #{cursor_flag} #{keypad_flag}')"; return 1; }
  return 0
}
ok() { echo "ok: $scenario"; passed=$((passed + 1)); }

# Start-up, typing, a menu, a box, the shell and back, and Esc Y: status 1.
if start "a whole session"; then
  (
    # Until the first key the first screen names the keys to know; then `*` says the change is not saved.
    screen_has "F1 Help  F10 Menus  Alt-T Try  Esc Exit" || { echo "no note of the keys at start"; exit 1; }
    T send-keys -t main hello
    wait_for row_is 0 "hello                                                                 O*00 00,05" || { echo "typing"; exit 1; }
    T send-keys -t main F10
    wait_for screen_has "DRAW MENU" || { echo "menu"; exit 1; }
    T send-keys -t main Escape
    wait_for row_is 1 "" || { echo "menu did not close"; exit 1; }
    T send-keys -t main Down Down M-b
    T send-keys -t main S Right Right Right Down Down Enter
    wait_for row_is 2 "     ┌──┐" || { echo "box top"; exit 1; }
    wait_for row_is 4 "     └──┘" || { echo "box bottom"; exit 1; }
    T send-keys -t main M-x
    wait_for screen_has "Type EXIT to return to SOLKAVER" || { echo "shell prompt"; exit 1; }
    wait_for pane_flags "0 1 0" || { echo "the shell runs on the normal screen"; exit 1; }
    T send-keys -t main EXIT Enter
    wait_for pane_flags "1 1 1" || { echo "back from the shell"; exit 1; }
    wait_for row_is 2 "     ┌──┐" || { echo "design repainted after the shell"; exit 1; }
    wait_for screen_has "hello" || { echo "design repainted after the shell"; exit 1; }
    T send-keys -t main Escape
    wait_for screen_has "Exit: are you sure?" || { echo "exit question"; exit 1; }
    T send-keys -t main Y
  ) >"$work/step" 2>&1
  if [ -s "$work/step" ]; then fail "step: $(cat "$work/step")"; elif expect_restored 1; then ok; fi
fi

# --style harbour: "dBASE CODE" writes the Harbour / Clipper program.
if start "--style harbour" "--style harbour"; then
  (
    T send-keys -t main F2 d C-y HB Enter
    wait_for test -s "$work/HB.PRG" || { echo "no HB.PRG"; exit 1; }
    [ "$(head -c 19 "$work/HB.PRG")" = "FUNCTION HB( lNew )" ] || { echo "not the Harbour style: $(head -c 40 "$work/HB.PRG")"; exit 1; }
    T send-keys -t main Escape
    wait_for screen_has "Exit: are you sure?" || { echo "exit question"; exit 1; }
    T send-keys -t main Y
  ) >"$work/step" 2>&1
  if [ -s "$work/step" ]; then fail "step: $(cat "$work/step")"; elif expect_restored 1; then ok; fi
fi

# The settings: Alt-A is kept in the configuration file and is on at the next
# start (the menu says so); a damaged file is named on standard error and
# the program starts with the defaults.
if start "auto-join is kept for the next run"; then
  (
    T send-keys -t main M-a
    wait_for grep -qs "auto-join = on" "$XDG_CONFIG_HOME/solkaver/config" || { echo "not written"; exit 1; }
    T send-keys -t main Escape
    wait_for screen_has "Exit: are you sure?" || { echo "exit question"; exit 1; }
    T send-keys -t main Y
  ) >"$work/step" 2>&1
  if [ -s "$work/step" ]; then fail "step: $(cat "$work/step")"; elif expect_restored 1; then ok; fi
fi
if start "the kept auto-join is on at start"; then
  (
    T send-keys -t main F10
    wait_for screen_has "Toggle Auto-Join: ON" || { echo "the menu does not say it is on"; exit 1; }
    T send-keys -t main Escape Escape
    wait_for screen_has "Exit: are you sure?" || { echo "exit question"; exit 1; }
    T send-keys -t main Y
  ) >"$work/step" 2>&1
  if [ -s "$work/step" ]; then fail "step: $(cat "$work/step")"; elif expect_restored 1; then ok; fi
fi
printf 'auto-join = maybe\n' >"$XDG_CONFIG_HOME/solkaver/config"
if start "a damaged settings file is named and passed over"; then
  (
    T send-keys -t main F10
    wait_for screen_has "Toggle Auto-Join: OFF" || { echo "not the default"; exit 1; }
    T send-keys -t main Escape Escape
    wait_for screen_has "Exit: are you sure?" || { echo "exit question"; exit 1; }
    T send-keys -t main Y
    # One line on standard error (wrapped by the pane: joined again with -J).
    joined_has() { T capture-pane -p -J -t main | grep -qF -- "$1"; }
    wait_for joined_has "solkaver: $XDG_CONFIG_HOME/solkaver/config: auto-join takes on or off, not \"maybe\"; the settings are the defaults" ||
      { echo "no warning"; exit 1; }
  ) >"$work/step" 2>&1
  if [ -s "$work/step" ]; then fail "step: $(cat "$work/step")"; elif expect_restored 1; then ok; fi
fi
rm -rf "$XDG_CONFIG_HOME"

scenario="--style with an unknown style"
if "$prog" --style clipper </dev/null >/dev/null 2>&1; [ $? -eq 2 ]; then ok; else fail "not a usage error"; fi

# Signals from outside: each restores the terminal, and the design typed
# (changes not saved) is saved as a new Info file named on standard error.
for sig in TERM HUP INT QUIT USR1 USR2 ALRM VTALRM PWR ILL TRAP SYS ABRT SEGV BUS FPE; do
  rm -f "$work"/RESC*.INF
  if start "SIG$sig restores the terminal and saves the design"; then
    T send-keys -t main hello
    wait_for screen_has "hello" || fail "typing"
    pid=$(program_pid)
    num=$(kill -l "$sig")
    kill -s "$sig" "$pid"
    if expect_restored $((128 + num)); then
      if [ ! -f "$work/RESC0001.INF" ]; then fail "no emergency Info file"
      elif ! wait_for screen_has "they are in RESC0001.INF"; then fail "the file is not named on standard error"
      else ok; fi
    fi
  fi
done

# A fault in the middle of a drag: the emergency file holds the design as
# it was before the drag, and it loads.
rm -f "$work"/RESC*.INF
if start "a fault inside a drag keeps the design of the last command"; then
  T send-keys -t main hello Down Down M-b
  T send-keys -t main S Right Right Right Down Down Enter
  if ! wait_for row_is 4 "     └──┘"; then fail "box"
  else
    before=$(T capture-pane -p -t main | sed -n '2,25p' | sed 's/ *$//')
    T send-keys -t main F3 Right Right
    if ! wait_for row_is 2 "       ┌──┐"; then fail "the drag did not start"
    else
      kill -s SEGV "$(program_pid)"
      if expect_restored 139; then
        export_prog="$(dirname "$prog")/solkaver-export"
        if [ ! -f "$work/RESC0001.INF" ]; then fail "no emergency Info file"
        elif ! "$export_prog" "$work/RESC0001.INF" --txt "$work/DRAG.TXT" --utf8 2>"$work/export.err"; then
          fail "the emergency file does not load: $(cat "$work/export.err")"
        elif [ "$(sed -n '2,25p' "$work/DRAG.TXT" | tr -d '\r' | sed 's/ *$//')" != "$before" ]; then
          fail "the emergency file is not the design before the drag"
        else ok; fi
      fi
    fi
  fi
fi

# The title names the program, the file and a mark for changes not saved.
if start "the title shows changes not saved"; then
  title_is() { [ "$(T display -p -t main '#{pane_title}')" = "$1" ]; }
  if ! wait_for title_is "SOLKAVER"; then fail "title $(T display -p -t main '#{pane_title}')"
  else
    T send-keys -t main hello
    if ! wait_for title_is "SOLKAVER *"; then fail "title when modified: $(T display -p -t main '#{pane_title}')"
    else
      T send-keys -t main F2 I C-y TITLED Enter
      if ! wait_for title_is "SOLKAVER - TITLED.INF"; then fail "title after the save: $(T display -p -t main '#{pane_title}')"
      else
        T send-keys -t main Escape
        wait_for screen_has "Exit: are you sure? N" && T send-keys -t main Y
        if expect_restored 1; then ok; fi
      fi
    fi
  fi
fi

# A file size limit: the save fails and says so, the program runs on.
cat >"$work/limited.sh" <<LIMITED
#!/bin/sh
ulimit -f 4
exec "$prog"
LIMITED
chmod +x "$work/limited.sh"
real_prog=$prog
prog="$work/limited.sh"
if start "a save past the file size limit is reported"; then
  T send-keys -t main hello F2 I C-y BIG Enter
  if ! wait_for screen_has "Can't write "; then fail "no message"
  else
    T send-keys -t main Space Escape
    if ! wait_for screen_has "Exit: are you sure? (changes not saved) N"; then fail "exit question"
    else
      T send-keys -t main Y
      if expect_restored 1; then
        if [ -e "$work/BIG.INF" ] || ls -a "$work" | grep -q '^\.solkaver-'; then fail "a file was left"; else ok; fi
      fi
    fi
  fi
fi
# Killed under the file size limit: the emergency file cannot be written,
# standard error says why, and no part of it is left.
rm -f "$work"/RESC*.INF
if start "an emergency save past the file size limit says why"; then
  T send-keys -t main hello
  wait_for screen_has "hello" || fail "typing"
  kill -s TERM "$(program_pid)"
  if expect_restored 143; then
    if ! wait_for screen_has "could not be written"; then fail "standard error does not say it"
    elif ! screen_has "File too large"; then fail "standard error does not say why"
    elif ls -a "$work" | grep -q -e '^\.solkaver-' -e '^RESC'; then fail "a file was left"
    else ok; fi
  fi
fi
prog=$real_prog

# Closing the window hangs the program up: the design is in a new Info file
# that loads back to the same screen.
rm -f "$work"/RESC*.INF
if start "closing the window keeps the work"; then
  T send-keys -t main hello Down Down M-b
  T send-keys -t main S Right Right Right Down Down Enter
  if ! wait_for row_is 4 "     └──┘"; then fail "box"
  else
    before=$(T capture-pane -p -t main | sed -n '2,25p')
    T kill-server
    if ! wait_for test -f "$work/RESC0001.INF"; then fail "no emergency Info file after the window closed"
    elif start "closing the window keeps the work"; then
      T send-keys -t main M-g I
      wait_for screen_has "RESC0001.INF" || fail "not in the FILE LOAD list"
      T send-keys -t main Down Enter
      if wait_for row_is 4 "     └──┘" && [ "$(T capture-pane -p -t main | sed -n '2,25p')" = "$before" ]; then ok
      else fail "the design loaded back differs"; fi
    fi
  fi
fi

# A stop from outside gives the terminal back; fg in the user's shell takes
# it again. The program runs under an interactive shell with job control (in
# a process group with no parent outside the session, the kernel would not
# stop it at all).
scenario="SIGTSTP, then fg"
if ! command -v bash >/dev/null; then
  echo "ok: $scenario (skipped: no bash)"
else
  rm -f "$work/status" "$work/pid"
  T kill-server >/dev/null 2>&1
  run=$((run + 1))
  sock="solkaver-test-$$-$run"
  T new-session -d -x 80 -y 25 -s main "cd '$work' && env -i PATH='$PATH' TERM=\"\$TERM\" HOME='$work' PS1='job$ ' bash --norc --noprofile -i"
  T set -sg escape-time 10
  if ! wait_for screen_has 'job$'; then
    fail "no shell prompt"
  else
    T send-keys -t main "SHELL=/bin/sh sh -c 'echo \$\$ >pid; exec \"\$0\"' '$prog'" Enter
    if ! wait_for screen_has "O 00 00,00"; then fail "no start-up screen"
    else
      T send-keys -t main hello
      wait_for screen_has "hello" || fail "typing"
      kill -s TSTP "$(cat "$work/pid")"
      if ! wait_for pane_flags "0 1 0"; then fail "stopped without restoring the terminal"
      elif ! wait_for screen_has "Stopped"; then fail "the shell did not see the stop"
      else
        T send-keys -t main fg Enter
        if ! wait_for pane_flags "1 1 1"; then fail "not taken back on fg"
        elif ! wait_for row_is 0 "hello                                                                 O*00 00,05"; then fail "not repainted"
        else
          T send-keys -t main Escape
          wait_for screen_has "Exit: are you sure?" && T send-keys -t main y
          if ! wait_for pane_flags "0 1 0"; then fail "terminal not restored at the end"
          else
            T send-keys -t main 'echo "status=$?"' Enter
            if wait_for screen_has "status=1"; then ok; else fail "exit status not 1"; fi
          fi
        fi
      fi
    fi
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
