#!/usr/bin/env bash
# Try It in a real terminal: the program (and solkaver-export --try) in a
# tmux pane of 80x25, the form compiled with Harbour and run on it.
#   try_test.sh SOLKAVER SOLKAVER-EXPORT HELPFILE HBMK2 FIXTURES
# FIXTURES holds TRYME.INF (a card with a memory-variable GET, a database
# GET and SAY from CUST.DBF), BAD.INF (GETs whose VALID does not compile),
# BOOM.INF (a default value that fails when the form starts) and the table
# cust.dbf with its memo file cust.dbt.
set -u
prog=$(readlink -f "$1")
export_prog=$(readlink -f "$2")
help=$(readlink -f "$3")
hbmk2=$(readlink -f "$4")
fixtures=$(readlink -f "$5")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/solkaver-try-XXXXXX")
run=0
sock="solkaver-try-$$-$run"
. "$here/tmux_lib.sh"
cleanup() { T kill-server >/dev/null 2>&1; rm -rf "$work"; }
trap cleanup EXIT
cp "$help" "$work/solkaver.hlp"
cp "$fixtures"/TRYME.INF "$fixtures"/BAD.INF "$fixtures"/BOOM.INF "$fixtures"/cust.dbf "$fixtures"/cust.dbt "$work/"
mkdir "$work/pristine" "$work/tmp" "$work/nobin"
cp "$work/cust.dbf" "$work/cust.dbt" "$work/pristine/"
# The pane runs this: the command given, then what it left behind. The
# program's temporary directories go into tmp/, which must be empty after.
cat >"$work/pane.sh" <<'PANE'
cd "$1" || exit 1
shift
stty -g >stty.before
SHELL=/bin/sh sh -c 'echo $$ >pid; exec "$@" 2>stderr' sh "$@"
echo $? >status.tmp && mv status.tmp status
stty -g >stty.after
exec sleep 600
PANE

passed=0 failed=0
fail() { echo "FAIL: $scenario: $*"; echo "--- screen:"; T capture-pane -p -t main 2>/dev/null; failed=$((failed + 1)); }
ok() { echo "ok: $scenario"; passed=$((passed + 1)); }
row_is() { [ "$(T capture-pane -p -t main | sed -n "$(($1 + 1))p" | sed 's/ *$//')" = "$2" ]; }
row_starts() { T capture-pane -p -t main | sed -n "$(($1 + 1))p" | grep -q "^$2"; }
pane_flags() { [ "$(T display -p -t main '#{alternate_on} #{cursor_flag}')" = "$1" ]; }
alternate_is() { [ "$(T display -p -t main '#{alternate_on}')" = "$1" ]; }
cursor_at() { T display -p -t main '#{cursor_y},#{cursor_x}'; }
ended() { [ -f "$work/status" ]; }
snap() { T capture-pane -p -e -N -t main >"$work/$1"; }
# The same cells as the snapshot (a blank's foreground, which no one sees, aside).
same_snap() { snap now && python3 "$here/cells.py" same "$work/$1" "$work/now" >/dev/null; }
no_temporaries() { [ -z "$(ls -A "$work/tmp")" ]; }

# start NAME ENV... -- COMMAND...: a fresh server and pane.
start() {
  scenario=$1
  shift
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  rm -f "$work/status" "$work/stty.before" "$work/stty.after" "$work/pid" "$work/stderr"
  T kill-server >/dev/null 2>&1
  run=$((run + 1))
  sock="solkaver-try-$$-$run"
  local cmd="env TMPDIR='$work/tmp'"
  for e in "${envs[@]}"; do cmd="$cmd '$e'"; done
  cmd="$cmd sh '$work/pane.sh' '$work'"
  for a in "$@"; do cmd="$cmd '$a'"; done
  T new-session -d -x 80 -y 25 -s main "$cmd" || { fail "tmux did not start"; return 1; }
  T set -sg escape-time 10
}
start_designer() {
  local name=$1 design=$2
  shift 2
  start "$name" "$@" -- "$prog" "$design" && designer_up
}
# The design is shown; the first key takes the start-up hint off the top row.
designer_up() {
  wait_for screen_has "O 00 00,00" || { fail "no start-up screen"; return 1; }
  T send-keys -t main Right Left
  wait_for not_on_screen "F1 Help" || { fail "the start-up hint stays"; return 1; }
}
not_on_screen() { ! screen_has "$1"; }
with_harbour="SOLKAVER_HBMK2=$hbmk2"

