#!/usr/bin/env bash
# Installs the Debian package for real with apt, starts the installed
# program under a private Xvfb, checks that it finds its sounds, its themed
# icon and its fonts where the package put them, and removes the package
# again. Meant for the test VM (tests/vm/run-in-vm.sh), whose root is a
# throw-away copy of this machine's: an installation here never reaches the
# machine itself.
#
#   install_in_vm.sh DEB
set -euo pipefail
deb=$1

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

# A user with nothing of their own: empty home, default XDG folders.
user=$work/user
mkdir -p "$user/home" "$user/cwd" "$user/runtime"
chmod 700 "$user/runtime"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 300); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }

# The installed program says what it finds through its script hook, then
# ends as "Exit" does.
cat >"$work/script" <<'SCRIPT'
show sound mikestart.wav
show sound mikestop.wav
show icon org.example.pivrel
show font Button1
show font Label3
quit
SCRIPT
run_status=0
(cd "$user/cwd" && env -u XDG_DATA_DIRS -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$user/home" \
  XDG_RUNTIME_DIR="$user/runtime" DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb \
  PIVREL_TEST_SCRIPT="$work/script" timeout 120 pivrel) >"$work/run.log" 2>"$work/run.err" || run_status=$?
if [[ $run_status -eq 0 ]]; then ok "the installed program ran and ended with 0 (${SECONDS} s in)"
else cat "$work/run.log" "$work/run.err"; fail "the installed program ended with $run_status"; fi
reported() { sed -n "s/^$1=//p" "$work/run.log"; }
for name in mikestart.wav mikestop.wav; do
  got=$(reported "sound $name")
  [[ "$got" == "/usr/share/pivrel/sounds/$name" ]] && ok "it finds $name" || fail "it finds $name at \"$got\""
done
got=$(reported "icon org.example.pivrel")
[[ "$got" == "16,32,48,128,256" ]] && ok "it finds its themed icon ($got px)" ||
  fail "the themed icon org.example.pivrel has sizes \"$got\""
got=$(reported "font Button1")
[[ "$got" == "Tahoma" ]] && ok "Tahoma resolves" || fail "the controls asking for Tahoma got \"$got\""
got=$(reported "font Label3")
[[ "$got" == "Arial" || "$got" == "Liberation Sans" ]] && ok "Arial resolves ($got)" ||
  fail "the credit line asking for Arial got \"$got\""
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
