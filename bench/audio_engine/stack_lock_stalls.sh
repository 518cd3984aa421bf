#!/usr/bin/env bash
# The stack's lock held from an ordinary thread while the real-time clock renders passes, with a
# busy process spinning on each of the cores the benchmark runs on (two by default): the longest
# wait of any pass for the lock over the run.
#
#   bench/audio_engine/stack_lock_stalls.sh [--seconds=S] [--cores=0,1] [--preset=ci]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=60; cores=0,1; preset=ci
for arg in "$@"; do
  case "$arg" in
    --seconds=*) seconds=${arg#*=} ;;
    --cores=*) cores=${arg#*=} ;;
    --preset=*) preset=${arg#*=} ;;
    *) echo "unknown argument $arg" >&2; exit 2 ;;
  esac
done
bin=build/$preset/bin/bench_audio_engine
[ -x "$bin" ] || { echo "build $bin first" >&2; exit 2; }
spinners=()
cleanup() { for p in "${spinners[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
IFS=, read -ra list <<<"$cores"
for c in "${list[@]}"; do
  taskset -c "$c" bash -c 'while :; do :; done' & spinners+=($!)
done
STACK_LOCK_SECONDS=$seconds taskset -c "$cores" "$bin" \
  --benchmark_filter=BM_StackLockHeldByAnOrdinaryThread --benchmark_counters_tabular=true
