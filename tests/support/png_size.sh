#!/usr/bin/env bash
# Prints a PNG's width and height as WIDTHxHEIGHT, read from its header.
#
#   png_size.sh FILE
set -euo pipefail
od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'
