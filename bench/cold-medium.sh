#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/cold-medium.sh [--rounds N] [--bench PROGRAM]... RATE DIR [EDGE]
#
# The pictures of DIR as a user first meets them on a camera card or a slow
# share: copied onto an ext4 file system in a loop device whose reads the
# block I/O controller holds to RATE megabytes a second, the page cache
# dropped before every cold run. Each round prints, in seconds:
#   read_s  reading every file alone (cat), cold
#   warm_s  the window to its last thumbnail (vignettory-folder-bench), warm
#   cold_s  the same, cold
#   ratio   cold_s / max(read_s, warm_s): 1.00 means the reading hides
#           wholly behind the decoding, or the decoding behind the reading
# and at the end the median of each over the rounds. With several --bench
# programs (say a build of an older version beside this one) each round runs
# them one after the other, so that all of them see the machine alike.
#
# It needs root, a free loop device and the cgroup v1 block I/O controller
# (/sys/fs/cgroup/blkio); without one of them it says which and ends with
# status 77. It removes everything it made, also when interrupted.

set -euo pipefail

usage() {
    echo "usage: bench/cold-medium.sh [--rounds N] [--bench PROGRAM]... RATE DIR [EDGE]" >&2
    echo "       RATE in MB/s (1 MB = 10^6 bytes), EDGE one of 24 32 64 100 150 200 (64)" >&2
    exit 2
}

cannot_run() {
    echo "bench/cold-medium.sh: cannot run: $*" >&2
    exit 77
}

here=$(cd "$(dirname "$0")/.." && pwd)
rounds=3
benches=()
while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) [ $# -ge 2 ] || usage; rounds=$2; shift 2 ;;
    --bench) [ $# -ge 2 ] || usage; benches+=("$2"); shift 2 ;;
    --*) usage ;;
    *) break ;;
    esac
done
[ $# -eq 2 ] || [ $# -eq 3 ] || usage
rate=$1
source_dir=$2
edge=${3:-64}
[[ "$rate" =~ ^[0-9]+$ ]] && [ "$rate" -gt 0 ] || usage
[[ "$rounds" =~ ^[0-9]+$ ]] && [ "$rounds" -gt 0 ] || usage
[ -d "$source_dir" ] || usage
[ ${#benches[@]} -gt 0 ] || benches=("$here/build/vignettory-folder-bench")
for bench in "${benches[@]}"; do
    [ -x "$bench" ] || { echo "bench/cold-medium.sh: no program $bench (build it first)" >&2; exit 2; }
done

[ "$(id -u)" -eq 0 ] || cannot_run "it must run as root (loop device, mount, cache dropping)"
blkio=/sys/fs/cgroup/blkio
[ -w "$blkio/cgroup.procs" ] && [ -e "$blkio/blkio.throttle.read_bps_device" ] ||
    cannot_run "no cgroup v1 block I/O controller at $blkio"
for tool in losetup mkfs.ext4 mount umount lsblk; do
    command -v "$tool" >/dev/null || cannot_run "$tool is missing (util-linux, e2fsprogs)"
done

work=$(mktemp -d /var/tmp/vignettory-cold-medium.XXXXXX)
loop=""
mounted=""
group=""
cleanup() {
    set +e
    [ -n "$mounted" ] && umount "$work/medium"
    [ -n "$loop" ] && losetup -d "$loop"
    [ -n "$group" ] && rmdir "$group"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Room for the pictures and what ext4 keeps for itself.
bytes=$(du -sb "$source_dir" | cut -f1)
size_mb=$((bytes * 12 / 10 / 1000000 + 32))
truncate -s "${size_mb}M" "$work/medium.img"
mkfs.ext4 -q -F "$work/medium.img"
# Direct I/O on the image file, so that only the loop device's own cache
# holds its data and dropping the caches empties it.
loop=$(losetup --direct-io=on -f --show "$work/medium.img" 2>/dev/null) ||
    { loop=""; cannot_run "no free loop device (losetup -f failed)"; }
mkdir "$work/medium"
mount "$loop" "$work/medium"
mounted=yes
# A folder of its own, away from lost+found.
folder="$work/medium/pictures/"
mkdir "$folder"
find "$source_dir" -maxdepth 1 -type f -exec cp -p {} "$folder" \;
sync

group="$blkio/vignettory-cold-medium-$$"
mkdir "$group"
echo "$(lsblk -dno MAJ:MIN "$loop" | tr -d ' ') $((rate * 1000000))" > "$group/blkio.throttle.read_bps_device"

drop_caches() {
    sync
    echo 3 > /proc/sys/vm/drop_caches
}

# Runs its arguments inside the throttled group.
throttled() {
    (echo "$BASHPID" > "$group/cgroup.procs" && exec "$@")
}

read_seconds() {
    local start=$EPOCHREALTIME
    throttled sh -c 'for f in "$1"*; do cat "$f" > /dev/null; done' sh "$folder"
    echo "$EPOCHREALTIME $start" | awk '{printf "%.3f", $1 - $2}'
}

window_seconds() {
    local line
    # Qt's notes about the session go to a file, shown only if it fails.
    line=$(throttled "$1" "$folder" "$edge" 2>"$work/bench.err") || { cat "$work/bench.err" >&2; return 1; }
    echo "$line" | sed -n 's/.*done_s=\([0-9.]*\).*/\1/p'
}

files=$(find "$folder" -maxdepth 1 -type f | wc -l)
echo "medium: $files files, $((bytes / 1000000)) MB at $rate MB/s, edge $edge, $loop"

results=$(mktemp "$work/results.XXXXXX")
for round in $(seq "$rounds"); do
    drop_caches
    read_s=$(read_seconds)
    for bench in "${benches[@]}"; do
        drop_caches
        cold_s=$(window_seconds "$bench")
        warm_s=$(window_seconds "$bench")
        [ -n "$cold_s" ] && [ -n "$warm_s" ] ||
            { echo "bench/cold-medium.sh: $bench printed no time" >&2; exit 1; }
        ratio=$(echo "$cold_s $read_s $warm_s" | awk '{m = $2 > $3 ? $2 : $3; printf "%.2f", $1 / m}')
        echo "round=$round bench=$bench read_s=$read_s warm_s=$warm_s cold_s=$cold_s ratio=$ratio"
        echo "$bench $read_s $warm_s $cold_s $ratio" >> "$results"
    done
done

median() {
    sort -g | awk '{v[NR] = $1} END {printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
for bench in "${benches[@]}"; do
    figures=""
    for column in 2 3 4 5; do
        figures="$figures $(awk -v b="$bench" -v c="$column" '$1 == b {print $c}' "$results" | median)"
    done
    echo "$figures" | awk -v b="$bench" -v n="$rounds" \
        '{printf "median of %d: bench=%s read_s=%.3f warm_s=%.3f cold_s=%.3f ratio=%.2f\n", n, b, $1, $2, $3, $4}'
done
