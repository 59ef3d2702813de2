#!/usr/bin/env bash
# Builds with warnings as errors under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite; then
# cross-compiles the Windows program and runs its tests under Wine.
# Extra arguments go to both ctest runs (e.g. -R RelayTest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
"$root/scripts/bootstrap-windows.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPIVREL_WERROR=ON -DPIVREL_SANITIZE=ON
cmake --build "$build" --parallel "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
linux_status=0
ctest --test-dir "$build" --output-on-failure --timeout 600 "$@" || linux_status=$?

# The Windows build takes the icon and splash picture the Linux build painted,
# and its controller test in the VM the Linux build's virtual gamepad.
windows="$root/build/win64"
cmake -S "$root" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DPIVREL_WERROR=ON -DPIVREL_PICTURES_DIR="$build/resources/pictures" \
  -DPIVREL_VIRTUAL_PAD="$build/tests/support/pivrel_virtual_pad"
cmake --build "$windows" --parallel "$(nproc)"
windows_status=0
ctest --test-dir "$windows" --output-on-failure --timeout 600 "$@" || windows_status=$?
(( linux_status == 0 && windows_status == 0 ))
