#!/usr/bin/env bash
# Lists the title's and the runtime's free functions that nothing in the program names but their
# own declaration and definition: every function the title's and the runtime's libraries define
# (from a built folder's archives) whose name stands at most twice in the tracked sources of
# title/, runtime/, app/, generated/ and tools/ (the schema's .def lists included). Tests and benchmarks do not count as callers, so a routine only
# they reach is listed too. A name that a table or a function pointer takes counts as a use;
# methods are not listed. Routines kept on purpose are listed with their reason in
# scripts/uncalled_functions.keep: they are left out, and one that has gained a caller is named.
#   scripts/uncalled_functions.sh [build folder]   (default build/ci, built)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build/ci}"
cd "$top"
mapfile -t sources < <(git ls-files title runtime app generated tools | grep -E '\.(h|cpp|def)$')
# Only the archives of libraries the build still defines (an old folder may hold stale ones).
{
  for lib in $(sed -n 's/^title_library(\([a-z_]*\).*/\1/p' title/CMakeLists.txt); do
    echo "$build/title/lib$lib.a"
  done
  for lib in $(sed -n 's/^zev_runtime_library(\([a-z_]*\).*/\1/p' runtime/CMakeLists.txt); do
    echo "$build/runtime/lib$lib.a"
  done
} | while read -r archive; do
  if [[ -f "$archive" ]]; then nm -C -g --defined-only "$archive" 2>/dev/null | awk '$2 == "T"'; fi
done | sed -n 's/^[0-9a-f]* T \(title\|zev\)\(::[a-z_]*\)*::\([A-Za-z_0-9]*\)(.*/\3/p' | sort -u |
  while read -r name; do
    uses=$(grep -ow -- "$name" "${sources[@]}" | wc -l)
    # A kept line is `name | why`, or the bare name under a comment that gives the group's why.
    kept=$(grep -cE "^$name( \||$)" scripts/uncalled_functions.keep || true)
    if ((uses <= 2 && kept == 0)); then echo "$name"; fi
    if ((uses > 2 && kept > 0)); then echo "$name: has a caller now; take it off scripts/uncalled_functions.keep"; fi
  done
