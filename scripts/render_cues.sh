#!/bin/sh
# Renders every cue of the built banks, one WAV each, and each music bed (36 s: its 32-second
# loop and the start again) into OUT, then measures them (scripts/measure_wav.py).
# Usage: scripts/render_cues.sh BUILD_DIR OUT
set -eu
build=${1:-build/ci}
out=${2:-mix-renders}
here=$(cd "$(dirname "$0")/.." && pwd)
render=$build/tools/audio_render/audio_render
audio=$build/bin/game/audio
mkdir -p "$out"
for bank in bank_a bank_1 bank_2 bank_3 bank_4 bank_5 bank_6; do
  # Only the cues that sound in this bank (their script plays a source): a bank that merely ducks
  # for a cue (bank 2 under a bomb) would otherwise overwrite the sounding bank's render with
  # silence.
  src=$here/content/audio/banks/$bank.txt
  for cue in $(awk 'NR == FNR { if ($1 == "script" && /send_command/) plays[$2] = 1; next }
                    $1 == "cue" && ($4 in plays) { print $2 }' "$src" "$src" | sort -u); do
    case $cue in music_*|frontend_music|game_leave) continue ;; esac
    "$render" --image="$audio/$bank.aob" --dataset="$audio" --cue="$cue@0.2" --seconds=4 \
      --out="$out/$cue.wav"
  done
done
for cue in frontend_music music_mode_0 music_mode_1 music_mode_2 music_mode_3 music_mode_4 \
           music_mode_5; do
  "$render" --image="$audio/bank_b.aob" --dataset="$audio" --cue="$cue@0" --seconds=36 \
    --out="$out/bed_$cue.wav"
done
"$render" --image="$audio/bank_b.aob" --dataset="$audio" --cue="music_mode_0@0" \
  --control="time_left=5@0" --seconds=10 --out="$out/bed_music_mode_0_tension.wav"
python3 "$here/scripts/measure_wav.py" "$out"/*.wav
