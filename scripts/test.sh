#!/usr/bin/env bash
# Sets up (packages, configure, build with warnings as errors), runs every test (unit, end-to-end
# and fuzz-corpus smoke tests) and, beside them, compiles the program a second time as the debug
# configuration does (assertions and debug-only code on, so no line of it goes unbuilt; no
# optimisation, so it is quick). Extra arguments go to ctest (e.g. -R Startup).
#
# The debug compile needs nothing the tests make and no test needs it, so it runs during the tests
# at the lowest priority: it takes the cores the tests leave idle (the suite starts its long tests
# first, and its last minutes run few at once) and yields to the tests everywhere else. Its output goes to
# build/ci-debug.log; the script fails if either fails.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRISMORA_PRESET=ci "$top/scripts/setup.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
cd "$top"

debug_log="$top/build/ci-debug.log"
PRISMORA_PRESET=ci-debug PRISMORA_TARGETS=prismora nice -n 19 "$top/scripts/setup.sh" \
  > "$debug_log" 2>&1 &
debug_pid=$!
# An interrupted run stops the debug compile too.
trap 'kill "$debug_pid" 2>/dev/null || true' INT TERM

status=0
# A quarter more jobs than cores: many end-to-end tests count as two jobs but spend part of their
# run waiting on their program or drawing on less than two cores, so at one job a core the
# machine sat a third idle (a quiet run: 405 s at 8 jobs, 360 s at 10).
ctest --preset ci -j "$((jobs + jobs / 4))" "$@" || status=$?

if wait "$debug_pid"; then
  echo "test: the ci-debug compile of the program passed"
else
  echo "test: the ci-debug compile of the program failed; the end of $debug_log:" >&2
  tail -n 40 "$debug_log" >&2
  status=1
fi
exit "$status"
