#!/usr/bin/env bash
# Measures the microphone gate's latency against a private sound server
# (PipeWire with its PulseAudio server and a null source, started and
# stopped by the benchmark; never the user's): from the relay tick that reads
# the bound button down to the source announced unmuted, and from the release
# to muted, over PRESSES presses (default 300); and the relay tick's own time
# on the user-interface thread with the gate in it.
#
#   scripts/bench-gate.sh [PRESSES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
presses=${1:-300}
"$root/scripts/bootstrap.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIVREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target pivrel_microphone_gate_latency_bench
"$build/bench/pivrel_microphone_gate_latency_bench" "$presses"
