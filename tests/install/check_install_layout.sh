#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix and checks what lands there: the
# program, its manual page and nothing but the program's desktop files, each where a desktop
# looks for it, named after the application id and agreeing with each other.
# The install of a Debian package (LAYOUT debian) adds the documents Debian
# looks for, compressed where it wants them so, with the modes a package
# needs whatever the umask, and the program stripped.
#
# usage: check_install_layout.sh BUILD_DIR SCRATCH_PREFIX APP_ID [plain|debian]
set -eu
build=$1
prefix=$2
id=$3
layout=${4:-plain}
src=$(cd "$(dirname "$0")/../.." && pwd)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$prefix"
if [ "$layout" = debian ]; then
    # As a user whose group may write their files would install it.
    (umask 002 && cmake --install "$build" --prefix "$prefix" >/dev/null)
    manual=share/man/man1/vignettory.1.gz
    documents=$(cat <<LIST
share/doc/vignettory/changelog.Debian.gz
share/doc/vignettory/changelog.gz
share/doc/vignettory/copyright
share/lintian/overrides/vignettory
LIST
)
else
    cmake --install "$build" --prefix "$prefix" >/dev/null
    manual=share/man/man1/vignettory.1
    documents=
fi

# Exactly these files, so that neither a tool, a benchmark nor a test
# executable slips into an installation.
expected=$(printf '%s\n' bin/vignettory "share/applications/$id.desktop" \
    "share/icons/hicolor/128x128/apps/$id.png" "share/icons/hicolor/256x256/apps/$id.png" \
    "share/icons/hicolor/48x48/apps/$id.png" "share/icons/hicolor/scalable/apps/$id.svg" \
    "$manual" "share/metainfo/$id.metainfo.xml" $documents | LC_ALL=C sort)
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
    fail "installed files differ from the expected layout"
    printf '%s\n' "$expected" > "$prefix.expected"
    printf '%s\n' "$actual" > "$prefix.actual"
    diff -u "$prefix.expected" "$prefix.actual" || true
fi

# Every path the install wrote lies under the prefix: no absolute destination.
while IFS= read -r path; do
    case $path in
        "$prefix"/*) ;;
        *) fail "installed outside the prefix: $path" ;;
    esac
done < "$build/install_manifest.txt"

program=$prefix/bin/vignettory
[ -x "$program" ] || fail "bin/vignettory is not executable"
# The installed program must not find its libraries through the build tree.
if readelf -d "$program" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
    fail "bin/vignettory keeps a library path into the build tree"
fi

entry=$prefix/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "the installed desktop entry does not validate"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name names no installed program"
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ "$icon_name" = "$id" ] || fail "Icon=$icon_name is not the application id"

# A PNG's width and height are the two big-endian words at bytes 16 and 20.
png_size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
}
for size in 48 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$png" ] || continue
    [ "$(png_size "$png")" = "${size}x${size}" ] ||
        fail "the ${size} px icon is $(png_size "$png") pixels"
done

metainfo=$prefix/share/metainfo/$id.metainfo.xml
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
grep -q "<binary>$exec_name</binary>" "$metainfo" ||
    fail "the metainfo does not provide the program $exec_name"

if [ "$layout" = debian ]; then
    # Each document as its source holds it; a compressed one with neither a
    # name nor a time stamp in its gzip header, so that two builds of one
    # commit give the same bytes.
    while read -r installed source; do
        file=$prefix/$installed
        [ -f "$file" ] || continue
        case $installed in
        *.gz)
            header=$(od -An -tx1 -N8 "$file" | tr -d ' \n')
            [ "$header" = 1f8b080000000000 ] ||
                fail "$installed has a name or a time stamp in its gzip header ($header)"
            gzip -dc "$file" | cmp -s - "$src/$source" || fail "$installed is not $source"
            ;;
        *) cmp -s "$file" "$src/$source" || fail "$installed is not $source" ;;
        esac
    done <<LIST
share/man/man1/vignettory.1.gz docs/vignettory.1
share/doc/vignettory/changelog.Debian.gz debian/changelog
share/doc/vignettory/changelog.gz CHANGELOG.md
share/doc/vignettory/copyright debian/copyright
share/lintian/overrides/vignettory debian/vignettory.lintian-overrides
LIST
    # Folders open to all and files readable by all, writable by the owner
    # alone, whatever the umask.
    find "$prefix" -type d ! -perm 755 | sed 's/^/FAIL: folder not 755: /' | grep . && failures=$((failures + 1))
    find "$prefix" -type f ! -perm 644 ! -path "$program" | sed 's/^/FAIL: file not 644: /' | grep . &&
        failures=$((failures + 1))
    [ "$(stat -c %a "$program")" = 755 ] || fail "bin/vignettory is not 755"
    # Stripped as Debian's tools strip a program, unless the build asks them
    # not to.
    case " $(echo "${DEB_BUILD_OPTIONS:-}" | tr , ' ') " in
    *" nostrip "*) ;;
    *)
        sections=$(readelf -SW "$program" | grep -o -E ' \.(symtab|comment|debug_[a-z]+)\>' | sort -u | tr -d '\n')
        [ -z "$sections" ] || fail "bin/vignettory is not stripped: it has$sections"
        ;;
    esac
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "install layout under $prefix is complete"
