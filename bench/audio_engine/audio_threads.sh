#!/usr/bin/env bash
# The audio threads' share of a core in a scripted game, and the engine's underruns, measured
# from /proc per thread: the engine's output thread and streamer, the stack's clock, SDL's device
# thread and the music poll. With --busy, a spinning loop per core runs beside the program the
# whole time (a machine kept busy by another process). With --baseline=B, the world harness B
# (another tree's build) runs the same game at the same time, so both figures share one load.
#
#   bench/audio_engine/audio_threads.sh [--busy] [--seconds=S] [--players=2|4]
#       [--device=sdl|null] [--timeline=F] [--preset=ci] [--baseline=path/to/world-harness]
#
# Prints each audio thread's CPU share over the measured stretch (after a 5 s warm-up), their
# sum, and the engine's own account at exit (frames, underruns). The device is SDL's (its dummy
# driver, which plays at the device's pace without hardware) unless --device=null.
set -euo pipefail
cd "$(dirname "$0")/../.."
busy=0; seconds=60; preset=ci; timeline=tests/game/fixtures/claim-two-player.txt; players=2
device=sdl; baseline=""
for arg in "$@"; do
  case "$arg" in
    --busy) busy=1 ;;
    --seconds=*) seconds=${arg#*=} ;;
    --timeline=*) timeline=${arg#*=} ;;
    --preset=*) preset=${arg#*=} ;;
    --players=*) players=${arg#*=} ;;
    --device=*) device=${arg#*=} ;;
    --baseline=*) baseline=${arg#*=} ;;
    *) echo "unknown argument $arg" >&2; exit 2 ;;
  esac
done
bin=build/$preset/bin/world-harness
[ -x "$bin" ] || { echo "build $bin first" >&2; exit 2; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "no world harness at $baseline" >&2; exit 2; }
work=$(mktemp -d); spinners=(); pids=()
cleanup() {
  for p in "${spinners[@]}" "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$busy" = 1 ]; then
  for _ in $(seq "$(nproc)"); do (while :; do :; done) & spinners+=($!); done
fi
warmup=5
# Far more frames than the stretch needs (a run may go faster than 60 a second): the games are
# asked to quit once measured.
frames=$(( (seconds + warmup + 2) * 600 ))
mode=()
if [ "$players" = 4 ]; then
  # Every pad joins at frame 60 and flies and fires in a slow circle (as the steady-play bench).
  timeline=$work/four.txt
  awk -v last="$frames" 'BEGIN {
    print "# frame pad buttons lx ly rx ry lt rt connected"
    for (p = 0; p < 4; ++p) print "1 " p " - 0 0 0 0 0 0 1"
    print "60 0 START 0 0 0 0 0 0 1"; print "62 0 - 0 0 0 0 0 0 1"
    for (f = 120; f <= last; f += 40) {
      for (p = 0; p < 4; ++p) {
        m = 0.785398 * (f - 120) / 40 + 1.570796 * p; a = m + 1.570796
        printf "%d %d - %d %d %d %d 0 0 1\n", f, p, 20000 * cos(m), 20000 * sin(m), 32767 * cos(a), 32767 * sin(a)
      }
    }
  }' > "$timeline"
  mode=(--run_command=harness_four_players --set_var=player_invulnerable=1)
fi
start() {  # binary, label: runs the game, its pid into pids
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$1" --gpu_plugin= --audio_output="$device" \
    --input_replay="$timeline" "${mode[@]}" --exit_after_frames="$frames" --log_level=info \
    --log_file="$work/$2.log" >/dev/null 2>&1 &
  pids+=($!)
}
labels=(tree)
start "$bin" tree
if [ -n "$baseline" ]; then labels+=(baseline); start "$baseline" baseline; fi
ticks() {  # utime + stime of each audio thread of a process: "name ticks" lines
  for t in /proc/"$1"/task/*; do
    local comm; comm=$(cat "$t/comm" 2>/dev/null) || continue
    case "$comm" in "audio output"*|"audio streamer"*|"audio str"*|"audio clock"*|SDLAudio*|"music poll"*)
      awk -v n="$comm" '{ sub(/^.*\) /, ""); print n "\t" $12 + $13 }' "$t/stat" 2>/dev/null || true ;;
    esac
  done
}
sleep "$warmup"
declare -A before
for i in "${!pids[@]}"; do before[$i]=$(ticks "${pids[$i]}"); done
t0=$(date +%s.%N)
sleep "$seconds"
declare -A after
for i in "${!pids[@]}"; do after[$i]=$(ticks "${pids[$i]}"); done
t1=$(date +%s.%N)
hz=$(getconf CLK_TCK)
for i in "${!pids[@]}"; do
  echo "${labels[$i]} ($players players, $device device):"
  join -t $'\t' <(sort <<<"${before[$i]}") <(sort <<<"${after[$i]}") |
    awk -F'\t' -v hz="$hz" -v s="$(echo "$t1 - $t0" | bc)" '
      { share = ($3 - $2) / hz / s * 100; total += share; printf "  %-16s %6.2f %% of a core\n", $1, share }
      END { printf "  %-16s %6.2f %% of a core over %.1f s\n", "audio threads", total, s }'
done
# Measured: the spinners stop and the games are asked to quit (each engine logs its account).
for p in "${spinners[@]}"; do kill "$p" 2>/dev/null || true; done
spinners=()
for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
for p in "${pids[@]}"; do wait "$p" || true; done
pids=()
for label in "${labels[@]}"; do
  echo "$label:"
  cat "$work/$label.log"* 2>/dev/null | grep -E "audio engine: .* underruns|audio output thread:" |
    sed "s/^.*\] /  /" || true
done
