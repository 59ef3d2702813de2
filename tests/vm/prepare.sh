#!/usr/bin/env bash
# Gets everything run-in-vm.sh boots: qemu and busybox from apt, Debian's
# stock kernel (downloaded, never installed) and a busybox initramfs.
# Idempotent; the work is cached in $PIVREL_VM_CACHE. Prints the directory
# holding vmlinux, bzImage and initrd.gz on stdout, logs go to stderr.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${HOME:=$(getent passwd "$(id -u)" | cut -d: -f6)}"
cache=${PIVREL_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pivrel-vm}

# Loaded in this order; dependencies found in the modules' own metadata are
# put in front. Missing ones are fine when built in. joydev gives pads their
# /dev/input/js* node, for the peer the end-to-end benchmark compares with.
modules=(virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci
    9pnet 9pnet_virtio netfs fscache 9p overlay evdev uinput joydev)
# Without these the VM is useless, so their absence is an error.
required=(virtio_pci 9pnet 9pnet_virtio 9p overlay evdev uinput)

log() { printf 'pivrel-vm: %s\n' "$*" >&2; }
die() {
    log "error: $*"
    exit 1
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

apt_install() {
    local args=(-o DPkg::Lock::Timeout=300 install -y --no-install-recommends "$@")
    log "installing $*"
    if ! as_root env DEBIAN_FRONTEND=noninteractive apt-get "${args[@]}" >&2; then
        # A fresh machine may have no package lists yet.
        log "install failed; updating package lists and retrying"
        as_root apt-get -o DPkg::Lock::Timeout=300 update >&2
        as_root env DEBIAN_FRONTEND=noninteractive apt-get "${args[@]}" >&2
    fi
}

ensure_tools() {
    local missing=()
    command -v qemu-system-x86_64 >/dev/null || missing+=(qemu-system-x86)
    # The initramfs has no libc, so busybox must be the static build.
    [ "$(dpkg-query -W -f='${Status}' busybox-static 2>/dev/null)" = "install ok installed" ] ||
        missing+=(busybox-static)
    command -v xz >/dev/null || missing+=(xz-utils)
    command -v cpio >/dev/null || missing+=(cpio)
    command -v gzip >/dev/null || missing+=(gzip)
    if [ ${#missing[@]} -gt 0 ]; then apt_install "${missing[@]}"; fi
    [ -x /bin/busybox ] || die "busybox-static did not provide /bin/busybox"
}

# Echoes "PACKAGE VERSION" of the kernel that linux-image-amd64 depends on.
# apt-cache takes about a second per call here, so the answer is kept until
# the package lists change.
resolve_kernel() {
    local sig pkg ver s
    sig=$(stat -c '%n %Y %s' /var/lib/apt/lists/*_Packages* 2>/dev/null | sha256sum | cut -c1-32)
    if [ -f "$cache/resolved" ] && read -r s pkg ver <"$cache/resolved" && [ "$s" = "$sig" ]; then
        echo "$pkg $ver"
        return 0
    fi
    pkg=$(apt-cache depends linux-image-amd64 2>/dev/null |
        sed -n 's/^ *Depends: *\(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n 1)
    [ -n "$pkg" ] || return 1
    ver=$(apt-cache show --no-all-versions "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)
    [ -n "$ver" ] || return 1
    echo "$sig $pkg $ver" >"$cache/resolved"
    echo "$pkg $ver"
}

# Downloads a kernel package into $cache/debs (if not there yet) and echoes
# the .deb's path. Only the .deb is wanted: installing it would pull in boot
# hooks.
fetch_kernel_deb() {
    PIVREL_VM_CACHE=$cache "$here/fetch-debs.sh" "$1=$2"
}

# Sets kdir to where the current kernel is (to be) unpacked, and deb to its
# downloaded package when it is not unpacked yet. Fails when apt cannot name
# or fetch it. (Called as a condition, where set -e is off: keep it small.)
find_kernel() {
    local r pkg ver
    deb=
    r=$(resolve_kernel) || return 1
    read -r pkg ver <<<"$r"
    kdir=$cache/${pkg}_${ver//:/%3a}
    # Unpacked for the modules wanted now (a module added to the list needs
    # the package again).
    if [ -s "$kdir/bzImage" ] && [ -s "$kdir/modules.order" ] &&
        [ "$(cat "$kdir/modules.wanted" 2>/dev/null)" = "${modules[*]}" ]; then return 0; fi
    deb=$(fetch_kernel_deb "$pkg" "$ver")
}

# bzImage -> ELF vmlinux, which qemu boots through its PVH entry point,
# skipping the real-mode setup and decompression (about 3 s under TCG).
extract_vmlinux() {
    local bz=$1 out=$2 off
    # shellcheck disable=SC2013 # one offset per line, no spaces
    for off in $(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$bz" | cut -d: -f1); do
        # xz stops at the end of its stream; with a pipe, tail's SIGPIPE
        # would fail the pipeline.
        if xz -dc --single-stream < <(tail -c +$((off + 1)) "$bz") >"$out.tmp" 2>/dev/null &&
            [ "$(head -c 4 "$out.tmp" | od -An -c | tr -d ' ')" = '177ELF' ]; then
            mv "$out.tmp" "$out"
            return 0
        fi
    done
    rm -f "$out.tmp"
    return 1
}

# Unpacks vmlinuz and the modules (plus their dependencies) from the .deb
# into $kdir; leaves the load order in $kdir/modules.order.
unpack_kernel() {
    local deb=$1 kdir=$2 stage listing kver
    stage=$(mktemp -d "$kdir/.unpack.XXXXXX")
    listing=$stage/listing
    dpkg-deb --fsys-tarfile "$deb" | tar -t >"$listing"
    kver=$(sed -n 's#^\./boot/vmlinuz-##p' "$listing" | head -n 1)
    [ -n "$kver" ] || die "no boot/vmlinuz-* in $deb"
    dpkg-deb --fsys-tarfile "$deb" |
        tar -x -C "$stage" "./boot/vmlinuz-$kver" "./lib/modules/$kver/modules.builtin"

    declare -A path=() builtin=() deps=() have=()
    local p n
    while read -r p; do
        n=${p##*/}
        n=${n%%.ko*}
        path[${n//-/_}]=$p
    done < <(grep -E "^\./lib/modules/$kver/.*\.ko(\.xz|\.zst)?$" "$listing")
    while read -r p; do
        n=${p##*/}
        n=${n%%.ko*}
        builtin[${n//-/_}]=1
    done <"$stage/lib/modules/$kver/modules.builtin"

    # Pull modules in rounds: each round brings the dependencies the
    # previous round named.
    local pending=("${modules[@]}") round m f d
    mkdir -p "$stage/ko"
    while [ ${#pending[@]} -gt 0 ]; do
        round=()
        for m in "${pending[@]}"; do
            if [ -n "${have[$m]:-}" ] || [ -n "${builtin[$m]:-}" ]; then continue; fi
            if [ -z "${path[$m]:-}" ]; then
                log "module $m is neither built in nor shipped; skipping"
                have[$m]=missing
                continue
            fi
            round+=("${path[$m]}")
            have[$m]=1
        done
        [ ${#round[@]} -gt 0 ] || break
        dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$stage" "${round[@]}"
        pending=()
        for p in "${round[@]}"; do
            n=${p##*/}
            n=${n%%.ko*}
            n=${n//-/_}
            f=$stage/ko/$n.ko
            # busybox insmod wants plain .ko files.
            case $p in
            *.ko.xz) xz -dc "$stage/$p" >"$f" ;;
            *.ko.zst) zstd -qdc "$stage/$p" >"$f" || die "zstd needed to unpack $p" ;;
            *) cp "$stage/$p" "$f" ;;
            esac
            d=$(LC_ALL=C tr '\0' '\n' <"$f" | sed -n 's/^depends=//p' | head -n 1)
            deps[$n]=${d//,/ }
            deps[$n]=${deps[$n]//-/_}
            for d in ${deps[$n]}; do pending+=("$d"); done
        done
    done

    for m in "${required[@]}"; do
        [ -n "${builtin[$m]:-}" ] || [ "${have[$m]:-}" = 1 ] ||
            die "kernel $kver has no $m, neither built in nor as a module"
    done

    # Depth-first: every module after the ones it depends on.
    local -A done_=()
    local order=()
    visit() {
        local m=$1 d
        [ "${have[$m]:-}" = 1 ] || return 0
        [ -z "${done_[$m]:-}" ] || return 0
        done_[$m]=1
        for d in ${deps[$m]:-}; do visit "$d"; done
        order+=("$m")
    }
    for m in "${modules[@]}"; do visit "$m"; done

    rm -rf "$kdir/ko"
    mv "$stage/ko" "$kdir/ko"
    printf '%s\n' "${order[@]}" >"$kdir/modules.order"
    echo "${modules[*]}" >"$kdir/modules.wanted"
    mv "$stage/boot/vmlinuz-$kver" "$kdir/bzImage"
    echo "$kver" >"$kdir/kernel-release"
    rm -rf "$stage"
}

build_initrd() {
    local kdir=$1 stamp=$2 stage m
    rm -rf "$kdir"/.initrd.* # left by an interrupted run
    stage=$(mktemp -d "$kdir/.initrd.XXXXXX")
    mkdir -p "$stage"/{bin,dev,proc,sys,etc,lib/modules,newroot,lower,upper}
    cp /bin/busybox "$stage/bin/busybox"
    install -m 0755 "$here/guest-init.sh" "$stage/init"
    while read -r m; do
        cp "$kdir/ko/$m.ko" "$stage/lib/modules/"
    done <"$kdir/modules.order"
    cp "$kdir/modules.order" "$stage/etc/modules"
    (cd "$stage" && find . -mindepth 1 | LC_ALL=C sort |
        cpio -o -H newc -R 0:0 --quiet) | gzip -1 >"$kdir/initrd.gz.tmp"
    mv "$kdir/initrd.gz.tmp" "$kdir/initrd.gz"
    echo "$stamp" >"$kdir/initrd.stamp"
    rm -rf "$stage"
}

main() {
    ensure_tools
    mkdir -p "$cache/debs"
    exec 9>"$cache/.lock"
    flock 9 # parallel runs share one cache

    local kdir deb
    if ! find_kernel; then
        # Missing or stale package lists (the mirror dropped that version).
        log "kernel package not found or not downloadable; updating package lists"
        as_root apt-get -o DPkg::Lock::Timeout=300 update >&2 || true
        rm -f "$cache/resolved"
        if ! find_kernel; then
            if [ -s "$cache/current/initrd.gz" ]; then
                log "warning: using the cached kernel in $(readlink -f "$cache/current")"
                readlink -f "$cache/current"
                return 0
            fi
            die "cannot get the kernel package that linux-image-amd64 depends on"
        fi
    fi
    if [ -n "$deb" ]; then
        log "unpacking ${deb##*/}"
        rm -rf "$kdir"
        mkdir -p "$kdir"
        unpack_kernel "$deb" "$kdir"
        rm -f "$deb"
        # Kernels the mirror has moved past are of no further use.
        find "$cache" -mindepth 1 -maxdepth 1 -type d -name 'linux-image-*' ! -name "${kdir##*/}" \
            -exec rm -rf {} +
    fi
    if [ ! -s "$kdir/vmlinux" ]; then
        extract_vmlinux "$kdir/bzImage" "$kdir/vmlinux" ||
            log "warning: no ELF kernel inside the bzImage; run-in-vm.sh will boot the bzImage"
    fi

    local stamp
    stamp=$(cat "$here/guest-init.sh" "$here/prepare.sh" /bin/busybox "$kdir/modules.order" |
        sha256sum | cut -d' ' -f1)
    if [ ! -s "$kdir/initrd.gz" ] || [ "$(cat "$kdir/initrd.stamp" 2>/dev/null)" != "$stamp" ]; then
        log "building the initramfs"
        build_initrd "$kdir" "$stamp"
    fi

    ln -sfn "${kdir##*/}" "$cache/.current.tmp"
    mv -T "$cache/.current.tmp" "$cache/current"
    echo "$kdir"
}

main "$@"
