#!/usr/bin/env bash
# Checks that every library and program of the product declares each outside package its files
# include: a file that includes a package's header (<fmt/...>, <toml++/...>, <SDL2/...>, ...)
# belongs to a target whose own links name that package. A system header reaches any file, so
# the compiler does not catch a missing declaration; a library that then stops linking the
# package leaves the targets that took it on trust without it.
#   scripts/library_includes.sh <targets file>
# The targets file, written by the build (build/<preset>/library_includes.txt), has one line per
# target, its fields split by tabs: name, kind, its links (split by ';'), its sources (split by
# ';'). A library's files are its sources and the headers beside them; a program's are its own
# sources only (the headers beside it are its library's).
# Exits 1 naming each fault: "<target> includes <header> (<file>) without declaring <package>".
set -euo pipefail
export LC_ALL=C
targets_file="${1:?usage: library_includes.sh <targets file>}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The packages, by the headers they install: "<header pattern> <the link targets that declare
# it, split by ','>".
cat >"$work/packages" <<'PACKAGES'
^fmt/ fmt::fmt
^toml\+\+/ tomlplusplus::tomlplusplus
^spdlog/ spdlog::spdlog
^(SDL2/|SDL\.h$) SDL2::SDL2
^imgui[a-z_0-9]*\.h$ PkgConfig::IMGUI,imgui_backends
^epoxy/ PkgConfig::EPOXY
^png\.h$ PkgConfig::PNG
^jpeglib\.h$ PkgConfig::JPEG
^zlib\.h$ PkgConfig::ZLIB
^opus/ PkgConfig::OPUS
^opusenc\.h$ PkgConfig::OPUSENC
^stb[a-z_0-9]*\.h$ PkgConfig::STB
PACKAGES

# "<target> <links> <file>" for every file of every target.
awk -F'\t' '
  { kind[NR] = $2; name[NR] = $1; links[NR] = ($3 == "" ? "-" : $3); n = split($4, files, ";")
    for (i = 1; i <= n; ++i) {
      print $1 "\t" links[NR] "\t" files[i]
      if ($2 ~ /LIBRARY$/) { folder = files[i]; sub(/\/[^\/]*$/, "", folder); print $1 "\t" links[NR] "\t" folder "/*.h" }
    }
  }' "$targets_file" | sort -u >"$work/globbed"
# Expand the header globs of the libraries' folders; drop files that do not exist (generated).
while IFS=$'\t' read -r name links file; do
  for f in $file; do
    if [[ -f "$f" ]]; then printf '%s\t%s\t%s\n' "$name" "$links" "$f"; fi
  done
done <"$work/globbed" | sort -u >"$work/owned"
# "<file>\t<header>" for every angle-bracket include.
cut -f3 "$work/owned" | sort -u | xargs -r grep -HoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]+>' |
  sed -E 's/^([^:]*):.*<([^>]+)>$/\1\t\2/' | sort -u >"$work/includes" || true

awk -F'\t' -v packages="$work/packages" -v includes="$work/includes" '
  BEGIN {
    while ((getline line <packages) > 0) { split(line, p, " "); pattern[++np] = p[1]; declaring[np] = p[2] }
    while ((getline line <includes) > 0) { split(line, f, "\t"); included[f[1]] = included[f[1]] "\t" f[2] }
  }
  {
    target = $1; links = ";" $2 ";"; file = $3
    n = split(substr(included[file], 2), headers, "\t")
    for (h = 1; h <= n; ++h) for (k = 1; k <= np; ++k) {
      if (headers[h] !~ pattern[k]) continue
      m = split(declaring[k], accepted, ","); found = 0
      for (a = 1; a <= m; ++a) if (index(links, ";" accepted[a] ";")) found = 1
      if (!found) { print target " includes <" headers[h] "> (" file ") without declaring " accepted[1]; bad = 1 }
    }
  }
  END { exit bad }' "$work/owned"
