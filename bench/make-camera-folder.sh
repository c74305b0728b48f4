#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/make-camera-folder.sh SOURCE DEST [COUNT [SIZE]]: fills DEST with
# COUNT (1000 by default) camera-size photographs of SIZE (4000x3000 by
# default; say 640x480 for a small camera's), for the folder benchmark. Every JPEG under SOURCE (say the unpacked wallpapers of Debian's
# mate-backgrounds: `apt-get download mate-backgrounds && dpkg -x
# mate-backgrounds_*.deb SOURCE`) is cropped to 4:3 and scaled once with
# ImageMagick 6; DEST then holds copies of them in turn, each a file of its
# own (no links), named photo-NNNN.jpg.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 SOURCE DEST [COUNT [SIZE]]" >&2; exit 2; }
source=$1 dest=$2 count=${3:-1000} size=${4:-4000x3000}
convert=$(command -v convert-im6.q16 || command -v convert)
scaled=$(mktemp -d)
trap 'rm -rf "$scaled"' EXIT
n=0
find "$source" -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) | sort | while read -r photo; do
    n=$((n + 1))
    "$convert" "$photo" -resize "$size^" -gravity center -extent "$size" \
        -quality 92 "$scaled/$(printf %03d "$n").jpg"
done
set -- "$scaled"/*.jpg
[ -e "$1" ] || { echo "$0: no JPEG under $source" >&2; exit 1; }
mkdir -p "$dest"
i=0
while [ "$i" -lt "$count" ]; do
    for photo in "$@"; do
        [ "$i" -lt "$count" ] || break
        i=$((i + 1))
        cp "$photo" "$dest/photo-$(printf %04d "$i").jpg"
    done
done
echo "$dest: $count photographs of $size from $# sources"
