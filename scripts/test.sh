#!/usr/bin/env bash
# Sets up (packages, configure, build with warnings as errors), runs every test (unit, end-to-end
# and fuzz-corpus smoke tests) and, beside them, compiles the benchmarks and the program a second
# time as the debug configuration does (assertions and debug-only code on, so no line of it goes
# unbuilt; no optimisation, so it is quick). Extra arguments go to ctest (e.g. -R Startup).
#
# Neither compile needs anything the tests make and no test needs them, so they run during the
# tests at the lowest priority: they take the cores the tests leave idle (the suite starts its
# long tests first, and its last minutes run few at once) and yield to the tests everywhere else.
# Their output goes to build/ci-benchmarks.log and build/ci-debug.log; the script fails if any
# of the three fails.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRISMORA_PRESET=ci "$top/scripts/setup.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
cd "$top"

debug_log="$top/build/ci-debug.log"
PRISMORA_PRESET=ci-debug PRISMORA_TARGETS=prismora nice -n 19 "$top/scripts/setup.sh" \
  > "$debug_log" 2>&1 &
debug_pid=$!
bench_log="$top/build/ci-benchmarks.log"
nice -n 19 cmake --build --preset ci --target benchmarks > "$bench_log" 2>&1 &
bench_pid=$!
# An interrupted run stops the compiles too.
trap 'kill "$debug_pid" "$bench_pid" 2>/dev/null || true' INT TERM

status=0
# A quarter more jobs than cores: an end-to-end test spends part of its run waiting on its program
# (starting it, reading its log), so at one job a core the machine sat idle (a quiet run: 405 s at
# 8 jobs, 360 s at 10); at ten jobs on eight cores they are 89 to 94 % busy.
ctest --preset ci -j "$((jobs + jobs / 4))" "$@" || status=$?

# await_compile PID WHAT LOG: waits for a compile beside the tests; a failure shows its log's end.
await_compile() {
  if wait "$1"; then
    echo "test: $2 passed"
  else
    echo "test: $2 failed; the end of $3:" >&2
    tail -n 40 "$3" >&2
    status=1
  fi
}
await_compile "$bench_pid" "the compile of the benchmarks" "$bench_log"
await_compile "$debug_pid" "the ci-debug compile of the program" "$debug_log"
exit "$status"
