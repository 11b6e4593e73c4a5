#!/bin/sh
# The tests of make test: ctest, then every test once more in one process in
# a shuffled order. One line per failing or skipped test and a summary; the
# whole output in BUILD_DIR/ctest.log and BUILD_DIR/single-process.log.
#   run_tests.sh BUILD_DIR JOBS [SEED]
dir=$1 jobs=$2 seed=${3:-}
[ -n "$seed" ] || seed=$(( $(od -An -N2 -tu2 /dev/urandom) % 99999 + 1 ))
status=0
start=$(date +%s)
(cd "$dir" && ctest --output-on-failure -j "$jobs" >ctest.log 2>&1) || status=1
# ctest's lists at the end: "  12 - Suite.Name (Failed)".
sed -n '/^The following tests FAILED:/,$p' "$dir/ctest.log" | grep -E '^[[:space:]]+[0-9]+ - ' |
  sed -E 's/^[[:space:]]+[0-9]+ - /FAILED: /'
sed -n '/^The following tests did not run:/,/^$/p' "$dir/ctest.log" | grep -E '^[[:space:]]+[0-9]+ - ' |
  sed -E 's/^[[:space:]]+[0-9]+ - /SKIPPED: /'
summary=$(grep -E 'tests passed, [0-9]+ tests? failed' "$dir/ctest.log" | tail -n 1)
echo "ctest: ${summary:-no summary (see $dir/ctest.log)} in $(( $(date +%s) - start )) s (log: $dir/ctest.log)"
start=$(date +%s)
echo "Single process, shuffled with seed $seed (make test SEED=$seed repeats this order)"
(cd "$dir" && ./solkaver_tests --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >single-process.log 2>&1) ||
  status=1
grep -E '^\[  FAILED  \] [A-Za-z]' "$dir/single-process.log" | sed -E 's/^\[  FAILED  \] //; s/ \([0-9]+ ms\)$//; s/,.*//' |
  sort -u | sed 's/^/FAILED: /'
ran=$(grep -E '^\[==========\] [0-9]+ tests? from' "$dir/single-process.log" | tail -n 1 | sed -E 's/^\[==========\] //')
passed=$(grep -E '^\[  PASSED  \]' "$dir/single-process.log" | sed -E 's/^\[  PASSED  \] //')
[ -n "$ran" ] || tail -n 15 "$dir/single-process.log" | cut -c1-200
echo "single process: ${ran:-did not finish}; passed: ${passed:-none} in $(( $(date +%s) - start )) s (log: $dir/single-process.log)"
[ "$status" = 0 ] && echo "All tests passed" || echo "Some tests FAILED"
exit "$status"
