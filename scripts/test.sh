#!/usr/bin/env bash
# Sets up (packages, configure, build with warnings as errors) and runs every test: unit,
# end-to-end and fuzz-corpus smoke tests. Extra arguments go to ctest (e.g. -R Startup).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRISMORA_PRESET=ci "$top/scripts/setup.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
cd "$top"
exec ctest --preset ci -j "$jobs" "$@"
