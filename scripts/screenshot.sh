#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's screenshot: draws a folder of pictures, starts the
# program on a virtual X display, walks the folder tree to that folder with
# the keyboard as a user would, waits until every thumbnail is drawn and saves
# the window.
#
# usage: scripts/screenshot.sh [--keep-running] PROGRAM OUTPUT.png [SCALE_FACTOR]
#
# Run as root, it shows the program an empty /tmp of its own (a private mount
# namespace), so that the tree around the pictures holds nothing but them.
# With --keep-running the program goes on running after the screenshot, on
# the real /tmp, until it is stopped; that is how it runs without a display.
set -eu

keep_running=
if [ "${1:-}" = --keep-running ]; then
    keep_running=yes
    shift
fi
program=$(realpath "$1")
output=$2
scale=${3:-1}
say() { [ -z "$keep_running" ] || echo "$@"; }

# A fixed place, so that the path in the window's caption reads well.
if [ -n "$keep_running" ]; then
    fixture=/tmp/vignettory-samples/Holiday
else
    fixture=/tmp/vignettory-screenshot/Holiday
fi
xvfb_pid=
program_pid=
work=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -z "$work" ] || rm -rf "$work" "$(dirname "$fixture")"
}
trap cleanup EXIT
if [ -n "$keep_running" ]; then
    # Stopping the program is how a run ends, not a failure.
    trap 'echo "Stopped."; exit 0' INT TERM
else
    trap "exit 130" INT
    trap "exit 143" TERM
fi

# --- a virtual display ------------------------------------------------------
# Started before /tmp is replaced: the program reaches it through the
# abstract socket, which a mount namespace does not hide.
if [ -z "${VIGNETTORY_SCREENSHOT_DISPLAY:-}" ]; then
    width=$((1100 * scale))
    height=$((800 * scale))
    display_file=$(mktemp)
    # -noreset: a server that resets when its last client leaves turns away
    # a client that connects meanwhile.
    Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset \
        3> "$display_file" 2> /dev/null &
    xvfb_pid=$!
    tries=0
    until [ -s "$display_file" ]; do
        tries=$((tries + 1))
        [ $tries -le 100 ] || { echo "Xvfb did not start"; exit 1; }
        sleep 0.1
    done
    VIGNETTORY_SCREENSHOT_DISPLAY=:$(cat "$display_file")
    rm -f "$display_file"
    export VIGNETTORY_SCREENSHOT_DISPLAY
    if [ -z "$keep_running" ] && [ "$(id -u)" = 0 ] && command -v unshare > /dev/null; then
        # The picture comes back on descriptor 4, since the output path may
        # well lie in the /tmp that the namespace hides.
        mkdir -p "$(dirname "$output")"
        VIGNETTORY_SCREENSHOT_TO_FD=4 unshare --mount --propagation private "$0" "$@" 4> "$output"
        echo "saved $output ($(identify -format '%wx%h' "$output"))"
        exit
    fi
elif [ -z "$keep_running" ] && [ "$(id -u)" = 0 ]; then
    mount -t tmpfs -o size=256m,mode=1777 vignettory-screenshot /tmp
fi
DISPLAY=$VIGNETTORY_SCREENSHOT_DISPLAY
export DISPLAY
# Scratch files out of the tree's way.
work=$(mktemp -d -p /dev/shm 2> /dev/null || mktemp -d)
mkdir -m 700 "$work/runtime"

