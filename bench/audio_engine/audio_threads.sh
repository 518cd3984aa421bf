#!/usr/bin/env bash
# The audio threads' share of a core in a scripted game, and the engine's underruns, measured
# from /proc per thread: the engine's output thread and streamer, the stack's clock, SDL's device
# thread and the music poll. With --busy, a spinning loop per core runs beside the program the
# whole time (a machine kept busy by another process). With --baseline=B, B (the same program of
# another tree's build) runs the same game at the same time, so both figures share one load.
#
#   bench/audio_engine/audio_threads.sh [--busy] [--seconds=S] [--players=2|4]
#       [--device=sdl|null] [--timeline=F] [--preset=ci] [--program=prismora|world-harness]
#       [--baseline=path/to/the/other/program] [--flags="..."] [--baseline-flags="..."]
#
# Prints each audio thread's CPU share over the measured stretch (after a 5 s warm-up), their
# sum, and the engine's own account at exit (frames, underruns); the underruns of play are
# counted from the moment the output first fills its lead, so the start-up's gap (the device asking
# before the first frames are ready) is not among them. The device is SDL's (its dummy
# driver, which plays at the device's pace without hardware) unless --device=null. The program is
# the game itself (prismora, drawing on the null GPU device; its four players join from the join
# page as a player's pads would) unless --program=world-harness (the harness's scripted front end;
# its two-player game, --players=2, follows the harness's own timeline). Four players by default.
# --flags and --baseline-flags add flags to each program's run (e.g. --audio_device_frames=2048
# for the baseline, so one build measures two device periods at the same load).
set -euo pipefail
cd "$(dirname "$0")/../.."
busy=0; seconds=60; preset=ci; timeline=tests/game/fixtures/claim-two-player.txt; players=4
device=sdl; baseline=""; program=prismora; flags=""; baseline_flags=""
for arg in "$@"; do
  case "$arg" in
    --busy) busy=1 ;;
    --seconds=*) seconds=${arg#*=} ;;
    --timeline=*) timeline=${arg#*=} ;;
    --preset=*) preset=${arg#*=} ;;
    --players=*) players=${arg#*=} ;;
    --device=*) device=${arg#*=} ;;
    --baseline=*) baseline=${arg#*=} ;;
    --program=*) program=${arg#*=} ;;
    --flags=*) flags=${arg#*=} ;;
    --baseline-flags=*) baseline_flags=${arg#*=} ;;
    *) echo "unknown argument $arg" >&2; exit 2 ;;
  esac
done
case "$program" in prismora|world-harness) ;; *) echo "no program $program" >&2; exit 2 ;; esac
bin=build/$preset/bin/$program
[ -x "$bin" ] || { echo "build $bin first" >&2; exit 2; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "no program at $baseline" >&2; exit 2; }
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
  # Every pad joins and then flies and fires in a slow circle (as the steady-play bench). The
  # harness's front end starts the four-player game itself; the game joins them on its join page
  # (the opening of tests/e2e/hud-road-four.txt, up to pad 0 starting the game at frame 215).
  timeline=$work/four.txt
  if [ "$program" = prismora ]; then
    awk '$1 ~ /^[0-9]+$/ && $1 <= 217' tests/e2e/hud-road-four.txt > "$work/join.txt"
    first=300
  else
    printf '%s\n' "1 0 - 0 0 0 0 0 0 1" "1 1 - 0 0 0 0 0 0 1" "1 2 - 0 0 0 0 0 0 1" \
      "1 3 - 0 0 0 0 0 0 1" "60 0 START 0 0 0 0 0 0 1" "62 0 - 0 0 0 0 0 0 1" > "$work/join.txt"
    first=120
  fi
  { echo "# frame pad buttons lx ly rx ry lt rt connected"; cat "$work/join.txt"; } > "$timeline"
  awk -v last="$frames" -v first="$first" 'BEGIN {
    for (f = first; f <= last; f += 40) {
      for (p = 0; p < 4; ++p) {
        m = 0.785398 * (f - first) / 40 + 1.570796 * p; a = m + 1.570796
        printf "%d %d - %d %d %d %d 0 0 1\n", f, p, 20000 * cos(m), 20000 * sin(m), 32767 * cos(a), 32767 * sin(a)
      }
    }
  }' >> "$timeline"
  mode=(--set_var=player_invulnerable=1)
  [ "$program" = prismora ] || mode+=(--run_command=harness_four_players)
fi
start() {  # binary, label, extra flags (split on spaces): runs the game, its pid into pids
  local extra; read -r -a extra <<<"$3"
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$1" --gpu_plugin= --audio_output="$device" \
    --input_replay="$timeline" "${mode[@]}" --exit_after_frames="$frames" --log_level=info \
    --log_file="$work/$2.log" "${extra[@]}" >/dev/null 2>&1 &
  pids+=($!)
}
labels=(tree)
start "$bin" tree "$flags"
if [ -n "$baseline" ]; then labels+=(baseline); start "$baseline" baseline "$baseline_flags"; fi
ticks() {  # each audio thread of a process: "name<TAB>utime + stime<TAB>voluntary switches" lines
  for t in /proc/"$1"/task/*; do
    local comm; comm=$(cat "$t/comm" 2>/dev/null) || continue
    case "$comm" in "audio output"*|"audio streamer"*|"audio str"*|"audio clock"*|SDLAudio*|"music poll"*)
      local wakes; wakes=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status" 2>/dev/null) || continue
      awk -v n="$comm" -v w="$wakes" '{ sub(/^.*\) /, ""); print n "\t" $12 + $13 "\t" w }' "$t/stat" 2>/dev/null || true ;;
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
  # A sleep the thread chose (a voluntary switch) is one wake: the wakes per second.
  join -t $'\t' <(sort <<<"${before[$i]}") <(sort <<<"${after[$i]}") |
    awk -F'\t' -v hz="$hz" -v s="$(echo "$t1 - $t0" | bc)" '
      { share = ($4 - $2) / hz / s * 100; total += share; rate = ($5 - $3) / s; wakes += rate
        printf "  %-16s %6.2f %% of a core, %6.1f wakes a second\n", $1, share, rate }
      END { printf "  %-16s %6.2f %% of a core over %.1f s, %.1f wakes a second\n", "audio threads", total, s, wakes }'
done
# Measured: the spinners stop and the games are asked to quit (each engine logs its account).
for p in "${spinners[@]}"; do kill "$p" 2>/dev/null || true; done
spinners=()
for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
for p in "${pids[@]}"; do wait "$p" || true; done
pids=()
for label in "${labels[@]}"; do
  echo "$label:"
  cat "$work/$label.log"* 2>/dev/null | grep -E "audio engine: .* underruns|audio output thread:|audio output: the (platform found|output now keeps)" |
    sed "s/^.*\] /  /" || true
  # The engine's own count of play (a build without it gives its total, start-up included).
  cat "$work/$label.log"* 2>/dev/null | awk '
    /audio engine: .* underruns in play/ { sub(/.*; /, ""); sub(/ underruns in play.*/, ""); play = $0 }
    /audio engine: [0-9]+ frames rendered, [0-9]+ underruns/ && play == "" {
      total = $0; sub(/.* frames rendered, /, "", total); sub(/ underruns.*/, "", total) }
    END { if (play != "") print "  underruns in play: " play " (from the lead first filled)"
          else if (total != "") print "  underruns: " total " (this build counts the start-up gap among them)" }' || true
done
