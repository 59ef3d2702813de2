#!/usr/bin/env bash
# Measures the program's end-to-end latency on a real kernel (its test
# build, which a script switches on; in the
# test VM unless /dev/uinput is usable here): a virtual gamepad's button
# edge to the key edge Pivrel emits, over PRESSES presses (default 200),
# then the same for the relay engine alone for comparison, then how punctual
# the program's kind of timer is in the VM and on this machine itself.
#
#   scripts/bench-e2e.sh [PRESSES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
presses=${1:-200}
"$root/scripts/bootstrap.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIVREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target pivrel_scripted pivrel_e2e_latency_bench pivrel_kernel_latency_bench pivrel_qt_tick_bench
echo "== the pivrel program"
"$root/tests/vm/run-in-vm.sh" --timeout 900 -- "$build/bench/pivrel_e2e_latency_bench" "$presses"
echo "== the relay engine alone"
"$root/tests/vm/run-in-vm.sh" --timeout 900 -- "$build/bench/pivrel_kernel_latency_bench" "$presses"
echo "== the relay's 33 ms timer in the VM"
"$root/tests/vm/run-in-vm.sh" --timeout 900 -- "$build/bench/pivrel_qt_tick_bench" 1000
echo "== the relay's 33 ms timer on this machine, not emulated"
"$build/bench/pivrel_qt_tick_bench" 1000
