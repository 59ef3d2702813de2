#!/usr/bin/env bash
# Installs the Debian packages that building, packaging and testing the
# Windows program need: the MinGW-w64 cross compiler, Wine, NSIS and zip.
# Does nothing when all are present. Uses sudo when not root.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64 xvfb
  # Wine's HID bus finds game controllers through SDL (no udev daemon in the test VM)
  libsdl2-2.0-0
  nsis zip unzip file
  googletest
)

"$(dirname "$0")/install-packages.sh" bootstrap-windows "${packages[@]}"
