#!/usr/bin/env bash
# Host side of the kernel tests: fetches udev for the VM (whose root is this
# machine's, which may have no udev) and runs kernel_tests_guest.sh there, so
# that one boot runs the whole test binary and then the hot-plug test again
# with udev's monitor.
#
#   kernel_tests_in_vm.sh TEST_BINARY
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
vm=$here/../vm
# udev pins libudev1 to its own version; the VM installs both.
mapfile -t udev_debs < <("$vm/fetch-debs.sh" libudev1 udev)
[[ ${#udev_debs[@]} -eq 2 ]] || { echo "FAIL: could not fetch udev for the VM"; exit 1; }
exec "$vm/run-in-vm.sh" --timeout 900 -- "$here/kernel_tests_guest.sh" "$1" "${udev_debs[@]}"
