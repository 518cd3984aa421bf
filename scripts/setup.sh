#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, then configures and builds the
# preset named by PRISMORA_PRESET (default release). Idempotent: the package step is silent when
# everything is already present. Works as root, or as a normal user with sudo.
#   scripts/setup.sh                  packages, configure, build
#   scripts/setup.sh --packages-only  packages only
# PRISMORA_JOBS sets the build's job count (default: the build tool's own).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/.." && pwd)"

packages=(
  build-essential cmake ninja-build ccache pkg-config git clang libclang-rt-14-dev lld mold
  libsdl2-dev libimgui-dev libepoxy-dev
  libspdlog-dev libfmt-dev libtomlplusplus-dev
  libpng-dev libjpeg-dev zlib1g-dev
  libgtest-dev libbenchmark-dev
  libopus-dev libopusenc-dev
  libgl1-mesa-dri libegl-mesa0
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  if [[ $(id -u) -eq 0 ]]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup: these packages are missing and installing them needs root or sudo:" >&2
    echo "  ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[[ "${1:-}" == "--packages-only" ]] && exit 0

# Presets are found relative to the source folder, so run from there whatever the caller's folder.
cd "$top"
preset="${PRISMORA_PRESET:-release}"
cmake --preset "$preset" >/dev/null
jobs=()
[[ -n "${PRISMORA_JOBS:-}" ]] && jobs=(-j "$PRISMORA_JOBS")
# PRISMORA_TARGETS narrows the build (the play command needs only the program and its data).
if [[ -n "${PRISMORA_TARGETS:-}" ]]; then
  read -r -a targets <<< "$PRISMORA_TARGETS"
  cmake --build --preset "$preset" "${jobs[@]}" --target "${targets[@]}"
else
  cmake --build --preset "$preset" "${jobs[@]}"
fi
