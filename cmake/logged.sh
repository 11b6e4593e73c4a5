#!/bin/sh
# Runs a step of make test with its output in a log: one line when it
# succeeds; when it fails, the lines that say why and where the rest is.
#   logged.sh LOG LABEL COMMAND...
log=$1 label=$2
shift 2
mkdir -p "$(dirname "$log")"
start=$(date +%s)
if "$@" >"$log" 2>&1; then
  echo "$label: done in $(( $(date +%s) - start )) s"
  exit 0
fi
echo "$label: FAILED (the whole output: $log)"
# Compiler and linker errors, CMake errors; else the end of the output.
if grep -n -E "error|Error|undefined reference" "$log" >/dev/null; then
  grep -E "error|Error|undefined reference" "$log" | cut -c1-200 | head -n 30
else
  tail -n 20 "$log" | cut -c1-200
fi
exit 1
