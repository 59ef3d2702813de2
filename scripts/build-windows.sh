#!/usr/bin/env bash
# Builds the Windows program and its packages: cross-compiled with MinGW-w64
# into build/win64-release/packaging/windows/ as pivrel-<version>-win64.zip
# and pivrel-<version>-win64-setup.exe. The icon and splash picture come from
# the Linux build's picture tool (build/host).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
"$root/scripts/bootstrap-windows.sh"

host="$root/build/host"
cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=Release -DPIVREL_BUILD_TESTS=OFF -DPIVREL_BUILD_BENCH=OFF
cmake --build "$host" --parallel "$(nproc)" --target pivrel_picture_files

win="$root/build/win64-release"
cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DPIVREL_BUILD_TESTS=OFF -DPIVREL_PICTURES_DIR="$host/resources/pictures"
cmake --build "$win" --parallel "$(nproc)" --target pivrel_windows_package
ls -l "$win"/packaging/windows/pivrel-*-win64.zip "$win"/packaging/windows/pivrel-*-win64-setup.exe
