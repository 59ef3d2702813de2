#!/usr/bin/env bash
# Measures the program's end-to-end latency on a real kernel (its test
# build, which a script switches on; in the test VM unless /dev/uinput is
# usable here): a virtual gamepad's button edge to the key edge Pivrel
# emits, over PRESSES presses (default 300), woken by the controller's
# events and kept to its 33 ms tick in the same run; then, on a real Xorg
# (dummy video), the key as a focused X client gets it, beside QJoyPad bound
# to the same button; then the relay engine alone, and how punctual the
# program's kind of timer is in the VM and on this machine itself.
#
#   scripts/bench-e2e.sh [PRESSES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
presses=${1:-300}
"$root/scripts/bootstrap.sh"
# The real X server and the peer of the comparison; the VM sees this
# machine's files, so what is installed here is there too.
peer_packages=(xserver-xorg-core xserver-xorg-video-dummy xserver-xorg-input-evdev qjoypad)
"$root/scripts/install-packages.sh" bench-e2e "${peer_packages[@]}"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIVREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target pivrel_scripted pivrel_e2e_latency_bench pivrel_kernel_latency_bench pivrel_qt_tick_bench
echo "== the pivrel program, and beside QJoyPad on a real Xorg"
"$root/tests/vm/run-in-vm.sh" --timeout 1800 -- "$build/bench/pivrel_e2e_latency_bench" "$presses"
echo "== the relay engine alone"
"$root/tests/vm/run-in-vm.sh" --timeout 900 -- "$build/bench/pivrel_kernel_latency_bench" "$presses"
echo "== the relay's 33 ms timer in the VM"
"$root/tests/vm/run-in-vm.sh" --timeout 900 -- "$build/bench/pivrel_qt_tick_bench" 1000
echo "== the relay's 33 ms timer on this machine, not emulated"
"$build/bench/pivrel_qt_tick_bench" 1000
