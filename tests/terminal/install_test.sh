#!/usr/bin/env bash
# make install's tree, installed from a build directory into a PREFIX and
# into a DESTDIR: the files land where they belong, the manual page renders,
# and the installed program, started in tmux from an empty directory with no
# help file on PATH, shows its help on F1.
#   install_test.sh BUILD_DIR
# Exits 77 (skipped) without tmux.
set -u
build=$(readlink -f "$1")
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/solkaver-install-XXXXXX")
export XDG_CONFIG_HOME="$work/config"  # the program's settings, not the tester's
sock="solkaver-install-$$"
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
cleanup() { T kill-server >/dev/null 2>&1; rm -rf "$work"; }
trap cleanup EXIT
passed=0 failed=0
fail() { echo "FAIL: $scenario: $*"; failed=$((failed + 1)); }

check_tree() {  # ROOT: the installed prefix as it lies on disk
  local root=$1 f
  for f in bin/solkaver bin/solkaver-export bin/solkaver-import share/solkaver/solkaver.hlp share/man/man1/solkaver.1 share/man/man1/solkaver-export.1 share/man/man1/solkaver-import.1; do
    [ -f "$root/$f" ] || { fail "missing $f"; return 1; }
  done
  [ -x "$root/bin/solkaver" ] || { fail "bin/solkaver not executable"; return 1; }
  # make test installs man-db: without it the pages go unchecked, so it fails.
  command -v man >/dev/null || { fail "man is not installed (apt-get install man-db): the manual pages cannot be checked"; return 1; }
  MANPAGER=cat man -l "$root/share/man/man1/solkaver.1" 2>/dev/null | grep -q "SOLKAVER(1)" || { fail "the manual page does not render"; return 1; }
  MANPAGER=cat man -l "$root/share/man/man1/solkaver-export.1" 2>/dev/null | grep -q "SOLKAVER-EXPORT(1)" || { fail "the exporter's manual page does not render"; return 1; }
  if [ -z "${2-}" ]; then
    # Found by man through PATH, as after PREFIX=$HOME/.local.
    PATH="$root/bin:$PATH" MANPAGER=cat man solkaver 2>/dev/null | grep -q "solkaver - full-screen" || { fail "man solkaver does not find the page"; return 1; }
  fi
  mkdir -p "$work/empty"
  T kill-server >/dev/null 2>&1
  sock="solkaver-install-$$-$RANDOM"
  T new-session -d -x 80 -y 25 -s main "cd '$work/empty' && PATH=/usr/bin:/bin '$root/bin/solkaver'; sleep 600" || { fail "tmux"; return 1; }
  T set -sg escape-time 10
  wait_for screen_has "O 00 00,00" || { fail "no start-up screen"; return 1; }
  screen_has "Can't open help file" && { fail "help file not found"; return 1; }
  T send-keys -t main F1
  wait_for screen_has "SOLKAVER HELP" || { fail "F1 shows no help"; return 1; }
  T send-keys -t main Escape
  return 0
}

scenario="PREFIX"
if cmake --install "$build" --prefix "$work/prefix" >"$work/log" 2>&1; then
  check_tree "$work/prefix" && { echo "ok: $scenario"; passed=$((passed + 1)); }
else
  fail "cmake --install: $(cat "$work/log")"
fi
scenario="DESTDIR"
if DESTDIR="$work/stage" cmake --install "$build" --prefix /usr/local >"$work/log" 2>&1; then
  check_tree "$work/stage/usr/local" staged && { echo "ok: $scenario"; passed=$((passed + 1)); }
else
  fail "cmake --install: $(cat "$work/log")"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
