#!/usr/bin/env bash
# Runs one fuzz target with libFuzzer under ASan and UBSan (clang, the "fuzz" preset), starting
# from a copy of its committed seed corpus, so new inputs never land in the repository.
#   scripts/fuzz.sh data_module          ten minutes
#   scripts/fuzz.sh data_module 60       one minute
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
name="${1:?usage: $0 TARGET [seconds]}"
seconds="${2:-600}"
cd "$top"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_$name"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$work/"; fi
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1 halt_on_error=1}"
"build/fuzz/bin/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 "$work"
