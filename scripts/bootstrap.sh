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

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "bootstrap: installing ${missing[*]}" >&2
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "bootstrap: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
apt_get=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300)
if ! "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"; then
  "${apt_get[@]}" update
  "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"
fi
