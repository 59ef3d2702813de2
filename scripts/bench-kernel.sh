#!/usr/bin/env bash
# Measures the relay's end-to-end latency on a real kernel (in the test VM
# unless /dev/uinput is usable here). Arguments: the number of presses, and
# --spin to wait for ticks by busy-waiting (punctual ticks under emulation).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIVREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target pivrel_kernel_latency_bench
"$root/tests/vm/run-in-vm.sh" --timeout 900 -- "$build/bench/pivrel_kernel_latency_bench" "${@:-200}"