# The card: the designer's screen (status line off), then Alt-T: the form
# shows the same Cells, its fields with their values; keys typed and PgDn;
# back in the designer nothing has changed, the tables neither.
if start_designer "Alt-T runs the form, and the design comes back as it was" TRYME.INF "$with_harbour"; then
  (
    T send-keys -t main F5
    wait_for row_is 0 "" || { echo "status line still on"; exit 1; }
    # A change, saved: the history and the Info bytes are compared after the try.
    T send-keys -t main PgDn hello
    wait_for screen_has "hello" || { echo "typing"; exit 1; }
    T send-keys -t main F2 I Enter
    wait_for row_starts 0 "Saved TRYME.INF" || { echo "the Info file was not saved"; exit 1; }
    cp "$work/TRYME.INF" "$work/before.inf"
    # The next key takes the note away.
    T send-keys -t main Left Right
    wait_for not_on_screen "Saved TRYME.INF" || { echo "the note stays"; exit 1; }
    snap designer
    cursor=$(cursor_at)
    T send-keys -t main M-t
    wait_for screen_has "AB12" || { echo "the form did not show"; exit 1; }
    wait_for alternate_is 0 || { echo "the form runs on the designer's screen"; exit 1; }
    snap form
    # The design's Cells as the program writes them in its flat image.
    "$export_prog" "$work/TRYME.INF" --img "$work/design.img" || { echo "no image"; exit 1; }
    python3 "$here/cells.py" image "$work/design.img" "$work/form" "3:9:AB12  " "4:9:Smith     " "5:9:Leeds       " ||
      { echo "the form differs from the design"; exit 1; }
    T send-keys -t main Z
    wait_for screen_has "ZB12" || { echo "typing into the form"; exit 1; }
    T send-keys -t main PgDn
    wait_for row_starts 0 "TRYME.PRG: accepted" || { echo "no word of how the form ended"; exit 1; }
    wait_for alternate_is 1 || { echo "the terminal was not taken back"; exit 1; }
    T send-keys -t main Space
    wait_for same_snap designer || { echo "the screen differs after the try"; exit 1; }
    [ "$(cursor_at)" = "$cursor" ] || { echo "cursor at $(cursor_at), was $cursor"; exit 1; }
    no_temporaries || { echo "left behind: $(ls -A "$work/tmp")"; exit 1; }
    cmp -s "$work/cust.dbf" "$work/pristine/cust.dbf" && cmp -s "$work/cust.dbt" "$work/pristine/cust.dbt" ||
      { echo "the tables were written"; exit 1; }
    T send-keys -t main F2 I Enter
    wait_for row_starts 0 "Saved TRYME.INF" || { echo "the Info file was not saved again"; exit 1; }
    cmp -s "$work/TRYME.INF" "$work/before.inf" || { echo "the Info bytes differ after the try"; exit 1; }
    # The newest step of the history is still the typing.
    T send-keys -t main M-BSpace
    wait_for screen_lacks hello || { echo "undo after the try"; exit 1; }
    T send-keys -t main Escape
    wait_for screen_has "Exit: are you sure?" && T send-keys -t main Y
    wait_for ended || { echo "the program did not end"; exit 1; }
  ) >"$work/step" 2>&1
  if [ -s "$work/step" ]; then fail "$(cat "$work/step")"; else ok; fi
fi

if start_designer "Esc in the form comes back cancelled" TRYME.INF "$with_harbour"; then
  T send-keys -t main M-t
  if ! wait_for screen_has "AB12"; then fail "the form did not show"
  else
    T send-keys -t main Escape
    if ! wait_for row_starts 0 "TRYME.PRG: cancelled"; then fail "no cancelled"
    elif ! no_temporaries; then fail "left behind: $(ls -A "$work/tmp")"
    else ok; fi
  fi
fi

# A VALID that does not compile: the list of the compiler's messages, each
# with its program line, PgDn and PgUp, Esc back to the design.
if start_designer "a clause that does not compile shows the compiler's messages" BAD.INF "$with_harbour"; then
  (
    snap designer
    T send-keys -t main M-t
    wait_for row_starts 0 "Compiling BAD.PRG failed" || { echo "no list"; exit 1; }
    T capture-pane -p -t main | sed -n 4p | grep -q "^  [0-9]*:    @ 0, 0 GET V00 .*VALID LEN(" || { echo "the program line is not shown"; exit 1; }
    T capture-pane -p -t main | sed -n 3p | grep -q "BAD.PRG([0-9]*) Error" || { echo "no message on row 2"; exit 1; }
    T send-keys -t main PgDn
    wait_for screen_has "GET V19 " || { echo "PgDn"; exit 1; }
    T send-keys -t main PgUp
    wait_for screen_has "GET V00 " || { echo "PgUp"; exit 1; }
    T send-keys -t main Escape
    wait_for same_snap designer || { echo "the design did not come back"; exit 1; }
    no_temporaries || { echo "left behind: $(ls -A "$work/tmp")"; exit 1; }
  ) >"$work/step" 2>&1
  if [ -s "$work/step" ]; then fail "$(cat "$work/step")"; else ok; fi
fi

# Neither SOLKAVER_HBMK2, nor hbmk2 on PATH, nor one installed with the program.
if start "without hbmk2 the try says how to get one" -- env "PATH=$work/nobin" "$prog" TRYME.INF && designer_up; then
  snap designer
  T send-keys -t main M-t
  if ! wait_for row_starts 0 "Try It needs Harbour (hbmk2): make install-harbour, or set SOLKAVER_HBMK2"; then fail "no message"
  else
    T send-keys -t main Space
    if ! wait_for same_snap designer; then fail "the screen did not come back"
    elif ! no_temporaries; then fail "a temporary directory was made"
    else ok; fi
  fi
