#!/usr/bin/env bash
# Downloads Debian packages (never installs them here) for a test to install
# inside the throw-away VM, which has no network. Takes the candidate version
# of each package, keeps the files in $PIVREL_VM_CACHE/debs like the kernel,
# and prints their paths on stdout, one per line, in the order asked.
#
#   fetch-debs.sh PACKAGE...
set -euo pipefail

: "${HOME:=$(getent passwd "$(id -u)" | cut -d: -f6)}"
cache=${PIVREL_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pivrel-vm}
mkdir -p "$cache/debs"

log() { printf 'fetch-debs: %s\n' "$*" >&2; }

candidate() {
    apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: *//p' | head -n 1
}

for pkg in "$@"; do
    ver=$(candidate "$pkg")
    if [ -z "$ver" ] || [ "$ver" = "(none)" ]; then
        # A fresh machine may have no package lists yet.
        log "no candidate for $pkg; updating package lists"
        apt-get -o DPkg::Lock::Timeout=300 update >&2
        ver=$(candidate "$pkg")
    fi
    if [ -z "$ver" ] || [ "$ver" = "(none)" ]; then
        log "error: apt knows no version of $pkg"
        exit 1
    fi
    arch=$(apt-cache show --no-all-versions "$pkg=$ver" | sed -n 's/^Architecture: //p' | head -n 1)
    deb=$cache/debs/${pkg}_${ver//:/%3a}_${arch}.deb
    if [ ! -s "$deb" ]; then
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
        mv "$tmp"/*.deb "$deb"
        rm -rf "$tmp"
    fi
    echo "$deb"
done
