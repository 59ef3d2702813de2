#!/usr/bin/env bash
# Runs inside the test VM (tests/vm/run-in-vm.sh): the shipped pivrel.exe
# under Wine reads a uinput virtual gamepad through DirectInput (Wine's HID
# bus finds it through SDL), captures its south button ("Set Button" binds
# DirectInput button 0: "Joy 00"), and relays it as the bound key, which a
# low-level hook program sees.
#
# Usage: controller_in_vm.sh PIVREL_EXE PROBE_EXE HOOK_EXE VIRTUAL_PAD WINEPREFIX
set -euo pipefail
pivrel=$1 probe_exe=$2 hook_exe=$3 virtual_pad=$4
export WINEPREFIX=$5 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
fail() { echo "FAIL: $*" >&2; tail -5 "$work"/*.out 2>/dev/null >&2 || true; exit 1; }
expect_eq() {
  [[ "$2" == "$3" ]] || fail "$1: expected [$2], got [$3]"
  echo "ok: $1 ($(( $(date +%s) - began )) s)"
}
probe() { wine "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
began=$(date +%s)

Xvfb :7 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.out" 2>&1 &
export DISPLAY=:7
for _ in $(seq 1 100); do [[ -e /tmp/.X11-unix/X7 ]] && break; sleep 0.1; done

# The pad lives as long as its command pipe stays open.
mkfifo "$work/pad"
"$virtual_pad" <"$work/pad" >"$work/pad.out" 2>&1 &
exec {pad}>"$work/pad"
for _ in $(seq 1 100); do [[ -s "$work/pad.out" ]] && break; sleep 0.1; done
echo "pad: $(cat "$work/pad.out")"

(set +e; wine "$pivrel" >"$work/pivrel.out" 2>&1; echo $? >"$work/pivrel.status") &
main="Pivrel 1.3.1"
probe window "$main" 240000 >/dev/null || {
  [[ "$(probe box Pivrel 100)" == "Joystick not found." ]] && fail "DirectInput found no controller"
  fail "no main window"
}
lines=$(probe text "$main" '#101' | paste -sd'|')
echo "lines: $lines"
[[ "$lines" == *"- DirectInput devices ready|- Joystick data format setup|- Setting cooperative level|- "*" joystick buttons available|"* ]] \
  || fail "start-up lines: $lines"
echo "ok: the pad opened through DirectInput"

probe click "$main" "Set Key"
probe window "Pivrel capture prompt" 60000 >/dev/null || fail "no prompt"
probe key 0x41 0x1e
probe gone "Pivrel capture prompt" 60000 || fail "prompt up after a key"
expect_eq "key label" "Key 0x1e" "$(probe text "$main" '#113')"

probe click "$main" "Set Button"
sleep 2
echo "press 304" >&"$pad"
expect_eq "button label" "Joy 00" "$(probe wait-text "$main" '#107' "Joy 00" 60000)"
echo "release 304" >&"$pad"
probe gone "Pivrel capture prompt" 60000 || fail "prompt up after the pad's button"

probe click "$main" Bind
(wine "$hook_exe" 60000 >"$work/hook.out" 2>&1 &)
for _ in $(seq 1 600); do grep -q ready "$work/hook.out" 2>/dev/null && break; sleep 0.1; done
echo "press 304" >&"$pad"
sleep 2
echo "release 304" >&"$pad"
for _ in $(seq 1 300); do grep -q "key up" "$work/hook.out" && break; sleep 0.1; done
expect_eq "relayed key" "key down vk 0x41 scan 0x1e injected|key up vk 0x41 scan 0x1e injected" \
  "$(tr -d '\r' <"$work/hook.out" | grep '^key' | paste -sd'|')"
probe close "$main"
for _ in $(seq 1 600); do [[ -f "$work/pivrel.status" ]] && break; sleep 0.1; done
expect_eq "exit status" "0" "$(cat "$work/pivrel.status" 2>/dev/null)"
