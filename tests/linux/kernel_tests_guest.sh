#!/usr/bin/env bash
# Inside the test VM: the whole kernel test binary as the VM boots (no udev:
# new nodes are watched for with inotify), then, with udev installed from
# UDEV_DEBs and started, the hot-plug test again (through udev's monitor).
# Outside the VM (a desktop with a usable /dev/uinput) only the first part
# runs: nothing is installed there.
#
#   kernel_tests_guest.sh TEST_BINARY UDEV_DEB...
set -uo pipefail
binary=$1
shift
export PIVREL_REQUIRE_KERNEL=1
"$binary"
status=$?
[[ "${PIVREL_IN_VM:-}" == 1 ]] || exit "$status"

echo "--- the hot-plug test again, with udev running"
if ! dpkg -i "$@" >/tmp/udev-install.log 2>&1; then
  cat /tmp/udev-install.log
  echo "FAIL: could not install udev in the VM"
  exit 1
fi
# No init system in the VM: udevd is started by hand.
/lib/systemd/systemd-udevd --daemon >/tmp/udevd.log 2>&1 || { cat /tmp/udevd.log; echo "FAIL: udevd does not start"; exit 1; }
for _ in $(seq 100); do [[ -S /run/udev/control ]] && break; sleep 0.1; done
[[ -S /run/udev/control ]] || { echo "FAIL: udevd has no control socket"; exit 1; }
"$binary" --gtest_filter='ControllerHotplugKernel.AControllerPluggedInLater*' || status=1
# udevadm ignores requests from a chroot, which the VM's root is.
SYSTEMD_IGNORE_CHROOT=1 udevadm control --exit >/dev/null 2>&1 || true
exit "$status"
