#!/usr/bin/env bash
# Runs one fuzz target with libFuzzer under ASan and UBSan, starting from a copy of its committed
# seed corpus, so new inputs never land in the repository. Every library is built with the
# sanitizers and coverage (build/fuzz-full), so the fuzzer sees and checks the loaders themselves,
# not only the target's own file.
#   scripts/fuzz.sh data_module          ten minutes
#   scripts/fuzz.sh data_module 60       one minute
# Inputs reach 64 KB (libFuzzer would keep them near the seeds' size): faults such as a key of
# thousands of parts only show in inputs of some kilobytes.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
name="${1:?usage: $0 TARGET [seconds]}"
seconds="${2:-600}"
cd "$top"
cmake -S . -B build/fuzz-full -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPRISMORA_FUZZ=ON -DPRISMORA_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined" \
  "-DCMAKE_C_FLAGS=-fsanitize=address,undefined" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
cmake --build build/fuzz-full --target "fuzz_$name"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$work/"; fi
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1 halt_on_error=1}"
"build/fuzz-full/bin/fuzz_$name" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 "$work"
