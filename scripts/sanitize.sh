#!/usr/bin/env bash
# Builds one sanitizer preset and runs the tests under it (not part of CI: slower).
#   scripts/sanitize.sh asan            address + undefined behaviour, every test
#   scripts/sanitize.sh tsan            thread sanitizer, every test but the end-to-end looks
#   scripts/sanitize.sh tsan -R Ring    thread sanitizer, tests matching a pattern
#   scripts/sanitize.sh -j 4 asan       the build and the tests 4 jobs at a time
# The job count is -j N, else PRISMORA_JOBS, else the processor count; a shared machine wants
# fewer, since each sanitized test also runs threads of its own.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
usage="usage: $0 [-j jobs] asan|tsan [ctest arguments]"
jobs="${PRISMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
if [ "${1:-}" = -j ]; then
  jobs="${2:-}"
  shift 2 || true
elif [[ "${1:-}" == -j* ]]; then
  jobs="${1#-j}"
  shift
fi
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then echo "$usage (jobs: a count above 0)" >&2; exit 2; fi
preset="${1:-asan}"
shift || true
case "$preset" in
  asan|tsan) ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
PRISMORA_PRESET="$preset" PRISMORA_JOBS="$jobs" "$top/scripts/setup.sh"
cd "$top"
# Halt on the first report so a failing test says why.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 suppressions=$top/scripts/tsan.supp}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
# Mesa's software driver is unloaded when SDL closes its video, and the blocks its globals held
# then look leaked, with no module left to name in a suppression. Loading it for the whole run
# keeps those blocks reachable; our own leaks are still reported.
driver=""
for candidate in /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so; do
  if [ -f "$candidate" ]; then driver="$candidate"; break; fi
done
if [ "$preset" = asan ] && [ -n "$driver" ] && [ -z "${LD_PRELOAD:-}" ]; then
  export LD_PRELOAD="$driver"
  export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
fi
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$top/scripts/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1 halt_on_error=1}"
left_out=()
# The end-to-end looks (long games drawn through Mesa's software rasteriser) stay out of the thread
# sanitizer's run: too slow there, and the other end-to-end tests run the same game code. A -E
# among the caller's arguments comes later and replaces this one.
if [ "$preset" = tsan ]; then left_out=(-E 'Look[./]'); fi
exec ctest --preset "$preset" -j "$jobs" "${left_out[@]}" "$@"
