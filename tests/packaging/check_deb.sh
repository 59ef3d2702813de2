#!/usr/bin/env bash
# Builds the Debian package from a Release build without sanitizers, checks
# its files and control fields, unpacks it with dpkg -x (no real install) and
# starts the unpacked program under a private Xvfb; the program's test build
# DRIVER, pointed at the unpacked tree, must find its sounds, its themed icon
# and its fonts there.
#
#   check_deb.sh SOURCE_DIR WORK_DIR DRIVER
set -euo pipefail
src=$1
work=$2
driver=$3

for tool in cpack dpkg-deb dpkg-shlibdeps Xvfb; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/bootstrap.sh installs it)"
    exit 77
  fi
done

failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }

# The Release build and the package.
build=$work/build
mkdir -p "$build"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIVREL_SANITIZE=OFF -DPIVREL_WERROR=ON \
  -DPIVREL_BUILD_TESTS=OFF -DPIVREL_BUILD_BENCH=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; echo "FAIL: configure"; exit 1; }
cmake --build "$build" -j2 >"$work/build.log" 2>&1 || { tail -n 50 "$work/build.log"; echo "FAIL: build"; exit 1; }
rm -f "$build"/pivrel_*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }

version=$(sed -n 's/^project(Pivrel VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
deb=$build/pivrel_${version}_$(dpkg --print-architecture).deb
[[ -f "$deb" ]] || { ls "$build"; echo "FAIL: $deb was not made"; exit 1; }
ok "built $(basename "$deb")"

# Files: every one the desktop needs, nothing from a build tree.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in \
  /usr/bin/pivrel \
  /usr/share/applications/org.example.pivrel.desktop \
  /usr/share/metainfo/org.example.pivrel.metainfo.xml \
  /usr/share/icons/hicolor/16x16/apps/org.example.pivrel.png \
  /usr/share/icons/hicolor/32x32/apps/org.example.pivrel.png \
  /usr/share/icons/hicolor/48x48/apps/org.example.pivrel.png \
  /usr/share/icons/hicolor/128x128/apps/org.example.pivrel.png \
  /usr/share/icons/hicolor/256x256/apps/org.example.pivrel.png \
  /usr/share/pivrel/sounds/mikestart.wav \
  /usr/share/pivrel/sounds/mikestop.wav \
  /usr/lib/udev/rules.d/70-pivrel-uinput.rules \
  /usr/lib/modules-load.d/pivrel-uinput.conf \
  /usr/share/man/man1/pivrel.1.gz; do
  grep -qxF "$path" "$work/contents" && ok "contains $path" || fail "no $path in the package"
done
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[[ "$owners" == "root/root" ]] && ok "every file belongs to root" || fail "file owners in the package: $owners"
if grep -E '^/usr/(include|lib/x86_64|local)|\.a$|/CMakeFiles/' "$work/contents"; then
  fail "build or development files in the package (above)"
fi

# Control fields: Depends computed by dpkg-shlibdeps, the hand-listed ones as
# chosen, no sanitizer runtime.
field() { dpkg-deb -f "$deb" "$1"; }
depends=$(field Depends)
echo "Depends: $depends"
# One package name a line; alternatives ("a | b") count as both.
depends_names=$(sed 's/[,|]/\n/g' <<<"$depends" | awk '{print $1}')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libevdev2 libudev1 libcanberra0 libpulse0 libx11-6 libxtst6; do
  grep -qxF "$package" <<<"$depends_names" && ok "depends on $package" || fail "Depends lacks $package"
done
[[ "$depends" =~ libasan|libubsan ]] && fail "Depends names a sanitizer runtime"
for check in \
  "Package|pivrel" \
  "Version|$version" \
  "Section|utils" \
  "Recommends|libcanberra-pulse, fonts-wine, fonts-liberation, hicolor-icon-theme" \
  "Homepage|https://pivrel.example.org"; do
  name=${check%%|*}
  want=${check#*|}
  got=$(field "$name")
  [[ "$got" == "$want" ]] && ok "$name: $got" || fail "$name is \"$got\", expected \"$want\""
done
# The synopsis once, then the long description.
description=$(field Description)
synopsis=$(head -n1 <<<"$description")
[[ -n "$synopsis" && "$(sed -n '2{s/^ *//;p}' <<<"$description")" != "$synopsis" && $(wc -l <<<"$description") -gt 2 ]] &&
  ok "Description: $synopsis" || fail "Description has no synopsis or repeats it: $description"
[[ -n "$(field Maintainer)" ]] && ok "Maintainer: $(field Maintainer)" || fail "no Maintainer"

# The postinst never fails an installation: here modprobe and udevadm both
# fail, as they do in a container.
mkdir -p "$work/control" "$work/fakebin"
dpkg-deb -e "$deb" "$work/control"
[[ -x "$work/control/postinst" ]] && ok "postinst is executable" || fail "postinst missing or not executable"
for tool in modprobe udevadm; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$work/calls" >"$work/fakebin/$tool"
  chmod +x "$work/fakebin/$tool"
done
rm -f "$work/calls"
if PATH="$work/fakebin:$PATH" sh "$work/control/postinst" configure; then ok "postinst ends with 0 when modprobe and udevadm fail"
else fail "postinst failed when modprobe and udevadm failed"; fi
grep -qxF "modprobe uinput" "$work/calls" 2>/dev/null && ok "postinst loads uinput" || fail "postinst did not run modprobe uinput"

# The unpacked tree.
root=$work/root
rm -rf "$root"
dpkg -x "$deb" "$root"

# Each icon has the size its folder names.
png_size() { "$(dirname "${BASH_SOURCE[0]}")/../support/png_size.sh" "$1"; }
for size in 16 32 48 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/org.example.pivrel.png
  [[ -f "$icon" ]] || continue  # reported above
  got=$(png_size "$icon")
  [[ "$got" == "${size}x${size}" ]] && ok "icon ${size}x${size}" || fail "icon in ${size}x${size} is $got"
done

# The files name each other: the metainfo launches the desktop file, which
# starts the installed program with the installed icon.
desktop=$root/usr/share/applications/org.example.pivrel.desktop
metainfo=$root/usr/share/metainfo/org.example.pivrel.metainfo.xml
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[[ -f "$root/usr/share/applications/$launchable" ]] && ok "metainfo launches $launchable" ||
  fail "metainfo launches \"$launchable\", which is not installed"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[[ -x "$root/usr/bin/$exec_name" ]] && ok "Exec=$exec_name is installed" || fail "Exec=$exec_name is not in /usr/bin"
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon_name.png" ]] && ok "Icon=$icon_name is installed" ||
  fail "Icon=$icon_name has no installed icon"
zcat "$root/usr/share/man/man1/pivrel.1.gz" | cmp -s - "$src/packaging/pivrel.1" && ok "manual page unpacks" ||
  fail "the packaged manual page differs from packaging/pivrel.1"

binary=$root/usr/bin/pivrel
if ldd "$binary" | grep -F "not found"; then fail "unresolved libraries (above)"; else ok "all libraries resolve"; fi
if command -v file >/dev/null; then
  file_type=$(file -b "$binary")
  [[ "$file_type" == *stripped* && "$file_type" != *"not stripped"* ]] && ok "program is stripped" ||
    fail "program is not stripped: $file_type"
fi

# A user's environment pointing at the unpacked tree: empty home and
# configuration, and a current directory without sounds.
user=$work/user
rm -rf "$user"
mkdir -p "$user/home" "$user/config" "$user/data" "$user/cwd" "$user/runtime"
chmod 700 "$user/runtime"
run_env=(env HOME="$user/home" XDG_CONFIG_HOME="$user/config" XDG_DATA_HOME="$user/data"
  XDG_DATA_DIRS="$root/usr/share:/usr/share" XDG_RUNTIME_DIR="$user/runtime")

# The unpacked program starts under Xvfb and finds what the package holds.
source "$src/tests/packaging/program_finds.sh"
program_finds "$work" "$user/cwd" "$root/usr/share" "$binary" "$driver" "${run_env[@]}"
[[ -f "$user/config/Zeq Software/Pivrel.conf" ]] && ok "settings saved in the fresh XDG_CONFIG_HOME" ||
  fail "no settings file in XDG_CONFIG_HOME after the run"

exit $failed
