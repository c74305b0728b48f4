#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Copies the source tree to DEST as the packages are built from it, without
# what a build or a check leaves in it: git's folder, the build trees and
# their logs (build/, build-*/, build-*.log, DIR.configure.log) and the
# fuzzers' scratch corpus. `make deb` copies the tree with this, and so does
# scripts/check-reproducible.sh for its two builds. Each PATTERN (a tar
# exclusion, such as ./NAME for NAME at the top of the tree) leaves out
# more.
#
# usage: scripts/copy-source.sh DEST [PATTERN...]
set -eu

dest=${1:?usage: scripts/copy-source.sh DEST [PATTERN...]}
shift
src=$(cd "$(dirname "$0")/.." && pwd)

for pattern in "$@"; do
    set -- "$@" --exclude="$pattern"
    shift
done
mkdir -p "$dest"
(cd "$src" && tar -c --exclude=./.git --exclude='./build*' --exclude=./fuzz-corpus-work \
    --exclude='*.configure.log' "$@" -f - .) | tar -x -C "$dest"
