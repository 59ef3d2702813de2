#!/usr/bin/env bash
# Downloads Debian packages (never installs them here) for a test to install
# inside the throw-away VM, which has no network, and the kernel it boots.
# Takes the version given or else the candidate, keeps the files in
# $PIVREL_VM_CACHE/debs, and prints their paths on stdout, one per line, in
# the order asked.
#
#   fetch-debs.sh PACKAGE[=VERSION]...
set -euo pipefail

: "${HOME:=$(getent passwd "$(id -u)" | cut -d: -f6)}"
cache=${PIVREL_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pivrel-vm}
mkdir -p "$cache/debs"

log() { printf 'fetch-debs: %s\n' "$*" >&2; }

candidate() {
    apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: *//p' | head -n 1
}

for arg in "$@"; do
    pkg=${arg%%=*}
    ver=
    [ "$pkg" = "$arg" ] || ver=${arg#*=}
    [ -n "$ver" ] || ver=$(candidate "$pkg")
    if [ -z "$ver" ] || [ "$ver" = "(none)" ]; then
        # A fresh machine may have no package lists yet.
        log "no candidate for $pkg; updating package lists"
        if [ "$(id -u)" -eq 0 ]; then
            apt-get -o DPkg::Lock::Timeout=300 update >&2
        else
            sudo apt-get -o DPkg::Lock::Timeout=300 update >&2
        fi
        ver=$(candidate "$pkg")
    fi
    if [ -z "$ver" ] || [ "$ver" = "(none)" ]; then
        log "error: apt knows no version of $pkg"
        exit 1
    fi
    # apt names the file PACKAGE_VERSION_ARCH.deb, with ':' as %3a.
    shopt -s nullglob
    found=("$cache/debs/${pkg}_${ver//:/%3a}_"*.deb)
    if [ ${#found[@]} -eq 0 ]; then
        tmp=$(mktemp -d "$cache/debs/.dl.XXXXXX")
        log "downloading $pkg $ver"
        sandbox=()
        # As root apt would try to drop to _apt, who cannot write into $HOME.
        [ "$(id -u)" -ne 0 ] || sandbox=(-o APT::Sandbox::User=root)
        if ! (cd "$tmp" && apt-get "${sandbox[@]}" download "$pkg=$ver" >&2); then
            rm -rf "$tmp"
            log "error: could not download $pkg $ver"
            exit 1
        fi
        mv "$tmp"/*.deb "$cache/debs/"
        rm -rf "$tmp"
        found=("$cache/debs/${pkg}_${ver//:/%3a}_"*.deb)
    fi
    [ ${#found[@]} -gt 0 ] || { log "error: apt saved no file for $pkg $ver"; exit 1; }
    deb=${found[0]}
    echo "$deb"
done
