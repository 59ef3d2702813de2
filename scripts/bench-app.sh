#!/usr/bin/env bash
# Measures the real program's footprint: the time from process start to its
# main window, its resident memory, and its CPU while idling, against the
# goals of 300 ms, 40 MB and 0.1 % of one core. First here (no controller:
# the "Joystick not found." box comes first and is dismissed), then in the
# test VM (a virtual gamepad, bound and not bound; software emulation, so
# the VM run also prints how much slower it is than this machine).
#
#   scripts/bench-app.sh [RUNS] [CPU_SECONDS]
#
# RUNS start-ups each (default 10), CPU measured over CPU_SECONDS
# (default 60; a few seconds for a quick try).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10}
cpu_seconds=${2:-60}
"$root/scripts/bootstrap.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIVREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target pivrel pivrel_app_footprint_bench
bench="$build/bench/pivrel_app_footprint_bench"

host_log=$(mktemp)
trap 'rm -f "$host_log"' EXIT
echo "== here"
"$bench" --runs "$runs" --cpu-seconds "$cpu_seconds" | tee "$host_log"
calibration=$(sed -n 's/^calibration-for-vm: //p' "$host_log")

echo "== in the test VM"
"$root/tests/vm/run-in-vm.sh" --timeout 900 -- \
  "$bench" --vm --runs "$runs" --cpu-seconds "$cpu_seconds" --host-calibration "$calibration"
