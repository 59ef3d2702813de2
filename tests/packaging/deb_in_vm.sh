#!/usr/bin/env bash
# Host side of the installation test: fetches udev for the VM (whose root is
# this machine's, which may have no udev) and runs install_in_vm.sh there.
#
#   deb_in_vm.sh DEB DRIVER
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
vm=$here/../vm
# udev pins libudev1 to its own version; the VM installs both.
mapfile -t udev_debs < <("$vm/fetch-debs.sh" libudev1 udev)
[[ ${#udev_debs[@]} -eq 2 ]] || { echo "FAIL: could not fetch udev for the VM"; exit 1; }
exec "$vm/run-in-vm.sh" --timeout 900 -- "$here/install_in_vm.sh" "$1" "$2" "${udev_debs[@]}"
