#!/usr/bin/env bash
# Quits the program at random moments in the four ways a user or a host ends it and checks that
# each run ends within the shell's grace: SIGTERM after a random delay (1 to 8 s), SIGINT after a
# random delay (0 to 8 s, so some land during start-up; both counted from the moment the program
# catches them), the main menu's Exit (the title asks
# its window to close) and --exit_after_frames at a random frame (the window-close event). Every
# second group of four runs has a spinning process on every core beside it (a machine kept busy),
# in a session of its own as another program would be: the scheduler shares the processor between
# sessions first, so spinners in the script's own session would take their turns out of the
# program's share (what --spinners=same-session measures).
# --spinners=pinned instead keeps four spinners on cores 0 to 3 beside every run (each pinned
# there with taskset, in a session of its own): the cores the program's threads share with a
# process that never sleeps, the rest left to whatever else the machine runs.
# A run fails when its log reports threads still running after the grace, when it ends more than
# the grace after the quit, or with a status other than 0 (or 1: a stop during start-up ends at
# once). The time of a close is taken from the log line the close writes.
#
#   bench/audio_engine/quit_soak.sh [--runs=100] [--preset=ci] [--program=prismora|world-harness]
#                                   [--keep=DIR] [--spinners=own-session|same-session|pinned]
#                                   [--gpu=null|gl|both] [--ways=SIGTERM,SIGINT,...]
#                                   [--tree=DIR] [--frames=LOW-HIGH] [--verbose]
#
# --gpu=both alternates the null device and gl (on the offscreen driver) run by run; --ways keeps
# the ways named (SIGTERM, SIGINT, menu-exit, exit_after_frames), taken in turn; --tree measures
# the program built in another checkout (its build/PRESET/bin), e.g. the tree before a change;
# --frames sets the range of the frame-count ends and menu exits' spinners (60-540); --verbose
# prints every run's time as it ends.
# Prints one line per failed run, then the slowest, the median, the 95th percentile and the count
# beyond 2.5 s of the quit-to-end times, in all and per way, and the one-minute load average seen
# at the runs' starts (the spinners count in it). With --keep, the debug-level log of every run slower than 1.5 s is kept
# in DIR (the title's shutdown steps are logged at debug level with their times), and a run by
# signal still going 1.5 s after it has every thread's stack written there by gdb (the attach
# itself slows that run further).
set -uo pipefail
cd "$(dirname "$0")/../.."
runs=100; preset=ci; program=prismora; keep=; spin_session=own-session; gpu=null; tree=.
frames_low=60; frames_high=540; verbose=0
ways=("SIGTERM" "SIGINT" "menu exit" "exit_after_frames")
for arg in "$@"; do
  case "$arg" in
    --runs=*) runs=${arg#*=} ;;
    --preset=*) preset=${arg#*=} ;;
    --program=*) program=${arg#*=} ;;
    --keep=*) keep=$(realpath -m "${arg#*=}"); mkdir -p "$keep" ;;
    --spinners=own-session|--spinners=same-session|--spinners=pinned) spin_session=${arg#*=} ;;
    --gpu=null|--gpu=gl|--gpu=both) gpu=${arg#*=} ;;
    --ways=*) IFS=, read -ra ways <<<"${arg#*=}"; ways=("${ways[@]//-/ }") ;;
    --tree=*) tree=${arg#*=} ;;
    --frames=*-*) frames_low=${arg#*=}; frames_low=${frames_low%-*}; frames_high=${arg##*-} ;;
    --verbose) verbose=1 ;;
    *) echo "unknown argument $arg" >&2; exit 2 ;;
  esac
done
for way in "${ways[@]}"; do
  case "$way" in SIGTERM|SIGINT|"menu exit"|exit_after_frames) ;;
    *) echo "unknown way '$way' (SIGTERM, SIGINT, menu-exit, exit_after_frames)" >&2; exit 2 ;;
  esac