fi

# SIGTERM while the form runs: the form ends, the terminal is the user's
# again, the design's changes are kept as the program keeps them, and the
# private directory is gone.
rm -f "$work"/RESC*.INF
if start_designer "SIGTERM during a try" TRYME.INF "$with_harbour"; then
  T send-keys -t main hello
  wait_for screen_has "hello" || fail "typing"
  T send-keys -t main M-t
  if ! wait_for screen_has "AB12"; then fail "the form did not show"
  else
    kill -TERM "$(cat "$work/pid")"
    if ! wait_for ended; then fail "the program did not end"
    elif [ "$(cat "$work/status")" != 143 ]; then fail "exit status $(cat "$work/status")"
    elif ! wait_for test -f "$work/stty.after" || ! cmp -s "$work/stty.before" "$work/stty.after"; then fail "stty settings differ"
    elif ! wait_for pane_flags "0 1"; then fail "the terminal was not put back"
    elif [ ! -f "$work/RESC0001.INF" ] || ! grep -q "they are in RESC0001.INF" "$work/stderr"; then fail "no emergency save"
    elif ! no_temporaries; then fail "left behind: $(ls -A "$work/tmp")"
    elif pgrep -f "$work/tmp/solkaver-" >/dev/null; then fail "the form still runs"
    else ok; fi
  fi
fi

# SIGTERM while Harbour works (an hbmk2 that takes its time): the compile
# ends with the program, which keeps the design's changes as always.
printf '#!/bin/sh\necho $$ >"%s"\nexec sleep 60\n' "$work/compile.pid" >"$work/nobin/slow-hbmk2"
chmod +x "$work/nobin/slow-hbmk2"
rm -f "$work"/RESC*.INF
if start_designer "SIGTERM while Harbour compiles" TRYME.INF "SOLKAVER_HBMK2=$work/nobin/slow-hbmk2"; then
  T send-keys -t main hello M-t
  if ! wait_for row_starts 0 "Compiling TRYME.PRG..."; then fail "no word of the compile"
  else
    kill -TERM "$(cat "$work/pid")"
    if ! wait_for ended; then fail "the program did not end"
    elif [ "$(cat "$work/status")" != 143 ]; then fail "exit status $(cat "$work/status")"
    elif ! wait_for pane_flags "0 1"; then fail "the terminal was not put back"
    elif [ ! -f "$work/RESC0001.INF" ]; then fail "no emergency save"
    elif ! no_temporaries; then fail "left behind: $(ls -A "$work/tmp")"
    elif kill -0 "$(cat "$work/compile.pid")" 2>/dev/null; then fail "the compile still runs"
    else ok; fi
  fi
fi

# solkaver-export --try: the same from the shell; the form's exit status,
# and on standard error how it ended. Each case: the design, the key for the
# form (none when it does not run), the status and the line said.
while IFS='|' read -r name design key status said <&3; do
  if start "solkaver-export --try: $name" "$with_harbour" -- "$export_prog" "$design" --try; then
    if [ -n "$key" ] && ! wait_for screen_has "AB12"; then fail "the form did not show"; continue; fi
    [ -n "$key" ] && T send-keys -t main "$key"
    if ! wait_for ended; then fail "did not end"
    elif [ "$(cat "$work/status")" != "$status" ]; then fail "exit status $(cat "$work/status")"
    elif ! grep -q "$said" "$work/stderr"; then fail "said: $(cat "$work/stderr")"
    elif ! no_temporaries; then fail "left behind: $(ls -A "$work/tmp")"
    else ok; fi
  fi
done 3<<'CASES'
accepted|TRYME.INF|PgDn|0|^TRYME.PRG: accepted$
cancelled|TRYME.INF|Escape|0|^TRYME.PRG: cancelled$
not built|BAD.INF||1|GET V00 .*VALID LEN(
a runtime error|BOOM.INF||1|^BOOM.PRG line [0-9][0-9]*: Error BASE/1081  Argument error: +$
CASES

if start "solkaver-export --try: SIGTERM while the form runs" "$with_harbour" -- "$export_prog" TRYME.INF --try; then
  if ! wait_for screen_has "AB12"; then fail "the form did not show"
  else
    kill -TERM "$(cat "$work/pid")"
    if ! wait_for ended; then fail "did not end"
    elif [ "$(cat "$work/status")" != 143 ]; then fail "exit status $(cat "$work/status")"
    elif ! wait_for test -f "$work/stty.after" || ! cmp -s "$work/stty.before" "$work/stty.after"; then fail "stty settings differ"
    elif ! no_temporaries; then fail "left behind: $(ls -A "$work/tmp")"
    elif pgrep -f "$work/tmp/solkaver-" >/dev/null; then fail "the form still runs"
    else ok; fi
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
