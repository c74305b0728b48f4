#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Proves the quick start on a Debian release as a new user meets it: a fresh
# minimal root of that release (debootstrap --variant=minbase), the committed
# source tree copied in, and the README's commands run there as root, with no
# display and an empty environment. Keeps the logs and the run's screenshot,
# and ends with a summary: packages and disk each command installed, the time
# it took, the counts of each test suite and the tests that were skipped or
# failed.
#
# usage: scripts/check-release.sh RELEASE [STEP...]
#   RELEASE  bookworm, trixie, forky, ... (a codename the mirror serves)
#   STEP     run, test, package, deb and reproducible, in that order (the
#            first three when none is named): `sh quickstart.sh run` until
#            its screenshot is saved, `sh quickstart.sh test`, `make package`
#            with the package then installed into a second fresh root of the
#            release and started there; `make deb` (dpkg-buildpackage) with
#            lintian --pedantic over its source and binary packages, the
#            package installed into a second fresh root, started, and checked
#            there as its autopkgtest checks it; `make check-reproducible
#            DEB=1`, two builds of each package in two folders compared.
#
# Environment: MIRROR (default: the host's Debian mirror), CHECK_ROOT (where
# the root is made, default /var/tmp/vignettory-check-RELEASE; replaced on
# each run and left afterwards for a look inside), CHECK_OUT (logs, summary
# and screenshot; default build/check-release/RELEASE), RUN_TIMEOUT (seconds
# the run command may take to its screenshot, default 5400), JOBS (parallel
# jobs of the builds in the root, default: every core).
set -eu

release=${1:?usage: scripts/check-release.sh RELEASE [run] [test] [package] [deb] [reproducible]}
shift
steps=${*:-run test package}
for step in $steps; do
    case $step in
    run | test | package | deb | reproducible) ;;
    *) echo "unknown step: $step (run, test, package, deb or reproducible)"; exit 2 ;;
    esac
done
[ "$(id -u)" = 0 ] || { echo "scripts/check-release.sh makes a root with debootstrap: run it as root"; exit 1; }

src=$(cd "$(dirname "$0")/.." && pwd)
root=$(realpath -m "${CHECK_ROOT:-/var/tmp/vignettory-check-$release}")
package_root=$root-package
out=$(mkdir -p "${CHECK_OUT:-$src/build/check-release/$release}" && cd "${CHECK_OUT:-$src/build/check-release/$release}" && pwd)
run_timeout=${RUN_TIMEOUT:-5400}
summary=$out/summary.txt
: > "$summary"
note() { echo "$@" | tee -a "$summary"; }
stamp() { date '+%H:%M:%S'; }