# --- the fixture folder -----------------------------------------------------
# Landscapes: a sky gradient, a sun and two ranges of hills whose outline is
# a sum of sines. The seeds make every run draw the same pictures.
hills() { # width height base-line amplitude seed
    awk -v w="$1" -v h="$2" -v base="$3" -v amp="$4" -v seed="$5" 'BEGIN {
        srand(seed); p1 = rand() * 6.28; p2 = rand() * 6.28; p3 = rand() * 6.28
        printf "polygon 0,%d", h
        for (x = 0; x <= w; x += w / 60) {
            t = x / w * 6.28
            y = h * base - h * amp * (sin(t * 1.3 + p1) + 0.5 * sin(t * 3.1 + p2) + 0.25 * sin(t * 7.7 + p3))
            printf " %d,%d", x, y
        }
        printf " %d,%d", w, h
    }'
}
landscape() { # file width height sky-top sky-bottom far-hills near-hills sun seed
    convert -size "$2x$3" "gradient:$4-$5" \
        -fill "$8" -draw "circle $(($2 * 7 / 10)),$(($3 * 3 / 10)) $(($2 * 7 / 10 + $3 / 14)),$(($3 * 3 / 10))" \
        -fill "$6" -draw "$(hills "$2" "$3" 0.55 0.08 "$9")" \
        -fill "$7" -draw "$(hills "$2" "$3" 0.75 0.06 "$(($9 + 1))")" \
        -quality 90 "$1"
}
say "Drawing sample pictures in $fixture"
rm -rf "$(dirname "$fixture")"
mkdir -p "$fixture"
# A tmpfs lists the newest file first: the pictures are made in the reverse
# of the order the screenshot shows them.
printf 'Left at the station: two rolls of film.\n' > "$fixture/notes.txt"
# Not a JPEG at all: the program logs the failure and keeps the placeholder.
printf 'Not a picture\n' > "$fixture/broken.jpg"
convert -size 900x900 -seed 7 plasma:tomato-gold -blur 0x3 -quality 85 "$fixture/autumn leaves.jpg"
convert -size 1024x640 -seed 5 plasma:steelblue-white -blur 0x6 -interlace Plane "$fixture/clouds (progressive).jpg"
convert -size 640x480 -seed 3 plasma:fractal -blur 0x2 BMP3:"$fixture/mosaic.bmp"
convert -size 300x500 radial-gradient:'#ffe599'-'#cc0000' -type Palette BMP3:"$fixture/sunset palette.bmp"
landscape "$fixture/winter.bmp"         640  480 '#a4c2f4' '#f3f6f4' '#cfe2f3' '#ffffff' '#fce5cd' 61
landscape "$fixture/valley.jpg"        4000 2667 '#3d85c6' '#cfe2f3' '#76a5af' '#38761d' '#ffffff' 53
landscape "$fixture/meadow.jpg"         800 1200 '#9fc5e8' '#ffffff' '#93c47d' '#6aa84f' '#fff2cc' 41
landscape "$fixture/evening.jpg"       1500 1000 '#351c75' '#f9a66c' '#5b3f6b' '#1c2f4a' '#ffd966' 37
landscape "$fixture/dunes.jpg"         1200  800 '#f6b26b' '#fde9c9' '#e69138' '#b45f06' '#fffbe6' 23
landscape "$fixture/alpine lake.jpg"   1600 1067 '#5b9bd5' '#e8f4ff' '#7a9a86' '#2f5d3a' '#fff4c2' 11

# --- the program --------------------------------------------------------------
say "Starting the program on the virtual display $DISPLAY and opening $fixture"
XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale LC_ALL=C.UTF-8 "$program" > "$work/program.log" 2>&1 &
program_pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Vignettory$' | head -n 1)
xdotool windowfocus --sync "$window"

caption_is() { # path seconds
    tries=0
    until [ "$(xdotool getwindowname "$window")" = "$1" ]; do
        tries=$((tries + 1))
        [ $tries -le $(($2 * 10)) ] || return 1
        sleep 0.1
    done
}

# The tree's type-ahead search goes on with every key that comes within
# Qt's keyboard input interval (400 ms) of the last one, and starts anew
# after a longer pause. Pausing for a second before a name lets the previous
# search end. On a loaded machine the program may take keys in bursts, so a
# name can still run on from the previous one or break in two: then the
# caption never shows the folder, and after a pause the name is typed once
# more, which searches on from the current node.
select_by_name() { # name path
    attempt=1
    while :; do
        sleep 1
        xdotool type --delay 40 "$1"
        caption_is "$2" 5 && return
        attempt=$((attempt + 1))
        if [ $attempt -gt 4 ]; then
            echo "the caption stayed \"$(xdotool getwindowname "$window")\", not \"$2\""
            exit 1
        fi
    done
}

# The tree has the focus with the storage root open. Select the root drive,
# then for every folder on the way: open the node, type the folder's name
# (the tree's type-ahead search selects it) and wait for the caption to show
# the folder's path.
xdotool key Home Down
select_by_name / /
path=/
for folder in $(echo "${fixture#/}" | tr '/' ' '); do
    xdotool key Right
    path=$path$folder/
    select_by_name "$folder" "$path"
done
# On to the size selector, past the icon list, and one size up.
xdotool key Tab Tab Down

# The worker draws thumbnails one by one; it is done once two captures a
# second apart are the same.
say "Waiting until the thumbnails are drawn"
import -window "$window" "$work/before.png"
tries=0
while :; do
    sleep 1
    import -window "$window" "$work/after.png"
    # compare's exit status says whether the pictures differ (0: no, 1: yes,
    # 2: it could not tell); the count it prints changes form between
    # ImageMagick releases.
    differ=0
    compare -metric AE "$work/before.png" "$work/after.png" null: > "$work/compare.log" 2>&1 || differ=$?
    [ $differ = 0 ] && break
    [ $differ = 1 ] || { cat "$work/compare.log"; echo "compare could not compare two captures"; exit 1; }
    mv "$work/after.png" "$work/before.png"
    tries=$((tries + 1))
    [ $tries -le 30 ] || { echo "the window never settled"; exit 1; }
done

if [ -n "${VIGNETTORY_SCREENSHOT_TO_FD:-}" ]; then
    convert "$work/after.png" -strip png:- >&4
else
    mkdir -p "$(dirname "$output")"
    convert "$work/after.png" -strip "$output"
    echo "saved $output ($(identify -format '%wx%h' "$output"))"
fi

if [ -n "$keep_running" ]; then
    echo "Screenshot of the window: $(realpath "$output")"
    echo "The program runs on the virtual display $DISPLAY (its output: $work/program.log)."
    echo "Stop it with Ctrl+C, or with: kill $$"
    wait "$program_pid" || true
    program_pid=
fi
