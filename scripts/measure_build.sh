#!/usr/bin/env bash
# Measures what CI pays for: a clean build of the ci preset with ccache off, the whole test suite
# in that build, then two rebuilds after a one-line change in one title source (by default the
# camera): first what a developer waits for, the source's area tests (the compile, the library and
# that test executable's link), then everything else the change reaches (the program, the other
# tests, tools and benchmarks).
#   scripts/measure_build.sh [jobs] [title-source] [area-target]
#     jobs          default 2, the smallest machine CI runs on
#     title-source  a path, or a file name looked up with git ls-files (default camera.cpp)
#     area-target   the test executable of the source's area (default test_<folder>, the folder
#                   under title/ that holds the source: test_render for the camera)
# Environment:
#   MEASURE_CPUS    pin the build and the tests to these CPUs with taskset (e.g. 0,1), so a
#                   2-job measurement on a larger machine sees 2 cores only; default: no pinning
#   MEASURE_DIR     build folder (default build/measure); it is removed first
#   MEASURE_ARGS    extra configure arguments after the preset's (e.g. -DPRISMORA_LINKER=bfd to
#                   compare against the old linker)
#   MEASURE_CTEST_ARGS  extra ctest arguments (e.g. -E to leave out a test an older tree fails,
#                   when measuring that tree for a before-and-after comparison)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${1:-2}"
source_arg="${2:-camera.cpp}"
dir="${MEASURE_DIR:-$top/build/measure}"
export CCACHE_DISABLE=1
"$top/scripts/setup.sh" --packages-only
cd "$top"

pin=()
if [[ -n "${MEASURE_CPUS:-}" ]]; then
  pin=(taskset -c "$MEASURE_CPUS")
fi

if [[ -f "$source_arg" ]]; then
  title_source="$source_arg"
else
  # Sources move between folders; find this one by name among the tracked title sources.
  mapfile -t found < <(git ls-files title | awk -v name="$source_arg" '$0 == name || substr($0, length($0) - length(name)) == "/" name')
  if ((${#found[@]} != 1)); then
    echo "measure: expected one tracked title source named $source_arg, found ${#found[@]}" >&2
    exit 1
  fi
  title_source="${found[0]}"
fi
area_folder="${title_source#title/}"
area_target="${3:-test_${area_folder%%/*}}"

# Runs a command quietly; prints its wall seconds and the CPU seconds (user + system) of all its
# processes. On a busy machine the wall time grows but the CPU time hardly does, so the CPU time
# divided by the job count estimates the wall time on an idle machine of that many cores.
# The command's own output goes to $log; its last lines are shown when it fails.
log="$dir.log"
timed() {
  local TIMEFORMAT='%R %U %S' out status=0
  out=$({ time "$@" >>"$log" 2>&1; } 2>&1) || status=$?
  awk '{ printf "%.1fs (cpu %.1fs)", $1, $2 + $3 }' <<< "$(tail -n 1 <<< "$out")"
  if ((status != 0)); then
    tail -n 40 "$log" >&2
    echo "measure: failed: $* (whole output in $log)" >&2
    printf ', FAILED'
    return "$status"
  fi
}

loads=()
load_now() { loads+=("$1: $(cut -d' ' -f1-3 /proc/loadavg)"); }

rm -rf "$dir" "$log"
# Configure with the ci preset's cache variables; only the binary folder differs.
read -r -a extra <<< "${MEASURE_ARGS:-}"
cmake --preset ci -B "$dir" "${extra[@]}" >/dev/null
load_now "before the build"
clean=$(timed "${pin[@]}" cmake --build "$dir" -j "$jobs")
echo "clean build: $clean" >&2
load_now "after the build"
read -r -a ctest_extra <<< "${MEASURE_CTEST_ARGS:-}"
# A failing test does not void the figures (a loaded machine can push an end-to-end test past
# its time limit): the time is still given, marked FAILED.
tests=$(timed "${pin[@]}" ctest --test-dir "$dir" -j "$jobs" --output-on-failure "${ctest_extra[@]}") || true
load_now "after the tests"

# A one-line change: append a comment line and rebuild everything it reaches. The file is put back
# afterwards (with a new time stamp, so other build folders recompile it once).
backup="$(mktemp)"
cp "$title_source" "$backup"
trap 'cp "$backup" "$top/$title_source"; rm -f "$backup"' EXIT
echo "// measure_build: one-line change" >> "$title_source"
area_rebuild=$(timed "${pin[@]}" cmake --build "$dir" -j "$jobs" --target "$area_target")
rest_rebuild=$(timed "${pin[@]}" cmake --build "$dir" -j "$jobs")
load_now "after the rebuild"

echo "configuration: ci preset, -j$jobs, no ccache${MEASURE_CPUS:+, taskset -c $MEASURE_CPUS}${MEASURE_ARGS:+, $MEASURE_ARGS}"
echo "clean build: $clean"
echo "test suite (ctest -j$jobs): $tests"
echo "clean build + tests: $(awk -v a="${clean%%s*}" -v b="${tests%%s*}" 'BEGIN { printf "%.1f", a + b }')s"
echo "rebuild after a one-line change in $title_source, its area's tests ($area_target): $area_rebuild"
echo "then the rest that change reaches (program, other tests, tools, benchmarks): $rest_rebuild"
for l in "${loads[@]}"; do echo "load average $l"; done
