#!/usr/bin/env bash
# Runs the validator of one desktop integration file and fails on anything it
# reports, except appstreamcli's pedantic notes (its exit code decides). For
# the metainfo, each screenshot must also be one of the project's pictures in
# PICTURES (by file name) with the width and height the metainfo declares:
# software centres lay the page out before the picture arrives.
#
#   validate.sh desktop|man FILE
#   validate.sh metainfo FILE PICTURES
set -euo pipefail
kind=$1
file=$2

need() {
  if ! command -v "$1" >/dev/null; then
    echo "SKIP: $1 is not installed (scripts/bootstrap.sh installs it)"
    exit 77
  fi
}

case $kind in
  desktop)
    need desktop-file-validate
    out=$(desktop-file-validate "$file" 2>&1) || { echo "$out"; exit 1; }
    ;;
  metainfo)
    need appstreamcli
    # Exits non-zero on errors and warnings.
    appstreamcli validate --no-net --pedantic "$file"
    pictures=$3
    # Width and height from a PNG's header.
    png_size() { "$(dirname "${BASH_SOURCE[0]}")/../support/png_size.sh" "$1"; }
    failed=0 count=0
    while read -r width height url; do
      count=$((count + 1))
      picture="$pictures/${url##*/}"
      if [[ ! -s "$picture" ]]; then
        echo "FAIL: screenshot $url has no picture $picture"; failed=1; continue
      fi
      got=$(png_size "$picture")
      if [[ "$got" != "${width}x${height}" ]]; then
        echo "FAIL: $picture is $got, the metainfo says ${width}x${height}"; failed=1; continue
      fi
      echo "ok: $url ($got)"
    done < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">\([^<]*\)</image>.*|\1 \2 \3|p' "$file")
    if [[ $count -eq 0 ]]; then echo "FAIL: no screenshot with a size in $file"; failed=1; fi
    exit $failed
    ;;
  man)
    need groff
    # groff reports warnings on stderr and still exits 0.
    out=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$file" 2>&1) || { echo "$out"; exit 1; }
    ;;
  *)
    echo "usage: validate.sh desktop|man FILE, or validate.sh metainfo FILE PICTURES" >&2
    exit 2
    ;;
esac
if [[ -n "$out" ]]; then
  echo "$out"
  exit 1
fi
echo "ok: $file"
