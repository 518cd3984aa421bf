#!/usr/bin/env bash
# Shows the cycles among the title's libraries: exports CMake's target graph of a configured
# build folder and hands the links between title libraries to tsort, which names each loop.
# The layer table allows none: the script exits 1 when it finds any.
#   scripts/library_cycles.sh [build folder]   (default build/ci, configured by the ci preset)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build/ci}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

cmake -S "$top" -B "$build" --graphviz="$out/graph.dot" >/dev/null
# Edge lines end in a comment "// <from> -> <to>"; keep those between title libraries.
sed -n 's|.*// \([A-Za-z0-9_]*\) -> \([A-Za-z0-9_]*\)$|\1 \2|p' "$out/graph.dot" |
  grep -E '^title_[a-z_]* title_[a-z_]*$' | sort -u >"$out/edges"

# tsort reports each loop it breaks as "tsort: -: input contains a loop:" and then its members.
tsort "$out/edges" 2>"$out/loops" >/dev/null || true
awk '/input contains a loop/ { if (n) print loop; loop = ""; n = 0; next }
     { sub(/^tsort: /, ""); loop = loop (n++ ? " " : "") $0 }
     END { if (n) print loop }' "$out/loops" >"$out/cycles"

status=0
echo "$(wc -l <"$out/edges") links between title libraries"
while read -r cycle; do
  echo "cycle: $cycle"
  status=1
done <"$out/cycles"
[[ -s "$out/cycles" ]] || echo "no cycle"
exit "$status"
