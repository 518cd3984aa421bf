#!/usr/bin/env bash
# Sets up (packages, configure, build with warnings as errors), compiles the program a second
# time as the debug configuration does (assertions and debug-only code on, so no line of it goes
# unbuilt; no optimisation, so it is quick), and runs every test: unit, end-to-end and fuzz-corpus
# smoke tests. Extra arguments go to ctest (e.g. -R Startup).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRISMORA_PRESET=ci "$top/scripts/setup.sh"
PRISMORA_PRESET=ci-debug PRISMORA_TARGETS=prismora "$top/scripts/setup.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
cd "$top"
exec ctest --preset ci -j "$jobs" "$@"
