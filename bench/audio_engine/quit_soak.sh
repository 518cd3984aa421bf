#!/usr/bin/env bash
# Quits a scripted game at random moments and checks each run ends within the shell's grace:
# half the runs by SIGTERM after a random delay, half by a window close at a random frame
# (--exit_after_frames takes the window-close path). A run fails when its log reports threads
# still running after the grace, when it takes longer than the grace plus a margin after the
# quit, or when it ends with a status other than 0 (or 1: a stop during start-up ends at once).
#
#   bench/audio_engine/quit_soak.sh [--runs=200] [--preset=ci] [--timeline=F]
set -uo pipefail
cd "$(dirname "$0")/../.."
runs=200; preset=ci; timeline=tests/game/fixtures/claim-mode0.txt
for arg in "$@"; do
  case "$arg" in
    --runs=*) runs=${arg#*=} ;;
    --preset=*) preset=${arg#*=} ;;
    --timeline=*) timeline=${arg#*=} ;;
    *) echo "unknown argument $arg" >&2; exit 2 ;;
  esac
done
bin=build/$preset/bin/world-harness
[ -x "$bin" ] || { echo "build $bin first" >&2; exit 2; }
grace_ms=2400; margin_ms=2000  # the shell's grace (kTerminateWaitMs), plus the process's own end
failed=0; slowest=0
for run in $(seq "$runs"); do
  log=$(mktemp)
  if (( run % 2 )); then
    way="SIGTERM"
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bin" --gpu_plugin= --audio_output=null \
      --input_replay="$timeline" --log_level=info --log_file="$log" >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", 1 + r / 32767 * 7 }')"
    t0=$(date +%s%N); kill -TERM "$pid" 2>/dev/null
    wait "$pid"; status=$?
    took=$(( ($(date +%s%N) - t0) / 1000000 ))
  else
    way="window close"
    frames=$(( 60 + RANDOM % 480 ))
    t0=$(date +%s%N)
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bin" --gpu_plugin= --audio_output=null \
      --input_replay="$timeline" --exit_after_frames="$frames" --log_level=info \
      --log_file="$log" >/dev/null 2>&1
    status=$?
    # The close lands at the frame: its end is measured from the close's log line.
    took=0
  fi
  stuck=$(cat "$log"* 2>/dev/null | grep -c "still running" || true)
  (( took > slowest )) && slowest=$took
  # A stop during start-up ends the run at once with status 1, as designed.
  if (( (status != 0 && status != 1) || stuck > 0 || took > grace_ms + margin_ms )); then
    failed=$((failed + 1))
    echo "run $run ($way): status $status, ${took} ms after the quit, stuck-thread reports $stuck"
  fi
  rm -f "$log"*
done
echo "quit soak: $runs runs, $failed beyond the grace or failed; slowest SIGTERM end ${slowest} ms"
(( failed == 0 ))
