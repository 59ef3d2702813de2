#!/usr/bin/env bash
# Runs one command inside a throw-away qemu VM with Debian's stock kernel,
# so that tests get a real /dev/uinput and /dev/input/event*. The host's
# filesystem is visible read-only (writes land in a tmpfs overlay), the
# working directory is kept, and the command's stdout, stderr and exit code
# come back as if it had run here.
#
#   run-in-vm.sh [--timeout SECONDS] [--out DIR] -- COMMAND [ARG...]
#
# With --out, files the command writes into the folder named by
# $PIVREL_VM_OUT come back into DIR (made if missing).
#
# Exit codes besides the command's own: 124 when the VM ran past the
# timeout, 125 when the VM could not be prepared or did not run the command.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
me=pivrel-vm

usage() {
    sed -n 's/^#   //p' "${BASH_SOURCE[0]}" >&2
    exit 125
}

timeout_s=${PIVREL_VM_TIMEOUT:-600}
out_dir=
while [ $# -gt 0 ]; do
    case $1 in
    --timeout)
        [ $# -ge 2 ] || usage
        timeout_s=$2
        shift 2
        ;;
    --timeout=*)
        timeout_s=${1#*=}
        shift
        ;;
    --out)
        [ $# -ge 2 ] || usage
        out_dir=$2
        shift 2
        ;;
    --)
        shift
        break
        ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || usage
if ! [[ $timeout_s =~ ^[0-9]+$ ]] || [ "$timeout_s" -eq 0 ]; then
    echo "$me: --timeout wants a whole number of seconds" >&2
    exit 125
fi

# A desktop that already lets us create uinput devices and read the event
# nodes they get needs no VM.
if [ "${PIVREL_VM_FORCE:-0}" != 1 ] && [ -w /dev/uinput ] &&
    { [ "$(id -u)" -eq 0 ] || id -nG | tr ' ' '\n' | grep -qx input; }; then
    if [ -n "$out_dir" ]; then
        mkdir -p "$out_dir"
        export PIVREL_VM_OUT=$out_dir
    fi
    exec timeout -k 10 "$timeout_s" "$@"
fi

if ! kdir=$("$here/prepare.sh"); then
    echo "$me: preparing the VM failed" >&2
    exit 125
fi

res=$(mktemp -d "${TMPDIR:-/tmp}/pivrel-vm.XXXXXX")
trap 'rm -rf "$res"' EXIT

# POSIX single quoting: the script runs under the host's /bin/sh.
q() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

{
    echo '# written by run-in-vm.sh'
    # Only what a test may need; the rest of the host's environment is noise.
    while IFS= read -r name; do
        if [[ $name =~ ^(PATH|HOME|USER|LOGNAME|LANG|LC_[A-Z]+|TZ|TERM|CI|PIVREL_[A-Za-z0-9_]*|[A-Z]*SAN_OPTIONS|GTEST_[A-Za-z0-9_]*|QT_[A-Za-z0-9_]*)$ ]] ||
            [[ " ${PIVREL_VM_ENV:-} " == *" $name "* ]]; then
            printf 'export %s=%s\n' "$name" "$(q "${!name}")"
        fi
    done < <(compgen -e)
    echo 'export PIVREL_IN_VM=1'
    if [ -n "$out_dir" ]; then
        mkdir -p "$res/out"
        echo 'export PIVREL_VM_OUT=/run/pivrel-vm/out'
    fi
    # Qt insists on a private runtime dir; /run is the guest's own tmpfs.
    echo 'export XDG_RUNTIME_DIR=/run/user/0'
    # shellcheck disable=SC2016 # expanded in the guest
    echo 'mkdir -p -m 0700 "$XDG_RUNTIME_DIR"'
    echo "cd $(q "$PWD") || exit 125"
    printf 'exec'
    for a in "$@"; do printf ' %s' "$(q "$a")"; done
    echo
} >"$res/cmd.sh"

# PVH entry (ELF vmlinux) skips the bzImage's own decompressor.
if [ -s "$kdir/vmlinux" ] && [ "${PIVREL_VM_BOOT:-pvh}" != bzimage ]; then
    kernel=$kdir/vmlinux
else
    kernel=$kdir/bzImage
fi

append='console=ttyS0 quiet panic=-1 tsc=reliable'
[ "${PIVREL_VM_DEBUG:-0}" != 1 ] || append='console=ttyS0 panic=-1 tsc=reliable pivrel.debug'
# Each trims a little of the roughly 2 s the kernel needs to boot under TCG.
append+=' mitigations=off no_timer_check 8250.nr_uarts=1 i8042.noaux cryptomgr.notests random.trust_cpu=on'
append+=${PIVREL_VM_APPEND:+ $PIVREL_VM_APPEND}

# shellcheck disable=SC2054 # commas belong to qemu's option syntax
qemu=(qemu-system-x86_64 -M pc -accel tcg -m 1024 -smp 2 -nographic -no-reboot
    -nic none -vga none
    -kernel "$kernel" -initrd "$kdir/initrd.gz" -append "$append"
    -fsdev local,id=root,path=/,security_model=none,readonly=on,multidevs=remap
    -device virtio-9p-pci,fsdev=root,mount_tag=hostroot
    -fsdev "local,id=results,path=${res//,/,,},security_model=none"
    -device virtio-9p-pci,fsdev=results,mount_tag=results)

start=$(date +%s)
# In the background so that a signal to this script can stop the VM: timeout
# puts qemu in a process group of its own, out of reach of the terminal.
if [ "${PIVREL_VM_DEBUG:-0}" = 1 ]; then
    timeout -k 10 "$timeout_s" "${qemu[@]}" </dev/null > >(tee "$res/console.log" >&2) 2>&1 &
else
    timeout -k 10 "$timeout_s" "${qemu[@]}" </dev/null >"$res/console.log" 2>&1 &
fi
vm_pid=$!
trap 'kill -TERM "$vm_pid" 2>/dev/null; wait "$vm_pid"; rm -rf "$res"; exit 130' INT TERM HUP
qemu_rc=0
wait "$vm_pid" || qemu_rc=$?
trap - INT TERM HUP

[ ! -f "$res/stdout" ] || cat "$res/stdout"
if [ -n "$out_dir" ] && [ -d "$res/out" ]; then
    mkdir -p "$out_dir"
    cp -R "$res/out/." "$out_dir/"
fi
[ ! -f "$res/stderr" ] || cat "$res/stderr" >&2

if [ -f "$res/rc" ]; then
    exit "$(cat "$res/rc")"
fi

show_console() {
    echo "$me: last lines of the VM console:" >&2
    # Drop the firmware's terminal escapes.
    tail -n 30 "$res/console.log" | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1bc//g; s/^/  | /' >&2
}
if [ $qemu_rc -eq 124 ] || [ $qemu_rc -eq 137 ]; then
    if [ -f "$res/booted" ]; then
        echo "$me: the command did not finish within ${timeout_s}s (VM killed)" >&2
    else
        echo "$me: the VM did not come up within ${timeout_s}s" >&2
        show_console
    fi
    exit 124
fi
if [ -f "$res/guest-error" ]; then
    echo "$me: the VM could not run the command: $(cat "$res/guest-error")" >&2
else
    echo "$me: the VM stopped after $(($(date +%s) - start))s without running the command (qemu exit $qemu_rc)" >&2
fi
show_console
exit 125
