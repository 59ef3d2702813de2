#!/usr/bin/env bash
# The Windows program under Wine, on a private X server, in the Wine prefix
# the test run shares (WINEPREFIX):
#   1. pivrel.exe's first start without a controller: "Joystick not found.",
#      the splash, then the main window at its place and size with its lines;
#      the registry then holds exactly "Sound" = "false"; the close box ends
#      it with 0.
#   2. A "Sound" value of another type: its box under the application title,
#      then the run goes on and leaves the value alone; exit 0.
#   3. The test build with a scripted controller: the start-up lines, "Bind"
#      and "Unbind" with their time-stamped lines, "Set Key" with a typed key
#      and with a mouse button, "Set Button" with two held buttons (the lowest
#      is bound), an unsupported key's box, the sounds switch, minimising into
#      the tray and restoring, what the relay presses seen by a low-level hook
#      program, and "Exit" from the tray menu ending with 0, also while the
#      splash is up.
# Screenshots of the windows go to $PICTURES (checked by size here; look at
# them).
#
# Usage: program_test.sh PIVREL_EXE SCRIPTED_EXE PROBE_EXE HOOK_EXE PICTURES_DIR
set -euo pipefail
pivrel=$1 scripted=$2 probe_exe=$3 hook_exe=$4 pictures=$5
: "${WINEPREFIX:?run by ctest, which sets the shared Wine prefix}"
export WINEDEBUG=-all
mkdir -p "$pictures"
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  # What this test started in the prefix goes with it.
  wineserver -k 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
