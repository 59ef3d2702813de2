#!/usr/bin/env bash
# Starts the real program under Xvfb with an empty configuration, and a tray
# host (trayer) a moment later, lets it save screenshots of its windows into
# OUTPUT_FOLDER (box.png, splash.png, main.png, prompt.png, screen.png), and
# checks that it ended with 0, that each picture has its window's size and
# that it found the tray host. The tray icon's behaviour under real clicks is
# the test app_tray_xembed.
#
#   screenshots.sh PIVREL_BINARY OUTPUT_FOLDER
set -euo pipefail
pivrel=$1
out=$2

for tool in Xvfb trayer; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/bootstrap.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
start_xvfb "$work" || exit 1
pids+=("$xvfb_pid")
export DISPLAY=$xvfb_display

rm -rf "$out"
mkdir -p "$out" "$work/config"
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb PIVREL_SCREENSHOT_DIR="$out" \
  timeout 60 "$pivrel" &
pivrel_pid=$!

# The tray host comes after the program: its icon must appear all the same.
sleep 1
trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
  --transparent false --tint 0x404040 >"$work/trayer.log" 2>&1 &
pids+=($!)

status=0
wait "$pivrel_pid" || status=$?
if [[ $status -ne 0 ]]; then
  echo "FAIL: pivrel ended with $status"
  exit 1
fi

# Width and height from a PNG's header.
png_size() { "$(dirname "${BASH_SOURCE[0]}")/../support/png_size.sh" "$1"; }

failed=0
check() {
  local file="$out/$1" want=$2
  if [[ ! -s "$file" ]]; then
    echo "FAIL: $1 was not saved"; failed=1; return
  fi
  local got
  got=$(png_size "$file")
  if [[ "$got" != "$want" ]]; then
    echo "FAIL: $1 is $got, expected $want"; failed=1; return
  fi
  echo "ok: $1 ($got)"
}
check splash.png 328x247
check main.png 151x213
check prompt.png 219x32
check screen.png 1024x768
for line in "tray host: yes" "tray icon shown: yes"; do
  if grep -qxF "$line" "$out/tray.txt" 2>/dev/null; then echo "ok: $line"; else echo "FAIL: not \"$line\""; failed=1; fi
done
# No controller on this machine: the start shows "Joystick not found." first.
[[ -s "$out/box.png" ]] && echo "ok: box.png" || { echo "FAIL: box.png was not saved"; failed=1; }
exit $failed
