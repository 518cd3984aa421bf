#!/usr/bin/env bash
# Measures build times as recorded in the README: a clean build of the ci configuration with
# ccache off, then a rebuild after touching one leaf file of the shell and one runtime file.
#   scripts/measure_build.sh [jobs]     (default 2, the smallest machine CI runs on)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${1:-2}"
dir="$top/build/measure"
export CCACHE_DISABLE=1
"$top/scripts/setup.sh" --packages-only

seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000000)).$((((end - start) / 100000000) % 10))"
}

rm -rf "$dir"
clean=$(seconds bash -c "cmake -S '$top' -B '$dir' -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPRISMORA_WERROR=ON && cmake --build '$dir' -j $jobs")
touch "$top/app/environment.cpp"
leaf=$(seconds cmake --build "$dir" -j "$jobs")
touch "$top/runtime/cvar/cvar.cpp"
runtime=$(seconds cmake --build "$dir" -j "$jobs")
echo "clean build (-j$jobs, no ccache): ${clean}s"
echo "after touching app/environment.cpp: ${leaf}s"
echo "after touching runtime/cvar/cvar.cpp: ${runtime}s"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
