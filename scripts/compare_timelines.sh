#!/usr/bin/env bash
# Behaviour-identity check for refactors: runs every input timeline under tests/ headless
# (null graphics device, virtual clock, lockstep audio capture) with the programs of two build
# trees, and compares the frame digests (first N lines, N = frames run) and the WAV captures.
#
#   scripts/compare_timelines.sh OLD_BIN_DIR NEW_BIN_DIR OUT_DIR [TESTS_DIR] [JOBS]
#   e.g. scripts/compare_timelines.sh <before>/build/ci/bin build/ci/bin /tmp/cmp tests 3
#
# Prints one line per run: "same NAME" or "DIFF NAME (digests|wav|...)"; exit 1 if any differ.
# Set ONLY=regex to run a subset of run names; COMPARE_ONLY=1 compares OUT_DIR's runs again
# without running anything. FRAMES_CAP caps each run's frames (default 4000).
set -uo pipefail
old="$1"; new="$2"; out="$3"; tests="${4:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests}"; jobs="${5:-3}"
cap="${FRAMES_CAP:-4000}"
mkdir -p "$out"
list="$out/runs.txt"; : > "$list"
last_frame() { grep -v '^#' "$1" | awk 'NF>=3 && $1 ~ /^[0-9]+$/ {print $1}' | sort -n | tail -1; }
add() { # name program(prismora|world-harness) timeline frames extra...
  local name="$1" prog="$2" tl="$3" frames="$4"; shift 4
  (( frames > cap )) && frames=$cap
  echo "$name|$prog|$tl|$frames|$*" >> "$list"
}
for f in "$tests"/e2e/*.txt "$tests"/frontend/fixtures/*.txt "$tests"/ui/fixtures/*.txt \
         "$tests"/audio_banks/fixtures/listen-four.txt "$tests"/audio_banks/fixtures/listen-menus.txt; do
  [[ -f "$f" ]] || continue
  add "real-$(basename "$f" .txt)" prismora "$f" $(( $(last_frame "$f") + 240 ))
done
for f in "$tests"/game/fixtures/*.txt "$tests"/audio_banks/fixtures/listen-mode0.txt \
         "$tests"/audio_banks/fixtures/listen-held-out*.txt; do
  [[ -f "$f" ]] || continue
  add "harness-$(basename "$f" .txt)" world-harness "$f" $(( $(last_frame "$f") + 240 ))
done
for m in 0 1 2 3 4 5 6 7; do
  add "harness-mode$m" world-harness "$tests/game/fixtures/claim-two-player.txt" 1500 \
      --set_var=player_invulnerable=1 --run_command=harness_mode_$m@30
done
add "harness-mode1-gameover" world-harness "$tests/audio_banks/fixtures/listen-mode0.txt" 4000 --run_command=harness_mode_1
[[ -n "${ONLY:-}" ]] && { grep -E "^(${ONLY})\|" "$list" > "$list.tmp"; mv "$list.tmp" "$list"; }

run_one() { # "side|bin|name|prog|timeline|frames|extra"
  local side bin name prog tl frames extra
  IFS='|' read -r side bin name prog tl frames extra <<< "$1"
  local d="$out/$side/$name"; rm -rf "$d"; mkdir -p "$d/user"
  ( cd "$d" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 600 "$bin/$prog" --frame_pacing=false --virtual_clock=true --gpu_plugin= \
      --input_replay="$tl" --exit_after_frames="$frames" --user_data_root="$d/user" \
      --gpu_frame_digest_file="$d/digests.txt" --audio_capture_wav="$d/audio.wav" \
      --log_file="$d/log.txt" $extra > "$d/stdout.txt" 2> "$d/stderr.txt"; echo $? > "$d/status" )
  head -n "$frames" "$d/digests.txt" > "$d/digests.head" 2>/dev/null
}
export -f run_one; export out
if [[ -z "${COMPARE_ONLY:-}" ]]; then
  while read -r line; do echo "old|$old|$line"; echo "new|$new|$line"; done < "$list" |
    xargs -P "$jobs" -d '\n' -n 1 bash -c 'run_one "$1"' _
fi
status=0
while IFS='|' read -r name _; do
  why=()
  cmp -s "$out/old/$name/status" "$out/new/$name/status" || why+=("status $(cat "$out/old/$name/status")/$(cat "$out/new/$name/status")")
  note=""
  a="$out/old/$name"; b="$out/new/$name"
  la=$(wc -l < "$a/digests.head"); lb=$(wc -l < "$b/digests.head")
  if [[ "$la" != "$lb" ]]; then
    # A run that quits itself (a menu's Exit) ends a few frames apart with thread timing:
    # compare what both presented, and the capture's samples both hold.
    n=$(( la < lb ? la : lb ))
    cmp -s <(head -n "$n" "$a/digests.head") <(head -n "$n" "$b/digests.head") || why+=(digests)
    wa=$(stat -c %s "$a/audio.wav" 2>/dev/null || echo 0); wb=$(stat -c %s "$b/audio.wav" 2>/dev/null || echo 0)
    w=$(( (wa < wb ? wa : wb) - 44 ))
    cmp -s -n "$w" <(tail -c +45 "$a/audio.wav") <(tail -c +45 "$b/audio.wav") || why+=(wav)
    note=", ended itself at $la/$lb frames: the common part compared"
  else
    cmp -s "$a/digests.head" "$b/digests.head" || why+=(digests)
    cmp -s "$a/audio.wav" "$b/audio.wav" || why+=(wav)
  fi
  [[ -s "$a/digests.head" ]] || why+=(no-digests)
  if ((${#why[@]})); then echo "DIFF $name (${why[*]})"; status=1; else echo "same $name ($(wc -l < "$out/new/$name/digests.head") frames, wav $(stat -c %s "$out/new/$name/audio.wav" 2>/dev/null) bytes$note)"; fi
done < "$list"
exit $status
