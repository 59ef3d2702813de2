#!/usr/bin/env bash
# Soaks controllers coming and going on a real kernel (in the test VM unless
# /dev/uinput is usable here) and prints the descriptors, memory and
# timings. Arguments: the number of cycles (100) and of warm-up cycles (10).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIVREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target pivrel_hotplug_soak_bench
"$root/tests/vm/run-in-vm.sh" --timeout 900 -- "$build/bench/pivrel_hotplug_soak_bench" "${1:-100}" "${2:-10}"
