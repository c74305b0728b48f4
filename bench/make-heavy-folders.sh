#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/make-heavy-folders.sh SOURCE DEST: makes the folders that weigh on
# the worker's crew, for the folder and stall benchmarks:
#   DEST/panoramas  28 progressive JPEGs of 12000 x 9000: the JPEGs under
#                   SOURCE in turn (say the unpacked wallpapers of Debian's
#                   mate-backgrounds), each cropped and scaled once with
#                   ImageMagick 6, written by cjpeg -progressive -quality 90;
#   DEST/crafted    28 copies of bench/make-crafted-jpeg.py's file, under
#                   600 bytes, whose coefficients take about 850 MB to decode;
#   DEST/empty      100,000 empty .jpg files.
# A folder that exists already is left as it is. ImageMagick's own policy
# caps a picture below 12000 x 9000, so the scaling goes through a policy of
# this script's own (3 GiB of memory).
set -eu
[ $# -eq 2 ] || { echo "usage: $0 SOURCE DEST" >&2; exit 2; }
source=$1 dest=$2
here=$(cd "$(dirname "$0")" && pwd)
convert=$(command -v convert-im6.q16 || command -v convert)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$dest"

if [ ! -d "$dest/panoramas" ]; then
    cat > "$scratch/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="3GiB"/>
  <policy domain="resource" name="map" value="4GiB"/>
  <policy domain="resource" name="width" value="32KP"/>
  <policy domain="resource" name="height" value="32KP"/>
  <policy domain="resource" name="area" value="1GP"/>
  <policy domain="resource" name="disk" value="8GiB"/>
</policymap>
POLICY
    mkdir -p "$scratch/panoramas"
    find "$source" -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) | sort > "$scratch/sources"
    [ -s "$scratch/sources" ] || { echo "$0: no JPEG under $source" >&2; exit 1; }
    i=0
    while [ "$i" -lt 28 ]; do
        while read -r photo; do
            [ "$i" -lt 28 ] || break
            i=$((i + 1))
            MAGICK_CONFIGURE_PATH=$scratch "$convert" "$photo" -resize '12000x9000^' -gravity center \
                -extent 12000x9000 ppm:"$scratch/scaled.ppm"
            cjpeg -progressive -quality 90 -outfile \
                "$scratch/panoramas/panorama-$(printf %02d "$i").jpg" "$scratch/scaled.ppm"
        done < "$scratch/sources"
    done
    rm -f "$scratch/scaled.ppm"
    mv "$scratch/panoramas" "$dest/panoramas"
    echo "$dest/panoramas: 28 progressive JPEGs of 12000 x 9000"
fi

if [ ! -d "$dest/crafted" ]; then
    mkdir -p "$scratch/crafted"
    python3 "$here/make-crafted-jpeg.py" "$scratch/crafted.jpg"
    i=0
    while [ "$i" -lt 28 ]; do
        i=$((i + 1))
        cp "$scratch/crafted.jpg" "$scratch/crafted/crafted-$(printf %02d "$i").jpg"
    done
    mv "$scratch/crafted" "$dest/crafted"
    echo "$dest/crafted: 28 copies of a $(wc -c < "$scratch/crafted.jpg")-byte JPEG of 12000 x 12000"
fi

if [ ! -d "$dest/empty" ]; then
    mkdir -p "$scratch/empty"
    (cd "$scratch/empty" && seq -f 'empty-%06g.jpg' 1 100000 | xargs touch)
    mv "$scratch/empty" "$dest/empty"
    echo "$dest/empty: 100000 empty .jpg files"
fi
