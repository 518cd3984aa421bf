#!/usr/bin/env bash
# Sets up (packages, configure, build, game data) and starts the game. Extra arguments go to the
# program as flags, e.g. scripts/run.sh --fullscreen=true
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRISMORA_PRESET=release PRISMORA_TARGETS="prismora game_data" "$top/scripts/setup.sh"
exec "$top/build/release/bin/prismora" "$@"
