#!/bin/busybox sh
# PID 1 of the throw-away test VM (busybox, from the initramfs that
# prepare.sh builds). It shows the host's root read-only under a tmpfs
# overlay, runs /run/pivrel-vm/cmd.sh from the results share in there and
# leaves stdout, stderr and rc in that share for run-in-vm.sh.

/bin/busybox --install -s /bin
export PATH=/bin

mount -t devtmpfs devtmpfs /dev
# The kernel may have started us without a usable console.
exec </dev/console >/dev/console 2>&1
mount -t proc proc /proc
mount -t sysfs sysfs /sys

case " $(cat /proc/cmdline) " in *" pivrel.debug "*) set -x ;; esac

NEW=/newroot
RES=$NEW/run/pivrel-vm   # results share, seen from outside the chroot
res_mounted=

fail() {
    echo "pivrel-vm guest: $*"
    if [ -n "$res_mounted" ]; then
        echo "$*" >"$RES/guest-error"
        sync
    fi
    poweroff -f
    sleep 60
}

# Dependency order was worked out by prepare.sh.
while read -r mod; do
    [ -n "$mod" ] || continue
    insmod "/lib/modules/$mod.ko" || fail "insmod $mod failed"
done </etc/modules

# The virtio devices may still be probing right after insmod: retry briefly.
mount_9p() { # tag dir options
    tries=0
    until mount -t 9p -o "trans=virtio,version=9p2000.L,msize=512000,$3" "$1" "$2" 2>/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" -ge 50 ]; then
            mount -t 9p -o "trans=virtio,version=9p2000.L,msize=512000,$3" "$1" "$2"
            return 1
        fi
        usleep 100000
    done
}

# The host does not change under a single test run, so let the guest cache.
mount_9p hostroot /lower ro,cache=loose || fail "cannot mount the host root (9p tag hostroot)"
mount -t tmpfs -o mode=0755 tmpfs /upper || fail "cannot mount tmpfs for the overlay"
mkdir -p /upper/data /upper/work
mount -t overlay -o lowerdir=/lower,upperdir=/upper/data,workdir=/upper/work overlay $NEW ||
    fail "cannot mount the overlay root"

for d in proc sys dev; do
    mkdir -p "$NEW/$d"
    mount --move "/$d" "$NEW/$d" || fail "cannot move /$d into the new root"
done
mkdir -p $NEW/dev/pts $NEW/dev/shm
mount -t devpts -o newinstance,ptmxmode=0666 devpts $NEW/dev/pts
mount -t tmpfs -o mode=1777 tmpfs $NEW/dev/shm
# /tmp stays on the overlay: build trees and test binaries often live there
# on the host, and a tmpfs would hide them.
mount -t tmpfs -o mode=0755 tmpfs $NEW/run || fail "cannot mount tmpfs on /run"
mkdir -p $RES
mount_9p results $RES rw,cache=none || fail "cannot mount the results share (9p tag results)"
res_mounted=1
[ -r $RES/cmd.sh ] || fail "no cmd.sh in the results share"

: >$RES/booted
env -i /bin/chroot $NEW /bin/sh /run/pivrel-vm/cmd.sh <$NEW/dev/null >$RES/stdout 2>$RES/stderr
echo $? >$RES/rc.tmp && mv $RES/rc.tmp $RES/rc
sync
poweroff -f
sleep 60