done
bin=$tree/build/$preset/bin/$program
[ -x "$bin" ] || { echo "build $bin first" >&2; exit 2; }
game_timeline=tests/game/fixtures/claim-mode0.txt
exit_timeline=tests/e2e/exit-road.txt
grace_ms=2400  # the shell's grace (kTerminateWaitMs)
limit_ms=2500  # what a user may wait for a quit; the summary counts the runs beyond it
work=$(mktemp -d); spinners=()
stop_spinners() {
  for p in "${spinners[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${spinners[@]}"; do wait "$p" 2>/dev/null || true; done
  spinners=()
}
trap 'stop_spinners; rm -rf "$work"' EXIT
# The time in ms since 1970 into the variable named, from the shell's own clock: a forked `date`
# would add its start-up, hundreds of ms on a busy machine, to the time measured.
stamp_ms() { printf -v "$1" '%s' "$(( ${EPOCHREALTIME/./} / 1000 ))"; }
# The wall time of the log line holding the text, in ms since 1970; empty when there is none.
line_ms() {
  local stamp
  stamp=$(grep -m1 -F "$2" "$1" | sed -n 's/^\[\([0-9-]* [0-9:.]*\)\].*/\1/p')
  [ -n "$stamp" ] && echo $(( $(date -d "$stamp" +%s%N) / 1000000 ))
}
# A time in ms since 1970 as the log writes its own (local time, to the millisecond).
log_time() { printf '%(%Y-%m-%d %H:%M:%S)T.%03d' $(( $1 / 1000 )) $(( $1 % 1000 )); }
level=$([ -n "$keep" ] && echo debug || echo info)
common=(--audio_output=null --log_level=$level --user_data_root="$work/user")
[ "$program" = prismora ] || common+=(--input_replay="$game_timeline")
failed=0
declare -A times device_times
loads=()
for run in $(seq "$runs"); do
  way=${ways[$(( (run - 1) % ${#ways[@]} ))]}
  busy=$(( ((run - 1) / ${#ways[@]}) % 2 ))
  case "$gpu" in
    both) device=$([ $(( run % 2 )) = 1 ] && echo null || echo gl) ;;
    *) device=$gpu ;;
  esac
  if [ "$spin_session" = pinned ]; then
    busy=1
    for core in 0 1 2 3; do
      setsid taskset -c "$core" bash -c 'while :; do :; done' & spinners+=($!)
    done
  elif (( busy )); then
    for _ in $(seq "$(nproc)"); do
      # setsid runs the loop itself (a background job is no group leader, so it does not fork).
      if [ "$spin_session" = own-session ]; then
        setsid bash -c 'while :; do :; done' & spinners+=($!)
      else
        (while :; do :; done) & spinners+=($!)
      fi
    done
  fi
  log=$work/run.log; rm -f "$log"*
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  args=("${common[@]}" --log_file="$log" --gpu_plugin=$([ "$device" = gl ] && echo gl))
  case "$way" in
    SIGTERM|SIGINT)
      [ "$program" = prismora ] && args+=(--input_replay="$game_timeline")
      SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bin" "${args[@]}" >/dev/null 2>&1 &
      pid=$!
      # A job a script starts in the background begins with SIGINT ignored, and one that lands
      # while the loader maps the libraries, before the program's first code catches it, is
      # dropped by the system (a terminal's Ctrl-C is never ignored; there it would end the
      # process before it has anything to keep). On a busy machine the loader can take most of
      # a second, so the delay counts from the moment the program catches the signal (its
      # caught-signal mask in /proc, SIGINT being bit 1).
      for _ in $(seq 1000); do
        caught=$(sed -n 's/^SigCgt:\t//p' "/proc/$pid/status" 2>/dev/null)
        [ -n "$caught" ] && (( (16#$caught >> 1) & 1 )) && break
        sleep 0.01
      done
      low=$([ "$way" = SIGTERM ] && echo 1 || echo 0)
      delay=$(awk -v r=$RANDOM -v low=$low 'BEGIN { printf "%.3f", low + r / 32767 * (8 - low) }')
      stacks=
      if [ -n "$keep" ] && command -v gdb >/dev/null; then
        # Stacks of a slow quit, taken while it is slow (a zombie has no threads to show). Started
        # before the signal, so that its fork is not part of the time measured.
        ( sleep "$(awk -v d="$delay" 'BEGIN { print d + 1.5 }')"
          state=$(sed -n 's/^State:\t\(.\).*/\1/p' "/proc/$pid/status" 2>/dev/null)
          if [ -n "$state" ] && [ "$state" != Z ]; then
            gdb -p "$pid" -batch -ex 'thread apply all bt' >"$keep/run-$run-stacks.txt" 2>&1
          fi ) &
        stacks=$!
      fi
      sleep "$delay"
      stamp_ms t0; kill -"${way#SIG}" "$pid" 2>/dev/null
      wait "$pid"; status=$?
      stamp_ms t1; took=$(( t1 - t0 ))
      if [ -n "$stacks" ]; then kill "$stacks" 2>/dev/null; wait "$stacks" 2>/dev/null; fi
      ;;
    *)
      if [ "$way" = "menu exit" ]; then
        if [ "$program" = prismora ]; then args+=(--input_replay="$exit_timeline"); fi
        [ "$program" = prismora ] || args+=(--exit_after_frames=$(( frames_low + RANDOM % (frames_high - frames_low + 1) )))
      else
        args+=(--exit_after_frames=$(( frames_low + RANDOM % (frames_high - frames_low + 1) )))
        [ "$program" = prismora ] && args+=(--input_replay="$game_timeline")
      fi
      SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bin" "${args[@]}" >/dev/null 2>&1
      status=$?
      stamp_ms end
      closed=$(line_ms "$log" "Window closing")
      took=$([ -n "$closed" ] && echo $(( end - closed )) || echo -1)
      ;;
  esac
  stop_spinners
  stuck=$(cat "$log"* 2>/dev/null | grep -c "still running" || true)
  times[$way]+="$took "
  (( verbose )) && echo "run $run: $way, $device, ${took} ms, status $status"
  device_times[$device]+="$took "
  if [ -n "$keep" ] && (( took > 1500 )); then
    kept=$keep/run-$run-${way// /-}-$device-$took.log
    cp "$log" "$kept"
    # The script's own moments, in the log's clock and format, to set beside the program's lines.
    [ -n "${t0:-}" ] && echo "[$(log_time "$t0")] (script) ${way} sent" >>"$kept"
    echo "[$(log_time "${t1:-$end}")] (script) the process was reaped, status $status" >>"$kept"
  fi
  t0=; t1=
  if (( (status != 0 && status != 1) || stuck > 0 || took > grace_ms || took < 0 )); then
    failed=$((failed + 1))
    echo "run $run ($way, $device, busy $busy): status $status, ${took} ms after the quit," \
         "stuck-thread reports $stuck"
  fi
done
summary() {  # slowest, median, 95th percentile and count beyond the limit of the times given
  tr ' ' '\n' | grep -v '^$' | sort -n |
    awk -v limit=$limit_ms '{ t[NR] = $1; over += $1 > limit }
         END { if (NR == 0) { printf "no runs"; exit }
               i = int(NR * 0.95 + 0.999); if (i < 1) i = 1;
               m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2;
               printf "%d runs, slowest %d ms, median %d ms, p95 %d ms, %d beyond %d ms",
                      NR, t[NR], m, t[i], over, limit }'
}
echo "quit soak ($program, spinners: ${spin_session/-/ }): $runs runs, $failed beyond the grace" \
     "or failed;" \
     "$(printf '%s' "${times[@]}" | summary)"
for way in "${ways[@]}"; do echo "  $way: $(printf '%s' "${times[$way]:-}" | summary)"; done
[ "$gpu" = both ] && for device in null gl; do
  echo "  $device device: $(printf '%s' "${device_times[$device]:-}" | summary)"
done
printf '%s\n' "${loads[@]}" | sort -n |
  awk '{ l[NR] = $1; s += $1 } END { printf "  load average (1 min) at the runs: %.1f to %.1f, mean %.1f\n", l[1], l[NR], s / NR }'
(( failed == 0 ))
