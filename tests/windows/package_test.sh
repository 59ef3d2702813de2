#!/usr/bin/env bash
# The Windows packages: the zip holds exactly the program, the two sounds and
# the read-me in one folder; the NSIS installer, run silently under Wine in
# the shared prefix, installs them for the user with a Start-menu entry, and
# its uninstaller removes them, keeping the user's settings unless asked
# (/REMOVESETTINGS) to remove them too.
#
# Usage: package_test.sh ZIP SETUP_EXE PROBE_EXE
set -euo pipefail
zip=$1 setup=$2 probe_exe=$3
: "${WINEPREFIX:?run by ctest, which sets the shared Wine prefix}"
export WINEDEBUG=-all
fail() { echo "FAIL: $*" >&2; exit 1; }
expect_eq() {
  [[ "$2" == "$3" ]] || fail "$1: expected [$2], got [$3]"
  echo "ok: $1"
}
settings='HKCU\Software\Zeq Software\Pivrel'
has_settings() { wine reg query "$settings" >/dev/null 2>&1 && echo yes || echo no; }

expect_eq "zip contents" \
  "pivrel-1.3.1-win64/README.txt pivrel-1.3.1-win64/mikestart.wav pivrel-1.3.1-win64/mikestop.wav pivrel-1.3.1-win64/pivrel.exe" \
  "$(unzip -Z1 "$zip" | sort | paste -sd' ')"
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
expect_eq "zipped program is a 64-bit Windows program" "PE32+ executable (GUI) x86-64" \
  "$(file -b "$work/pivrel-1.3.1-win64/pivrel.exe" | grep -o 'PE32+ executable (GUI) x86-64')"

user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
install_dir=$user_dir/AppData/Local/Programs/Pivrel
menu_entry="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Pivrel/Pivrel.lnk"

install() {
  wine "$setup" /S
  wineserver -w
  for f in pivrel.exe mikestart.wav mikestop.wav README.txt uninstall.exe; do
    [[ -f "$install_dir/$f" ]] || fail "$f not installed in $install_dir"
  done
  [[ -f "$menu_entry" ]] || fail "no Start-menu entry"
  expect_eq "installed program's version" "1.3.1.0" \
    "$(wine "$probe_exe" version "$install_dir/pivrel.exe" 2>/dev/null | tr -d '\r')"
  echo "ok: installed with its Start-menu entry"
}
# The uninstaller runs from a copy of itself: wait for the files to go.
uninstall() {
  wine "$install_dir/uninstall.exe" /S "$@"
  wineserver -w
  for _ in $(seq 1 100); do [[ -e "$install_dir/pivrel.exe" ]] || break; sleep 0.2; done
  [[ ! -e "$install_dir" ]] || fail "files left in $install_dir: $(ls "$install_dir")"
  [[ ! -e "$menu_entry" ]] || fail "the Start-menu entry is left"
  echo "ok: uninstalled"
}

install
wine reg add "$settings" /v Jbutton /t REG_SZ /d 03 /f >/dev/null 2>&1
uninstall
expect_eq "settings kept by a plain uninstall" yes "$(has_settings)"
install
uninstall /REMOVESETTINGS
expect_eq "settings removed when asked" no "$(has_settings)"