probe() { wine "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
expect_eq() {  # what, expected, actual
  [[ "$2" == "$3" ]] || fail "$1: expected [$2], got [$3]"
  echo "ok: $1"
}
registry() { wine reg query 'HKCU\Software\Zeq Software\Pivrel' 2>/dev/null | tr -d '\r' | sed -n 's/^    //p'; }
# Starts a program in the background; its exit status lands in $work/$2.status.
start() {
  local exe=$1 name=$2
  (set +e; wine "$exe" >"$work/$name.out" 2>&1; echo $? >"$work/$name.status") &
}
wait_exit() {  # name, seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    [[ -f "$work/$1.status" ]] && { cat "$work/$1.status"; return; }
    sleep 0.1
  done
  echo "still running"
}
shot() {  # caption, file, expected "W H"
  local size
  size=$(probe shot "$1" "$pictures/$2") || fail "no screenshot of $1"
  expect_eq "screenshot $2 size" "$3" "$size"
}

# A private X server, 1280x1024: the splash and prompt centre on it.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 display_number <&"$display_fd" || fail "Xvfb did not start"
export DISPLAY=:$display_number

main="Pivrel 1.3.1"
# Outer window, client area, styles and alpha: client 151 x 213, outer corner
# at 558,320, caption and system menu with a minimise box but no maximise box
# (WS_CAPTION|WS_SYSMENU|WS_MINIMIZEBOX), layered (WS_EX_LAYERED) with alpha 230.
check_main_geometry() {
  local geometry
  geometry=$(probe window "$main" 15000) || fail "no main window"
  read -r _ left top _ _ _ client_w client_h _ style _ exstyle _ alpha <<<"$geometry"
  expect_eq "main window corner" "558 320" "$left $top"
  expect_eq "main window client area" "151 213" "$client_w $client_h"
  expect_eq "main window buttons" "0x20000 0x0" \
    "$(printf '0x%x 0x%x' $(( style & 0x20000 )) $(( style & 0x10000 )))"
  expect_eq "main window caption and system menu" "0xc80000" "$(printf '0x%x' $(( style & 0xc80000 )))"
  expect_eq "main window layered" "0x80000" "$(printf '0x%x' $(( exstyle & 0x80000 )))"
  expect_eq "main window alpha" "230" "$alpha"
}

# --- 1. First start, no controller --------------------------------------
start "$pivrel" first
expect_eq "no-controller box" "Joystick not found." "$(probe box Pivrel 20000)"
expect_eq "main window hidden behind the box" "0" "$(probe visible "$main")"
shot Pivrel no-controller-box.png "$(probe window Pivrel 100 | awk '{print $4, $5}')"
probe ok Pivrel
splash=$(probe window "Pivrel splash" 10000) || fail "no splash"
read -r _ left top width height _ <<<"$splash"
expect_eq "splash centred, picture size" "476 388 328 247" "$left $top $width $height"
expect_eq "main window hidden while the splash is up" "0" "$(probe visible "$main")"
shot "Pivrel splash" splash.png "328 247"
check_main_geometry
expect_eq "splash gone with the main window" "0" "$(probe visible "Pivrel splash")"
expect_eq "start-up lines without a controller" \
  "*** Task Monitor ***|- DirectInput initialized|- Enum device created|- Error: find a input device|" \
  "$(probe text "$main" '#101' | paste -sd'|')"
expect_eq "commands disabled without a controller" "0" "$(probe enabled "$main" Bind)"
shot "$main" main-window-no-controller.png "157 238"
expect_eq "registry after the first start" "Sound    REG_SZ    false" "$(registry)"
probe close "$main"
expect_eq "exit status after the close box" "0" "$(wait_exit first 15)"

# --- 2. A value of another type -------------------------------------------
# Said once under the application title; the run goes on without it and
# leaves it as it is.
wine reg add 'HKCU\Software\Zeq Software\Pivrel' /v Sound /t REG_DWORD /d 1 /f >/dev/null 2>&1
start "$pivrel" wrong_type
expect_eq "wrongly typed value's box (no period after a quote)" "Invalid data type for 'Sound'" "$(probe box pivrel 20000)"
shot pivrel wrong-type-box.png "$(probe window pivrel 100 | awk '{print $4, $5}')"
probe ok pivrel
expect_eq "the run goes on to the devices" "Joystick not found." "$(probe box Pivrel 20000)"
probe ok Pivrel
probe window "$main" 15000 >/dev/null || fail "no main window after a wrongly typed value"
expect_eq "sounds off for the run" "1" "$(probe wait-check "$main" Disable 1 100)"
expect_eq "the wrongly typed value is left as it is" "Sound    REG_DWORD    0x1" "$(registry)"
probe close "$main"
expect_eq "exit status after a wrongly typed value" "0" "$(wait_exit wrong_type 15)"
wine reg delete 'HKCU\Software\Zeq Software\Pivrel' /v Sound /f >/dev/null 2>&1

# --- 3. Scripted controller ----------------------------------------------
buttons=$work/buttons.txt
: >"$buttons"
export PIVREL_TEST_CONTROLLER="Z:${buttons//\//\\}"
start "$scripted" scripted
check_main_geometry
expect_eq "start-up lines with a controller" \
  "*** Task Monitor ***|- DirectInput initialized|- Enum device created|- DirectInput devices ready|- Joystick data format setup|- Setting cooperative level|- 12 joystick buttons available|" \
  "$(probe text "$main" '#101' | paste -sd'|')"

time_line='^\* [0-9]{1,2}:[0-9]{2}:[0-9]{2}( [AP]M)?- '
probe click "$main" Bind
expect_eq "toggle after Bind" "Unbind" "$(probe wait-text "$main" '#118' Unbind 5000)"
[[ "$(probe text "$main" '#101' | grep -v '^$' | tail -1)" =~ ${time_line}Starting\ engine\.\.$ ]] \
  || fail "no time-stamped Starting engine line"
echo "ok: Starting engine line"
probe click "$main" Unbind
expect_eq "toggle after Unbind" "Bind" "$(probe wait-text "$main" '#118' Bind 5000)"
[[ "$(probe text "$main" '#101' | grep -v '^$' | tail -1)" =~ ${time_line}Engine\ stoped\.\.$ ]] \
  || fail "no time-stamped Engine stoped line"
echo "ok: Engine stoped line"

# Tab order: the task monitor, "Set Key", "Set Button", the toggle, then the
# radio sounds at the checked button.
for expected in "*** Task Monitor ***" "Set Key" "Set Button" "Bind" "Disable"; do
  probe tap 0x09
  expect_eq "Tab reaches $expected" "$expected" "$(probe focus "$main" | head -1)"
done

# "Set Key" with a key the tables do not hold (backslash, keyboard code
# 0x2b): its box, and the key is shown and stored all the same.
probe click "$main" "Set Key"
probe window "Pivrel capture prompt" 5000 >/dev/null || fail "no prompt for Set Key"
expect_eq "prompt centred" "530 496 219 32" "$(probe window "Pivrel capture prompt" 100 | awk '{print $2, $3, $4, $5}')"
shot "Pivrel capture prompt" capture-prompt.png "219 32"
probe key 0xdc 0x2b
expect_eq "unsupported key's box" "This key isn´t supported yet !" "$(probe box Pivrel 5000)"
probe ok Pivrel
probe gone "Pivrel capture prompt" 5000 || fail "the prompt stayed up after an unsupported key"
expect_eq "unsupported key's label" "Key 0x2b" "$(probe text "$main" '#113')"

# "Set Key" with a typed key: A is keyboard code 0x1e.
probe click "$main" "Set Key"
probe window "Pivrel capture prompt" 5000 >/dev/null || fail "no prompt for Set Key"
probe key 0x41 0x1e
probe gone "Pivrel capture prompt" 5000 || fail "the prompt stayed up after a key"
expect_eq "key label" "Key 0x1e" "$(probe text "$main" '#113')"

# "Set Button" with buttons 7 and 3 held: 03 is bound.
# The prompt is up only from the second tick to the third: wait for the label.
echo "7 3" >"$buttons"
probe click "$main" "Set Button"
expect_eq "button label" "Joy 03" "$(probe wait-text "$main" '#107' "Joy 03" 5000)"
probe gone "Pivrel capture prompt" 5000 || fail "the prompt stayed up after a button"
: >"$buttons"
expect_eq "registry after the captures (the controller pressed in Set Button remembered)" \
  "Controller    REG_SZ    0000:1234:5678:0000 \"Scripted pad\" file|Default device    REG_SZ    Keyboard|Jbutton    REG_SZ    03|Keyboardkey    REG_SZ    0x1e|Sound    REG_SZ    false" \
  "$(registry | sort | paste -sd'|')"

# The relay's key reaches a low-level hook: press and release of A.
relay_through_hook() {  # name
  (wine "$hook_exe" 5000 >"$work/$1.hook" 2>&1 &)
  for _ in $(seq 1 50); do grep -q ready "$work/$1.hook" 2>/dev/null && break; sleep 0.1; done
  echo 3 >"$buttons"
  sleep 0.4
  : >"$buttons"
  for _ in $(seq 1 50); do grep -q " up" "$work/$1.hook" && break; sleep 0.1; done
}
probe click "$main" Bind
probe wait-text "$main" '#118' Unbind 5000 >/dev/null
relay_through_hook key
expect_eq "relayed key" "key down vk 0x41 scan 0x1e injected|key up vk 0x41 scan 0x1e injected" \
  "$(tr -d '\r' <"$work/key.hook" | grep '^key' | paste -sd'|')"

# "Set Key" with the first extra mouse button; the relay keeps running.
probe click "$main" "Set Key"
probe window "Pivrel capture prompt" 5000 >/dev/null || fail "no prompt for Set Key"
probe button 3
probe gone "Pivrel capture prompt" 5000 || fail "the prompt stayed up after a mouse button"
expect_eq "mouse label" "Mouse 03" "$(probe text "$main" '#113')"
relay_through_hook mouse
expect_eq "relayed mouse button" "mouse x1 down injected|mouse x1 up injected" \
  "$(tr -d '\r' <"$work/mouse.hook" | grep '^mouse' | paste -sd'|')"
shot "$main" main-window.png "157 238"

# "Enable" stores "Sound" = "true".
probe click "$main" Enable
expect_eq "Enable checked" "1" "$(probe wait-check "$main" Enable 1 5000)"
expect_eq "sounds switched on" "Sound    REG_SZ    true" "$(registry | grep '^Sound')"

# Minimised into the tray: hidden with its taskbar button; a double click on
# the icon brings it back, without the splash.
probe minimise "$main"
probe gone "$main" 5000 || fail "still on the screen after minimising"
expect_eq "minimised into the tray" "visible 0 iconic 1" "$(probe state "$main")"
probe tray-hidden "$main" 0x8001 0x203
probe window "$main" 5000 >/dev/null || fail "not restored by a double click on the icon"
expect_eq "restored by a double click" "visible 1 iconic 0" "$(probe state "$main")"
expect_eq "no splash when restored" "0" "$(probe visible "Pivrel splash")"

# "Exit" from the tray menu: the icon's right button up opens the menu at
# the pointer; Up reaches the last item, "Exit".
probe tray "$main" 0x8001 0x205
probe menu 5000 || fail "no tray menu"
probe tap 0x26 0x0d
expect_eq "exit status after Exit" "0" "$(wait_exit scripted 15)"
# "Exit" while the splash is up: the splash closes at once (before its 4 s)
# and the run ends with 0.
start "$scripted" exit_at_splash
splash_ms=$(probe exit-at-splash "$main" "Pivrel splash" 15000) || fail "Exit during the splash"
(( splash_ms < 4000 )) || fail "the splash closed only after ${splash_ms} ms, by its own timer"
echo "ok: the splash closed by Exit after ${splash_ms} ms"
expect_eq "exit status after Exit during the splash" "0" "$(wait_exit exit_at_splash 15)"
echo "all Windows program checks passed"
