#!/usr/bin/env bash
# make install-harbour into a fresh PREFIX: hbmk2 lies in PREFIX/bin, and a
# program built with it (at -w3 -es2) runs and prints what it was told.
#   install_harbour_test.sh SOURCE_DIR
set -u
src=$(readlink -f "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/solkaver-harbour-XXXXXX")
trap 'rm -rf "$work"' EXIT
make -C "$src" --no-print-directory install-harbour PREFIX="$work/prefix" >"$work/log" 2>&1 ||
  { echo "FAIL: make install-harbour: $(tail -n 20 "$work/log")"; exit 1; }
for f in bin/hbmk2 bin/harbour lib/harbour/libhbrtl.a include/harbour/hbclass.ch share/doc/harbour/LICENSE.txt; do
  [ -e "$work/prefix/$f" ] || { echo "FAIL: PREFIX/$f is missing"; exit 1; }
done
mkdir "$work/prog" && cd "$work/prog" || exit 1
printf 'PROCEDURE Main()\n   OutStd("installed" + hb_eol())\n   RETURN\n' >hello.prg
"$work/prefix/bin/hbmk2" -q -w3 -es2 -gtcgi hello.prg >"$work/log" 2>&1 || { echo "FAIL: hbmk2: $(cat "$work/log")"; exit 1; }
[ "$(./hello)" = installed ] || { echo "FAIL: the program built with the installed hbmk2 printed: $(./hello)"; exit 1; }
echo "ok: make install-harbour"
