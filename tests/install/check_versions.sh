#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every place that names the release names the same one: the project's
# version in CMakeLists.txt, `vignettory --version` (and so the About box,
# built from the same definition), the newest release in CHANGELOG.md and in
# the AppStream metainfo (on the same day), the manual page and the Debian
# changelog's upstream version.
#
# usage: check_versions.sh PROGRAM SOURCE_DIR VERSION
set -eu
program=$1
src=$2
version=$3

failures=0
same() { # WHAT ACTUAL
    [ "$2" = "$version" ] || { echo "FAIL: $1 names ${2:-nothing}, CMakeLists.txt $version"; failures=$((failures + 1)); }
}

same "vignettory --version" "$("$program" --version | sed -n 's/^vignettory //p')"
heading=$(grep -m 1 '^## [0-9]' "$src/CHANGELOG.md")
same "CHANGELOG.md's newest release" "$(echo "$heading" | sed 's/^## \([^ ]*\).*/\1/')"
release=$(grep -m 1 '<release ' "$src/desktop/io.github.vignettory.Vignettory.metainfo.xml")
same "the metainfo's newest release" "$(echo "$release" | sed -n 's/.*version="\([^"]*\)".*/\1/p')"
changelog_date=$(echo "$heading" | sed -n 's/.*(\([0-9-]*\)).*/\1/p')
metainfo_date=$(echo "$release" | sed -n 's/.*date="\([^"]*\)".*/\1/p')
[ "$changelog_date" = "$metainfo_date" ] ||
    { echo "FAIL: CHANGELOG.md dates $version $changelog_date, the metainfo $metainfo_date"; failures=$((failures + 1)); }
same "the manual page" "$(sed -n 's/^\.TH .*"Vignettory \([^"]*\)".*/\1/p' "$src/docs/vignettory.1")"
same "debian/changelog" "$(sed -n '1s/^vignettory (\([^-)]*\)-[^)]*).*/\1/p' "$src/debian/changelog")"

[ "$failures" -eq 0 ] || exit 1
echo "every place names release $version of $metainfo_date"
