#!/usr/bin/env bash
# Runs the validator of one desktop integration file and fails on anything it
# reports, except appstreamcli's pedantic notes (its exit code decides).
#
#   validate.sh desktop|metainfo|man FILE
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
    exit
    ;;
  man)
    need groff
    # groff reports warnings on stderr and still exits 0.
    out=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$file" 2>&1) || { echo "$out"; exit 1; }
    ;;
  *)
    echo "usage: validate.sh desktop|metainfo|man FILE" >&2
    exit 2
    ;;
esac
if [[ -n "$out" ]]; then
  echo "$out"
  exit 1
fi
echo "ok: $file"
