#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/stalled-share.sh [--program PROGRAM]... [--stall SECONDS]
#
# How long the window does not answer when a network share stalls under the
# folder tree. A FUSE file system (bench/stalling_fs.c) shows up as a share
# ("server:/photos", type sshfs) and blocks, on command, the look-up of one
# folder, the listing of another, or everything; the program runs under Xvfb,
# the tree is worked with the keyboard, and bench/window_ping.c sends the
# window _NET_WM_PING every 50 ms, which Qt answers from its main thread. For
# each case and program it prints the longest gap between two answers, in
# seconds, while the stall lasts SECONDS (20) and for 5 s after it ends:
#   lookup   selecting a folder whose look-up blocks
#   listing  selecting a folder whose listing blocks
#   share    selecting a folder of the share while everything on it blocks
#   sigterm  the same with a stall that never ends, then SIGTERM: seconds
#            until the main thread has ended (a thread stuck in a request
#            that the file system has taken is waited out by the kernel, and
#            the process goes once the stall ends); given up after 10 s
#
# It needs root (FUSE mount), libfuse3-dev, fuse3, libx11-dev, Xvfb and
# xdotool; without one of them it says which and ends with status 77. It
# removes everything it made, also when interrupted.

set -euo pipefail

usage() {
    echo "usage: bench/stalled-share.sh [--program PROGRAM]... [--stall SECONDS]" >&2
    exit 2
}

cannot_run() {
    echo "bench/stalled-share.sh: cannot run: $*" >&2
    exit 77
}

here=$(cd "$(dirname "$0")/.." && pwd)
programs=()
stall=20
while [ $# -gt 0 ]; do
    case "$1" in
    --program) [ $# -ge 2 ] || usage; programs+=("$2"); shift 2 ;;
    --stall) [ $# -ge 2 ] || usage; stall=$2; shift 2 ;;
    *) usage ;;
    esac
done
[[ "$stall" =~ ^[0-9]+$ ]] || usage
[ ${#programs[@]} -gt 0 ] || programs=("$here/build/vignettory")
for program in "${programs[@]}"; do
    [ -x "$program" ] || { echo "bench/stalled-share.sh: no program $program (build it first)" >&2; exit 2; }
done

[ "$(id -u)" -eq 0 ] || cannot_run "it must run as root (FUSE mount)"
[ -e /dev/fuse ] || cannot_run "no /dev/fuse"
for tool in cc pkg-config Xvfb xdotool fusermount3; do
    command -v $tool >/dev/null || cannot_run "no $tool"
done
pkg-config --exists fuse3 x11 || cannot_run "no libfuse3-dev or libx11-dev"

work=$(mktemp -d /tmp/vignettory-stalled-share.XXXXXX)
mountpoint=/mnt/vignettory-stalled-share
display=:$((90 + RANDOM % 9))
xvfb_pid=
program_pid=
cleanup() {
    : > "$work/control" 2>/dev/null || true
    [ -z "$program_pid" ] || kill -KILL "$program_pid" 2>/dev/null || true
    fusermount3 -u -z "$mountpoint" 2>/dev/null || true
    rmdir "$mountpoint" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cc -O2 -o "$work/stalling-fs" "$here/bench/stalling_fs.c" $(pkg-config --cflags --libs fuse3)
cc -O2 -o "$work/window-ping" "$here/bench/window_ping.c" $(pkg-config --cflags --libs x11)

mkdir -p "$work/backing/lookup/inner" "$work/backing/readdir/inner" "$work/backing/photos" "$mountpoint"
for name in one two three; do echo "$name" > "$work/backing/readdir/$name.txt"; done
: > "$work/control"
"$work/stalling-fs" "$work/backing" "$work/control" "$mountpoint" \
    -o allow_other,fsname=server:/photos,subtype=sshfs,entry_timeout=0,attr_timeout=0,negative_timeout=0
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# Starts the program, puts the tree's focus on the share's node and opens
# it; its folders are then listed, nothing stalls yet.
start() {
    "$1" >/dev/null 2>&1 &
    program_pid=$!
    window=$(xdotool search --sync --onlyvisible --class vignettory | head -1)
    sleep 1
    xdotool windowfocus --sync "$window"
    # A click on "Storage" gives the tree the keyboard.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 50)) $((Y + 39)) click 1
    sleep 0.5
    xdotool type --delay 30 "$mountpoint"
    sleep 0.6
    xdotool key Right
    sleep 1
}

# A thread stuck in the file system goes only once the stall has ended.
finish() {
    : > "$work/control"
    kill -KILL "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
}

# One case: the rule to stall with, then the keys that meet it.
measure() {
    local program=$1 name=$2 rule=$3
    shift 3
    start "$program"
    echo "$rule" > "$work/control"
    (sleep "$stall"; : > "$work/control") &
    "$work/window-ping" "$window" $((stall + 5)) > "$work/ping" &
    local ping_pid=$!
    sleep 0.3
    xdotool type --delay 30 "$@"
    wait "$ping_pid"
    printf '%-8s %-60s %s\n' "$name" "$program" "$(cat "$work/ping")"
    finish
}

for program in "${programs[@]}"; do
    measure "$program" lookup "getattr /lookup" lookup
    measure "$program" listing "readdir /readdir" readdir
    measure "$program" share "any *" "photos"
    start "$program"
    echo "any *" > "$work/control"
    xdotool type --delay 30 photos
    sleep 2
    begin=$(date +%s.%N)
    kill -TERM "$program_pid"
    state=
    for _ in $(seq 1000); do
        state=$(awk '{print $3}' "/proc/$program_pid/stat" 2>/dev/null || echo gone)
        [ "$state" = Z ] || [ "$state" = gone ] && break
        sleep 0.01
    done
    if [ "$state" = Z ] || [ "$state" = gone ]; then
        printf '%-8s %-60s %.2f s to the end of its main thread\n' sigterm "$program" \
            "$(echo "$(date +%s.%N) - $begin" | bc)"
    else
        printf '%-8s %-60s %s\n' sigterm "$program" "main thread still running after 10 s"
    fi
    finish
done
