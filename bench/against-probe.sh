#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/against-probe.sh [--edge N] [--rounds N] [--probe PROGRAM]
#     [--probe-core CPU] [--cores CPUS]... DIR [LABEL=]BENCH...
# The window against the per-file probe on the same photographs. Each round
# runs the probe (build/vignettory-thumb by default) over DIR's files on one
# core (CPU 0 by default) and then, for each CPUS list (taskset's form, "0,1"
# by default; repeat --cores for more) and each folder benchmark BENCH in
# turn, the window over DIR at EDGE (100 by default), so that old and new
# builds see the machine alike. It prints, per probe run
#   what=probe round=R files=N probe_s=W probe_cpu_s=C
# and per window run
#   what=window/CORES build=LABEL round=R thumbnails=T done_s=X floor_s=F
#   floor_ratio=X/F cpu_s=C probe_cpu_s=P cpu_ratio=C/P peak_mb=M
#   max_rss_mb=S
# floor_s is the round's one-core probe time divided by the cores: the time
# to the last thumbnail if every core decoded at the probe's cost with
# nothing else to do. cpu_s is the window's whole process (user and system,
# as /usr/bin/time tells it), so cpu_ratio is its CPU time per photograph
# against the probe's. peak_mb is the peak the benchmark prints, max_rss_mb
# the whole process's. Then the medians over the
# rounds, one line per CORES and LABEL, as "median what=... build=...".
set -eu
here=$(cd "$(dirname "$0")" && pwd)
edge=100 rounds=3 probe=$here/../build/vignettory-thumb probe_core=0 cores=
usage() {
    echo "usage: $0 [--edge N] [--rounds N] [--probe PROGRAM] [--probe-core CPU] [--cores CPUS]... DIR [LABEL=]BENCH..." >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case $1 in
        --edge) [ $# -ge 2 ] || usage; edge=$2; shift 2 ;;
        --rounds) [ $# -ge 2 ] || usage; rounds=$2; shift 2 ;;
        --probe) [ $# -ge 2 ] || usage; probe=$2; shift 2 ;;
        --probe-core) [ $# -ge 2 ] || usage; probe_core=$2; shift 2 ;;
        --cores) [ $# -ge 2 ] || usage; cores="$cores $2"; shift 2 ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -ge 2 ] || usage
dir=$1
shift
[ -n "$cores" ] || cores=0,1
[ -x "$probe" ] || { echo "$0: no probe at $probe" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
find "$dir" -maxdepth 1 -type f | sort > "$scratch/files"
files=$(wc -l < "$scratch/files")

label_of() { case $1 in *=*) echo "${1%%=*}" ;; *) echo "$1" ;; esac; }
program_of() { case $1 in *=*) echo "${1#*=}" ;; *) echo "$1" ;; esac; }
# The value of KEY= in a line of key=value fields.
field() { printf '%s\n' "$2" | tr ' ' '\n' | sed -n "s/^$1=//p" | head -n 1; }

round=0
while [ "$round" -lt "$rounds" ]; do
    round=$((round + 1))
    tr '\n' '\0' < "$scratch/files" |
        /usr/bin/time -f '%e %U %S' -o "$scratch/probe.time" \
            xargs -0 taskset -c "$probe_core" "$probe" --edge "$edge" > /dev/null 2> /dev/null
    read -r probe_s probe_user probe_sys < "$scratch/probe.time"
    probe_cpu=$(echo "$probe_user $probe_sys" | awk '{printf "%.3f", $1 + $2}')
    echo "what=probe round=$round files=$files probe_s=$probe_s probe_cpu_s=$probe_cpu"
    for cpus in $cores; do
        count=$(taskset -c "$cpus" nproc)
        for bench in "$@"; do
            program=$(program_of "$bench")
            line=$(/usr/bin/time -f '%U %S %M' -o "$scratch/window.time" \
                taskset -c "$cpus" "$program" "$dir" "$edge" 2> /dev/null | head -n 1)
            read -r user sys rss_kb < "$scratch/window.time"
            echo "what=window/$count build=$(label_of "$bench") round=$round thumbnails=$(field thumbnails "$line")" \
                "$(echo "$(field done_s "$line") $probe_s $count $user $sys $probe_cpu $(field peak_mb "$line") $rss_kb" |
                    awk '{
                    floor = $2 / $3
                    cpu = $4 + $5
                    printf "done_s=%.3f floor_s=%.3f floor_ratio=%.3f cpu_s=%.3f probe_cpu_s=%.3f cpu_ratio=%.3f",
                        $1, floor, $1 / floor, cpu, $6, cpu / $6
                    printf " peak_mb=%.1f max_rss_mb=%.1f", $7, $8 / 1024 }')"
        done
    done
done | tee "$scratch/lines"
sh "$here/medians.sh" < "$scratch/lines"
