#!/usr/bin/env bash
# Builds Pivrel (release) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIVREL_BUILD_TESTS=OFF -DPIVREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target pivrel
exec "$build/app/pivrel" "$@"
