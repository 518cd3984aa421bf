#!/usr/bin/env bash
# Checks that every title and runtime library links exactly what it uses. It reads the built
# archives' symbols: a library uses another when one of its undefined symbols has a strong
# definition (code or data, not an inline or template copy) in the other's archive. Each use
# must be a declared link, and each declared link must be used.
#   scripts/library_links.sh <links file>
# The links file, written by the build (build/<preset>/library_links.txt), has one line per
# library: "<name> <archive> <directly linked target>...". The title's link to zev_console
# reaches the whole runtime and carries the console include root, so it counts as a link to
# every runtime library and is never reported unused.
# Exits 1 naming each fault: "<library> uses <other> (<symbol>) without linking it" or
# "<library> links <other> and uses nothing of it".
set -euo pipefail
export LC_ALL=C
links_file="${1:?usage: library_links.sh <links file>}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

declare -A archive
names=()
while read -r name path _; do
  [[ -n "$name" ]] || continue
  archive[$name]="$path"
  names+=("$name")
done <"$links_file"

for name in "${names[@]}"; do
  if [[ ! -f "${archive[$name]}" ]]; then
    echo "library_links: $name: archive ${archive[$name]} is not built" >&2
    exit 2
  fi
  # One pass over the archive: every symbol it defines (any kind), its strong definitions, and
  # the symbols its members leave undefined; those another member defines are not needs.
  nm --format=posix "${archive[$name]}" 2>/dev/null | awk -v out="$work/$name" '
    NF < 2 || $2 == "" { next }
    $2 == "U" { print $1 >(out ".undefined"); next }
    $2 == "w" || $2 == "v" { next }  # weak references: defined nowhere here
    { print $1 >(out ".all") }
    $2 ~ /^[TDBRu]$/ { print $1 >(out ".strong") }'
  for kind in undefined all strong; do
    touch "$work/$name.$kind"
    sort -u -o "$work/$name.$kind" "$work/$name.$kind"
  done
  comm -23 "$work/$name.undefined" "$work/$name.all" >"$work/$name.needs"
done

# symbol -> the libraries that define it strongly
for name in "${names[@]}"; do
  sed "s/\$/ $name/" "$work/$name.strong"
done | sort >"$work/providers"

status=0
while read -r name _ linked; do
  [[ -n "$name" ]] || continue
  declare -A declared=()
  for target in $linked; do
    if [[ "$target" == zev_console ]]; then
      for other in "${names[@]}"; do [[ "$other" == zev_* ]] && declared[$other]=1; done
    fi
    [[ -n "${archive[$target]:-}" ]] && declared[$target]=1
  done
  # "<provider> <symbol>" for every symbol this library takes from another library.
  join "$work/$name.needs" "$work/providers" | awk -v self="$name" '$2 != self { print $2, $1 }' |
    sort -u -k1,1 >"$work/$name.used"
  while read -r other symbol; do
    if [[ -z "${declared[$other]:-}" ]]; then
      echo "$name uses $other ($(c++filt "$symbol")) without linking it"
      status=1
    fi
  done <"$work/$name.used"
  for target in $linked; do
    [[ -n "${archive[$target]:-}" ]] || continue
    if ! grep -q "^$target " "$work/$name.used"; then
      echo "$name links $target and uses nothing of it"
      status=1
    fi
  done
  unset declared
done <"$links_file"

[[ "$status" == 0 ]] && echo "${#names[@]} libraries: each links exactly what it uses"
exit "$status"
