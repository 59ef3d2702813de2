#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Pivrel
# needs. Does nothing when all are present. Uses sudo when not root.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config
  # the throw-away VM of the kernel tests
  qemu-system-x86 busybox-static xz-utils cpio
  # the Linux platform, and the X11 events the main window watches
  libevdev-dev libudev-dev linux-libc-dev libx11-dev libxtst-dev libxi-dev libxcb1-dev libcanberra-dev
  # the microphone gate: the sound server's client library
  libpulse-dev
  # Qt
  qt6-base-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb trayer xdotool
  # the icon theme the packaged icons join (its index), for the package check
  hicolor-icon-theme
  # packaging checks
  desktop-file-utils appstream dpkg-dev groff-base file
  # fonts the windows ask for: Tahoma (Wine's), and Arial's metric twin
  fonts-wine fonts-liberation
  # sounds: playback through the desktop sound server, and the private
  # PipeWire stack of the playback test
  libcanberra-pulse pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon
)

"$(dirname "$0")/install-packages.sh" bootstrap "${packages[@]}"
