#!/usr/bin/env bash
# The audio threads' share of a core in a scripted game on the null device, and the engine's
# underruns, measured from /proc per thread. With --busy, a spinning loop per core runs beside
# the program the whole time (a machine kept busy by another process).
#
#   bench/audio_engine/audio_threads.sh [--busy] [--seconds=S] [--timeline=F] [--preset=ci]
#
# Prints each audio thread's CPU share over the measured stretch (after a 5 s warm-up), their
# sum, and the engine's own account at exit (frames, underruns).
set -euo pipefail
cd "$(dirname "$0")/../.."
busy=0; seconds=60; preset=ci; timeline=tests/game/fixtures/claim-two-player.txt
for arg in "$@"; do
  case "$arg" in
    --busy) busy=1 ;;
    --seconds=*) seconds=${arg#*=} ;;
    --timeline=*) timeline=${arg#*=} ;;
    --preset=*) preset=${arg#*=} ;;
    *) echo "unknown argument $arg" >&2; exit 2 ;;
  esac
done
bin=build/$preset/bin/world-harness
[ -x "$bin" ] || { echo "build $bin first" >&2; exit 2; }
log=$(mktemp); spinners=()
cleanup() { for p in "${spinners[@]}"; do kill "$p" 2>/dev/null || true; done; rm -f "$log"*; }
trap cleanup EXIT
if [ "$busy" = 1 ]; then
  for _ in $(seq "$(nproc)"); do (while :; do :; done) & spinners+=($!); done
fi
warmup=5
frames=$(( (seconds + warmup + 2) * 60 ))
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bin" --gpu_plugin= --audio_output=null \
  --input_replay="$timeline" --exit_after_frames="$frames" --log_level=info --log_file="$log" >/dev/null 2>&1 &
pid=$!
ticks() {  # utime + stime of each audio thread: "name ticks" lines
  for t in /proc/"$pid"/task/*; do
    local comm; comm=$(cat "$t/comm" 2>/dev/null) || continue
    case "$comm" in "audio output"*|"audio streamer"*|"audio str"*)
      awk -v n="$comm" '{ sub(/^.*\) /, ""); print n "\t" $12 + $13 }' "$t/stat" ;;
    esac
  done
}
sleep "$warmup"
before=$(ticks); t0=$(date +%s.%N)
sleep "$seconds"
after=$(ticks); t1=$(date +%s.%N)
hz=$(getconf CLK_TCK)
join -t $'\t' <(sort <<<"$before") <(sort <<<"$after") |
  awk -F'\t' -v hz="$hz" -v s="$(echo "$t1 - $t0" | bc)" '
    { share = ($3 - $2) / hz / s * 100; total += share; printf "%-16s %6.2f %% of a core\n", $1, share }
    END { printf "%-16s %6.2f %% of a core over %.1f s\n", "audio threads", total, s }'
# Measured: the spinners stop and the game is asked to quit (its engine logs its account).
for p in "${spinners[@]}"; do kill "$p" 2>/dev/null || true; done
spinners=()
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" || true
cat "$log"* 2>/dev/null | grep -E "audio engine: .* underruns|audio output thread:" | sed "s/^.*\] //" || true
