#!/usr/bin/env bash
# Installs the Debian package for real with apt, checks that a running udev
# applies its uinput rule at once, starts the installed program under a
# private Xvfb, checks that the program (through its test build) finds its sounds, its themed icon and its
# fonts where the package put them, and removes the package again. Meant for
# the test VM (tests/vm/run-in-vm.sh), whose root is a throw-away copy of
# this machine's: an installation here never reaches the machine itself.
#
#   install_in_vm.sh DEB DRIVER UDEV_DEB...
# DRIVER: the test build of the program, which reports what it finds.
# UDEV_DEBs: udev and what it pins (deb_in_vm.sh fetches them), installed
# and started first so that the package meets a running udev, as on a
# desktop.
set -euo pipefail
deb=$1
driver=$2
shift 2
udev_debs=("$@")

if [[ "${PIVREL_IN_VM:-0}" != 1 ]]; then
  echo "FAIL: runs only inside the test VM, which throws the installation away"
  exit 1
fi
[[ -f "$deb" ]] || { echo "FAIL: no package at $deb (the test packaging_deb makes it)"; exit 1; }

failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }
work=$(mktemp -d)

# The manual page index would be rebuilt on every install and removal,
# minutes under the VM's emulation; this copy of the root is thrown away.
rm -f /var/lib/man-db/auto-update

# udev as a desktop runs it. The VM has no init system, so udevd is started
# by hand; its package's own start-up is skipped in the VM's chroot.
# udevadm ignores requests from a chroot, which the VM's root is; a desktop's
# is not. Exported, so that the package's postinst (under dpkg) gets it too.
export SYSTEMD_IGNORE_CHROOT=1
[[ ${#udev_debs[@]} -gt 0 ]] || { echo "FAIL: no udev packages given"; exit 1; }
if dpkg -i "${udev_debs[@]}" >"$work/udev-install.log" 2>&1; then
  ok "udev installed (${SECONDS} s in)"
else
  cat "$work/udev-install.log"
  echo "FAIL: could not install udev in the VM"
  exit 1
fi
/lib/systemd/systemd-udevd --daemon >"$work/udevd.log" 2>&1 || { cat "$work/udevd.log"; echo "FAIL: udevd does not start"; exit 1; }
trap 'udevadm control --exit >/dev/null 2>&1 || true' EXIT
for _ in $(seq 100); do [[ -S /run/udev/control ]] && break; sleep 0.1; done
udevadm trigger --action=add --subsystem-match=misc && udevadm settle --timeout=60
uinput_tags() { udevadm info --query=property --name=/dev/uinput | sed -n 's/^TAGS=//p'; }
[[ -c /dev/uinput ]] || { echo "FAIL: the VM has no /dev/uinput"; exit 1; }
if [[ "$(uinput_tags)" == *:uaccess:* ]]; then
  echo "FAIL: /dev/uinput is tagged uaccess before the package is installed: $(uinput_tags)"
  exit 1
fi
ok "udev runs; /dev/uinput is not tagged uaccess yet"

# Everything the package depends on is installed on the build machine, so
# apt needs nothing else, and the VM has no network to fetch it from.
if DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 install -y "$deb" \
  >"$work/apt.log" 2>&1; then
  ok "apt installs $(basename "$deb") (${SECONDS} s in)"
else
  cat "$work/apt.log"
  echo "FAIL: apt could not install the package"
  exit 1
fi
status=$(dpkg-query -W -f='${Status}' pivrel 2>/dev/null || true)
[[ "$status" == "install ok installed" ]] && ok "dpkg lists pivrel as installed" || fail "pivrel's status: $status"
[[ "$(command -v pivrel)" == /usr/bin/pivrel ]] && ok "pivrel is on the PATH" ||
  fail "pivrel on the PATH is \"$(command -v pivrel)\""
# The installation alone (its postinst) must make udev reload the rules and
# re-run them on uinput: no trigger here, no reboot.
udevadm settle --timeout=60
if [[ "$(uinput_tags)" == *:uaccess:* ]]; then
  ok "after the installation udev tags /dev/uinput uaccess"
else
  fail "after the installation /dev/uinput is not tagged uaccess (TAGS=$(uinput_tags))"
fi

# A user with nothing of their own: empty home, default XDG folders.
user=$work/user
mkdir -p "$user/home" "$user/cwd" "$user/runtime"
chmod 700 "$user/runtime"
source "$(dirname "$0")/program_finds.sh"
program_finds "$work" "$user/cwd" /usr/share /usr/bin/pivrel "$driver" env -u XDG_DATA_DIRS -u XDG_DATA_HOME \
  -u XDG_CONFIG_HOME HOME="$user/home" XDG_RUNTIME_DIR="$user/runtime"
[[ -f "$user/home/.config/Zeq Software/Pivrel.conf" ]] && ok "settings saved in the user's home" ||
  fail "no settings file in ~/.config after the run"

# Removing the package takes its files with it.
if DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 remove -y pivrel >"$work/remove.log" 2>&1; then
  ok "apt removes pivrel (${SECONDS} s in)"
else
  cat "$work/remove.log"
  fail "apt could not remove pivrel"
fi
for path in /usr/bin/pivrel /usr/lib/udev/rules.d/70-pivrel-uinput.rules /usr/share/pivrel/sounds/mikestart.wav; do
  [[ ! -e "$path" ]] && ok "$path is gone" || fail "$path is still there after the removal"
done

exit $failed
