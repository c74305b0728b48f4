#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Proves that the packages are reproducible: the source tree copied into two
# folders of different names and depths (the second with files its group may
# write, built under umask 002), the package built in each, and the
# two packages compared byte for byte. `make package` is built in both; with
# --deb, `make deb` too (DEB_BUILD_OPTIONS=nocheck, since the tests change
# nothing in the package). Both copies get the time stamp of the tree's last
# commit, as `make package` would take it here.
#
# usage: scripts/check-reproducible.sh [--deb]
# Environment: CHECK_OUT, where the two copies go (default: a folder under
# /tmp, removed when the check passes).
set -eu

deb=false
[ "${1:-}" != --deb ] || deb=true
src=$(cd "$(dirname "$0")/.." && pwd)
work=${CHECK_OUT:-$(mktemp -d /tmp/vignettory-reproducible.XXXXXX)}
mkdir -p "$work"
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2> /dev/null || stat -c %Y "$src/CMakeLists.txt")}
export SOURCE_DATE_EPOCH

# The two folders differ in name and in depth, and the second is built
# under another umask with files its group may write, as two users'
# checkouts would.
first=$work/a/vignettory
second=$work/second/copy/of-vignettory
copy() { # DIR
    rm -rf "$1"
    sh "$src/scripts/copy-source.sh" "$1"
}
copy "$first"
copy "$second"
chmod -R g+w "$second"

failures=0
# Builds with the make target in both copies and compares the packages that
# PATTERN names in each.
compare() { # TARGET PATTERN
    for tree in "$first" "$second"; do
        mask=022
        [ "$tree" = "$first" ] || mask=002
        echo "== make $1 in $tree (umask $mask)"
        (umask $mask && make -C "$tree" --no-print-directory "$1") > "$tree.$1.log" 2>&1 ||
            { tail -n 40 "$tree.$1.log"; echo "make $1 failed in $tree (log: $tree.$1.log)"; exit 1; }
    done
    for a in $(cd "$first" && ls $2); do
        if cmp -s "$first/$a" "$second/$a"; then
            echo "identical: $a $(sha256sum < "$first/$a" | cut -d ' ' -f 1)"
        else
            echo "DIFFERENT: $a"
            command -v diffoscope > /dev/null &&
                diffoscope --text - "$first/$a" "$second/$a" | head -n 60 || true
            failures=$((failures + 1))
        fi
    done
}
compare package 'build-package/vignettory_*.deb'
if $deb; then
    export DEB_BUILD_OPTIONS=nocheck
    compare deb 'build-deb/*.deb'
fi

if [ $failures -ne 0 ]; then
    echo "$failures package(s) differ between the two builds (trees in $work)"
    exit 1
fi
echo "the two builds gave the same packages, byte for byte"
[ -n "${CHECK_OUT:-}" ] || rm -rf "$work"