# The host's own Debian mirror, as its sources name it.
host_mirror() {
    { sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2> /dev/null
      sed -n 's/^deb[[:space:]]\{1,\}\(\[[^]]*\][[:space:]]\{1,\}\)\{0,1\}\([^[:space:]]*\).*/\2/p' \
          /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2> /dev/null
    } | tr ' ' '\n' | grep -v -e security -e '^$' | head -n 1
}
mirror=${MIRROR:-$(host_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}

# --- mounts and processes of a root -------------------------------------------
# Every process whose root directory is DIR: what the commands left running.
processes_in() {
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/root" 2> /dev/null)" = "$1" ] && echo "${proc#/proc/}"
    done
    return 0
}
stop_processes_in() {
    pids=$(processes_in "$1")
    [ -n "$pids" ] || return 0
    kill $pids 2> /dev/null || true
    sleep 2
    pids=$(processes_in "$1")
    [ -z "$pids" ] || kill -KILL $pids 2> /dev/null || true
}
# Unmounts everything below DIR, deepest first.
unmount_below() {
    findmnt -rn -o TARGET | grep "^$1/" | sort -r | while read -r target; do
        umount "$target" 2> /dev/null || umount -l "$target"
    done
}
mounted_below() { findmnt -rn -o TARGET | grep -q "^$1/"; }
release_root() { # DIR
    stop_processes_in "$1"
    unmount_below "$1"
}
remove_root() { # DIR
    [ -e "$1" ] || return 0
    release_root "$1"
    if mounted_below "$1"; then
        echo "something is still mounted below $1; not removing it"
        exit 1
    fi
    rm -rf --one-file-system "$1"
}
mount_system() { # DIR
    mount -t proc proc "$1/proc"
    mount -t sysfs sysfs "$1/sys"
    mount --rbind /dev "$1/dev"
    mount --make-rslave "$1/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$1/dev/shm"
}
cleanup() {
    release_root "$root"
    release_root "$package_root"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- a fresh root -----------------------------------------------------------------
command -v debootstrap > /dev/null || sh "$src/scripts/install-packages.sh" "making a root" debootstrap
# An older debootstrap has no script for a newer testing release; sid's
# fits every release that is still being made.
bootstrap_script() {
    if [ -e "/usr/share/debootstrap/scripts/$release" ]; then echo "$release"; else echo sid; fi
}
make_root() { # DIR LOG
    remove_root "$1"
    debootstrap --variant=minbase "$release" "$1" "$mirror" \
        "/usr/share/debootstrap/scripts/$(bootstrap_script)" > "$2" 2>&1 ||
        { tail -n 20 "$2"; echo "debootstrap failed (log: $2)"; exit 1; }
    mount_system "$1"
}
in_root() { # DIR COMMAND: as a user who just logged in as root, with nothing else set
    # shellcheck disable=SC2086 # JOBS, when set, is one word
    chroot "$1" /usr/bin/env -i HOME=/root TERM=dumb ${JOBS:+JOBS=$JOBS} \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/sh -c "$2"
}
packages_in() { in_root "$1" "dpkg-query -W -f='\${db:Status-Abbrev}\n' | grep -c '^ii'"; }
disk_mb() { du -sxm "$1" | cut -f 1; }

commit=$(git -C "$src" rev-parse --short HEAD)
note "Checking the quick start on Debian $release ($mirror), source at commit $commit"
[ -z "$(git -C "$src" status --porcelain --untracked-files=no)" ] ||
    note "  (uncommitted changes of the work tree are not part of the check)"
started=$(date +%s)
echo "$(stamp) Making a minimal root of $release in $root"
make_root "$root" "$out/debootstrap.log"
note "Fresh root: $(in_root "$root" '. /etc/os-release; echo "$PRETTY_NAME"'), $(packages_in "$root") packages, $(disk_mb "$root") MB"
mkdir -p "$root/root"
git -C "$src" archive --prefix=vignettory/ HEAD | tar -x -C "$root/root"

# --- the steps ----------------------------------------------------------------------
failed=
# Runs COMMAND in the root, logging to NAME.log, and notes what it installed.
measured() { # NAME COMMAND...
    name=$1
    shift
    before_packages=$(packages_in "$root")
    before_disk=$(disk_mb "$root")
    begin=$(date +%s)
    status=0
    "$@" || status=$?
    seconds=$(($(date +%s) - begin))
    note "$name: exit $status after $((seconds / 60)) min $((seconds % 60)) s;" \
        "$(($(packages_in "$root") - before_packages)) packages installed," \
        "$(($(disk_mb "$root") - before_disk)) MB more in the root (build trees included)"
    sed -n 's/^\(Installing [0-9]* packages* for [^(]*([^)]* on disk)\):.*/  \1/p' "$out/$name.log" | tee -a "$summary"
    [ "$status" = 0 ] || { failed="$failed $name"; tail -n 40 "$out/$name.log"; }
    return 0
}

# The run command keeps the program running once the screenshot is saved,
# until it is stopped: it is stopped here as a user would stop it.
run_command() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/sh -c 'cd /root/vignettory && exec sh quickstart.sh run' > "$out/run.log" 2>&1 &
    runner=$!
    waited=0
    until grep -qs '^Screenshot of the window: ' "$out/run.log"; do
        if ! kill -0 "$runner" 2> /dev/null; then
            wait "$runner" || true
            echo "the run command ended before saving a screenshot"
            return 1
        fi
        waited=$((waited + 5))
        [ $waited -le "$run_timeout" ] || { echo "no screenshot after $run_timeout s"; return 1; }
        sleep 5
    done
    # Every process in the root, with SIGTERM: Ctrl+C's SIGINT is ignored by
    # a command started in the background of a script.
    stop_processes_in "$root"
    wait "$runner" || true
    cp "$root/root/vignettory/build/screenshot.png" "$out/screenshot.png" || return 1
    note "  screenshot: $out/screenshot.png"
}
test_command() {
    in_root "$root" 'cd /root/vignettory && sh quickstart.sh test' > "$out/test.log" 2>&1
}
# Installs the package DEB with apt into a second fresh root of the release,
# where the program must find every library it links and start; then runs
# what the autopkgtest runs (debian/tests/control), which needs neither root
# nor a display, against the installed program. Logs to LOG.
install_and_start() { # DEB LOG
    echo "$(stamp) Installing $(basename "$1") into a fresh root of $release" >> "$2"
    make_root "$package_root" "$out/package-debootstrap.log"
    cp "$1" "$package_root/root/"
    before=$(packages_in "$package_root")
    in_root "$package_root" "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
        --no-install-recommends /root/$(basename "$1")" >> "$2" 2>&1 || return 1
    note "  $(basename "$1") installs with $(($(packages_in "$package_root") - before)) packages into a fresh root"
    ! in_root "$package_root" 'ldd /usr/bin/vignettory' | grep 'not found' >> "$2" || return 1
    # The program runs until it is stopped: still running after 5 s is a start.
    # (Not `status`, which `measured` keeps for the step.)
    ended=0
    in_root "$package_root" 'QT_QPA_PLATFORM=offscreen timeout 5 vignettory' >> "$2" 2>&1 || ended=$?
    [ $ended = 124 ] || { echo "the installed program ended with $ended" >> "$2"; return 1; }
    mkdir -p "$package_root/root/checks"
    cp -r "$src/debian/tests" "$src/tests/session" "$package_root/root/checks/"
    # Each Test-Command of the autopkgtest, run from a copy of the source's
    # tests as autopkgtest runs them.
    sed -n 's/^Test-Command: //p' "$src/debian/tests/control" > "$package_root/root/checks/commands"
    mkdir -p "$package_root/root/checks/tests" && mv "$package_root/root/checks/session" "$package_root/root/checks/tests/"
    while IFS= read -r command; do
        echo "autopkgtest: $command" >> "$2"
        in_root "$package_root" "cd /root/checks && $command" >> "$2" 2>&1 ||
            { echo "autopkgtest check failed: $command" >> "$2"; return 1; }
    done < "$package_root/root/checks/commands"
    note "  the autopkgtest checks pass against the installed program"
    release_root "$package_root"
    rm -rf --one-file-system "$package_root"
}
# A step run on its own installs make first, as the quick start would.
with_make='{ command -v make > /dev/null || sh scripts/install-packages.sh make make; }'
# The package, built beside the tests' build tree, installed into a second
# fresh root.
package_command() {
    in_root "$root" "cd /root/vignettory && $with_make && make package" > "$out/package.log" 2>&1 || return 1
    deb=$(ls "$root"/root/vignettory/build-package/vignettory_*.deb)
    cp "$deb" "$out/"
    install_and_start "$deb" "$out/package.log"
}
# The source package as a packager builds it, and lintian's word on it.
deb_command() {
    in_root "$root" "cd /root/vignettory && $with_make && make deb" > "$out/deb.log" 2>&1 || return 1
    in_root "$root" 'DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends lintian' \
        >> "$out/deb.log" 2>&1 || return 1
    in_root "$root" 'cd /root/vignettory/build-deb && lintian --pedantic -I --show-overrides *.changes *.dsc' \
        > "$out/lintian.txt" 2>&1 || true
    note "  lintian --pedantic -I (binary and source): $(grep -c '^E:' "$out/lintian.txt") errors," \
        "$(grep -c '^W:' "$out/lintian.txt") warnings ($out/lintian.txt)"
    sed 's/^/    /' "$out/lintian.txt" | tee -a "$summary"
    cp "$root"/root/vignettory/build-deb/*.deb "$root"/root/vignettory/build-deb/*.dsc "$out/"
    ! grep -q '^[EW]:' "$out/lintian.txt" || return 1
    install_and_start "$(ls "$root"/root/vignettory/build-deb/vignettory_*_*.deb)" "$out/deb.log"
}
reproducible_command() {
    in_root "$root" "cd /root/vignettory && $with_make && make check-reproducible DEB=1" > "$out/reproducible.log" 2>&1 ||
        return 1
    sed -n 's/^\(identical: .*\)/  \1/p' "$out/reproducible.log" | tee -a "$summary"
}

for step in $steps; do
    echo "$(stamp) Step $step (log: $out/$step.log)"
    measured "$step" "${step}_command"
done

# --- the suites' counts -------------------------------------------------------
# ctest's closing lines of each suite, named by the Makefile's announcement
# that precedes it.
if [ -f "$out/test.log" ]; then
    awk '
        /^Running the tests under AddressSanitizer/ { suite = "AddressSanitizer+UBSan"; next }
        /^Running them under ThreadSanitizer/ { suite = "ThreadSanitizer"; next }
        /^Running the tests$/ { suite = "as built"; next }
        /tests passed, .* tests failed out of/ { print "  " suite ": " $0 }
        /^[[:space:]]*[0-9]+ - [^ ]+ \(.*\)$/ { sub(/^[[:space:]]*[0-9]+ - /, ""); print "    " $0 }
    ' "$out/test.log" | tee -a "$summary"
fi

total=$(($(date +%s) - started))
note "Root: $(packages_in "$root") packages, $(disk_mb "$root") MB, of which the build trees" \
    "$(du -scm "$root"/root/vignettory/build* | tail -n 1 | cut -f 1) MB and apt's downloaded" \
    "packages $(disk_mb "$root/var/cache/apt/archives") MB; $((total / 60)) min $((total % 60)) s in all"
if [ -n "$failed" ]; then
    note "FAILED on $release:$failed (logs in $out)"
    exit 1
fi
note "PASSED on $release: $steps (logs in $out)"
