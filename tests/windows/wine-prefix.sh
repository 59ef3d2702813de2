#!/usr/bin/env bash
# Makes the fresh Wine prefix that one run of the Windows tests shares:
# removes what an earlier run left and lets wineboot set it up (the slow
# part of starting Wine, paid once per run).
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -k 2>/dev/null || true
rm -rf "$prefix"
mkdir -p "$prefix"
wineboot -i >/dev/null 2>&1
wineserver -w
test -f "$prefix/user.reg"
