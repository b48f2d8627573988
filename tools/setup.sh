#!/usr/bin/env bash
# setup.sh - installs every Debian package the build, the tests and CI need.
# Usage: tools/setup.sh [--windows]   (--windows adds the mingw cross compiler and wine)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libgsf-1-dev nettle-dev libfontconfig-dev libfreetype-dev libpng-dev
  python3 libpugixml-dev libxml2-utils unzip
  # Bench-only: makes the realistic inputs of bench_import_generated at build time.
  python3-docx
  # Test-only: a real word processor that opens the exported packages (tests/export/roundtrip_check.py).
  libreoffice-writer-nogui
  # Test-only: two known fonts for the font service test of the export's font table.
  fonts-dejavu-core
)
windows_packages=(
  g++-mingw-w64-x86-64-win32 libz-mingw-w64-dev wine64 binutils-mingw-w64-x86-64
)

want=("${packages[@]}")
if [[ "${1:-}" == "--windows" ]]; then
  want+=("${windows_packages[@]}")
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q || true
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

for p in "${want[@]}"; do
  dpkg-query -W -f='${Package} ${Version}\n' "$p" 2>/dev/null || true
done
