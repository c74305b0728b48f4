#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/crew-figures.sh [--rounds N] [--only SECTIONS] [--first-cpu C]
#     [--stop-folder NAME] DATA [LABEL=]BUILD...
# What bounds the worker's crew, for one or more build trees side by side:
# each round runs every build in turn on each measurement, so that an old
# and a new build see the machine alike. DATA holds the folders that
# bench/make-heavy-folders.sh and bench/make-camera-folder.sh make:
# panoramas/, crafted/, empty/, camera/ (4000 x 3000) and camera640/. A build
# that lacks a program is left out of what needs it. The runs on 2, 4 and 7
# CPUs take them from C on (0 by default; say 8 when others measure on the
# first CPUs), the probe runs on C. SECTIONS (all by default,
# comma-separated):
#   stop     vignettory-stall-bench on 2 CPUs beside two busy processes,
#            and on every CPU beside as many: a folder change, a size
#            change, closing and SIGTERM while panoramas/ (or DATA/NAME) is
#            being decoded (after --wait 3)
#   peak     vignettory-folder-bench over panoramas/ and crafted/ on 2 CPUs
#            and on every CPU; the run on every CPU is left out when less
#            than 12 GB is available
#   empty    vignettory-folder-bench over empty/ on 2 CPUs and on every
#            CPU, with the decoders and (where the bench takes --decoders)
#            with the worker alone
#   probe    bench/against-probe.sh over camera/ at edge 100 on 2, 4 and 7
#            CPUs
#   edge200  vignettory-folder-bench over camera/ at edge 200 on 2 and 7
#            CPUs, and over camera640/ at 200 on 2
# Every line is "what=... build=LABEL round=R" and the benchmark's own
# fields, with wall_s, cpu_total_s (user + system), max_rss_mb and switches
# (voluntary and involuntary context switches) of the whole process from
# /usr/bin/time; the medians per what and build follow
# (bench/medians.sh).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
rounds=3 only=stop,peak,empty,probe,edge200 first=0 stop_folder=panoramas
usage() {
    echo "usage: $0 [--rounds N] [--only SECTIONS] [--first-cpu C] [--stop-folder NAME] DATA [LABEL=]BUILD..." >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case $1 in
        --rounds) [ $# -ge 2 ] || usage; rounds=$2; shift 2 ;;
        --only) [ $# -ge 2 ] || usage; only=$2; shift 2 ;;
        --first-cpu) [ $# -ge 2 ] || usage; first=$2; shift 2 ;;
        --stop-folder) [ $# -ge 2 ] || usage; stop_folder=$2; shift 2 ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -ge 2 ] || usage
data=$1
shift
all=0-$(($(nproc --all) - 1))
[ $((first + 7)) -le "$(nproc --all)" ] || { echo "$0: no 7 CPUs from $first on" >&2; exit 2; }
two=$first,$((first + 1)) four=$first-$((first + 3)) seven=$first-$((first + 6))
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$scratch}"

wanted() { case ",$only," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }
label_of() { case $1 in *=*) echo "${1%%=*}" ;; *) echo "$1" ;; esac; }
build_of() { case $1 in *=*) echo "${1#*=}" ;; *) echo "$1" ;; esac; }
available_gb() { awk '/^MemAvailable:/ {printf "%d", $2 / 1048576}' /proc/meminfo; }

# run WHAT LABEL ROUND CPUS PROGRAM ARGUMENTS...: one measured run, its line.
run() {
    what=$1 label=$2 round=$3 cpus=$4
    shift 4
    line=$(/usr/bin/time -f '%e %U %S %M %w %c' -o "$scratch/time" taskset -c "$cpus" "$@" 2> /dev/null |
        head -n 1) || line="failed=1"
    # The last line: a program that failed has one before it that says so.
    echo "what=$what build=$label round=$round $line" \
        "$(tail -n 1 "$scratch/time" | awk '{
            printf "wall_s=%.2f cpu_total_s=%.2f max_rss_mb=%.1f switches=%d", $1, $2 + $3, $4 / 1024, $5 + $6 }')"
}

# each PROGRAM WHAT ROUND CPUS ARGUMENTS...: run for each build that has
# BUILD/PROGRAM.
each() {
    name=$1 what=$2 round=$3 cpus=$4
    shift 4
    for build in $builds; do
        program=$(build_of "$build")/$name
        [ -x "$program" ] || continue
        run "$what" "$(label_of "$build")" "$round" "$cpus" "$program" "$@"
    done
}

builds="$*"
first_build=$1  # its probe is the one every build is set against
measure() {
    round=0
    while [ "$round" -lt "$rounds" ]; do
        round=$((round + 1))
        if wanted stop; then
            for scenario in folder_change size_change close terminate; do
                each vignettory-stall-bench "stop/$scenario/2" "$round" "$two" \
                    --busy 2 --wait 3 "$scenario" "$data/$stop_folder" "$data/camera640"
                each vignettory-stall-bench "stop/$scenario/all" "$round" "$all" \
                    --busy "$(nproc --all)" --wait 3 "$scenario" "$data/$stop_folder" "$data/camera640"
            done
        fi
        if wanted peak; then
            for folder in panoramas crafted; do
                each vignettory-folder-bench "peak/$folder/2" "$round" "$two" "$data/$folder" 64
                if [ "$(available_gb)" -ge 12 ]; then
                    each vignettory-folder-bench "peak/$folder/all" "$round" "$all" "$data/$folder" 64
                else
                    echo "what=peak/$folder/all skipped: $(available_gb) GB available" >&2
                fi
            done
        fi
        if wanted empty; then
            for cpus in "$two" "$all"; do
                count=$(taskset -c "$cpus" nproc)
                each vignettory-folder-bench "empty/$count" "$round" "$cpus" "$data/empty" 64
                for build in $builds; do
                    program=$(build_of "$build")/vignettory-folder-bench
                    [ -x "$program" ] && "$program" --decoders 2>&1 | grep -q -- '--decoders' || continue
                    run "empty-alone/$count" "$(label_of "$build")" "$round" "$cpus" \
                        "$program" "$data/empty" 64 --decoders 0
                done
            done
        fi
        if wanted edge200; then
            each vignettory-folder-bench "edge200/camera/2" "$round" "$two" "$data/camera" 200
            each vignettory-folder-bench "edge200/camera/7" "$round" "$seven" "$data/camera" 200
            each vignettory-folder-bench "edge200/camera640/2" "$round" "$two" "$data/camera640" 200
        fi
    done
    if wanted probe; then
        benches=
        for build in $builds; do
            program=$(build_of "$build")/vignettory-folder-bench
            [ -x "$program" ] && benches="$benches $(label_of "$build")=$program"
        done
        # shellcheck disable=SC2086 # one word per bench
        sh "$here/against-probe.sh" --rounds "$rounds" --probe "$(build_of "$first_build")/vignettory-thumb" \
            --probe-core "$first" --cores "$two" --cores "$four" --cores "$seven" "$data/camera" $benches |
            grep -v '^median'
    fi
}
measure 2>&1 | tee "$scratch/lines"
sh "$here/medians.sh" < "$scratch/lines"
