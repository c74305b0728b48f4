#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The licence line at the top of every source, script and build file of
# ours: `SPDX-License-Identifier: GPL-3.0-or-later` in the file's own comment
# syntax, after a shebang line where there is one. Writes the line into the
# files that lack it (and leaves the others alone, so that running it twice
# changes nothing), or with --check lists the files that lack it and fails.
#
# The files are found by folder and kind, not through git, so that the check
# runs in a source package's tree too: pictures, fixtures, the fuzzing seeds,
# documentation, the licence itself, Debian's changelog and copyright file
# (which state licences of their own) and every build tree are left out.
#
# usage: scripts/licence-headers.sh [--check] [SOURCE_DIR]
set -eu

check=false
if [ "${1:-}" = --check ]; then
    check=true
    shift
fi
src=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$src"

line='SPDX-License-Identifier: GPL-3.0-or-later'

# Every file that should carry the line, one per line, relative to SRC.
our_files() {
    find app platform log tree thumbs tools bench tests cmake desktop scripts docs \
        -path tests/fuzz/corpus -prune -o -path tests/data -prune -o -type f \
        \( -name '*.cpp' -o -name '*.h' -o -name '*.py' -o -name '*.sh' -o -name '*.cmake' \
        -o -name CMakeLists.txt -o -name '*.supp' -o -name '*.dict' -o -name '*.1' \) -print
    for file in CMakeLists.txt Makefile quickstart.sh .ci/run debian/rules debian/package-build.mk debian/control debian/tests/control; do
        [ ! -f "$file" ] || echo "$file"
    done
}

# The comment that carries the line in FILE's syntax.
comment_for() { # FILE
    case $1 in
    *.cpp | *.h) echo "// $line" ;;
    *.1) echo ".\\\" $line" ;;
    *) echo "# $line" ;;
    esac
}

# Whether FILE carries the line at its top: on its first line, or on its
# second after a shebang.
has_line() { # FILE
    if head -n 1 "$1" | grep -q '^#!'; then
        sed -n 2p "$1" | grep -qF "$line"
    else
        head -n 1 "$1" | grep -qF "$line"
    fi
}

add_line() { # FILE
    comment=$(comment_for "$1")
    tmp=$1.licence-tmp
    if head -n 1 "$1" | grep -q '^#!'; then
        { head -n 1 "$1"; echo "$comment"; tail -n +2 "$1"; } > "$tmp"
    else
        { echo "$comment"; cat "$1"; } > "$tmp"
    fi
    # A new file in the old one's place, with its mode (scripts stay
    # executable): a shell that is running the old one, this script among
    # them, reads on in what it opened.
    chmod --reference="$1" "$tmp"
    mv "$tmp" "$1"
}

missing=0
for file in $(our_files | LC_ALL=C sort); do
    has_line "$file" && continue
    if $check; then
        echo "no licence line at the top of $file"
        missing=$((missing + 1))
    else
        add_line "$file"
        echo "added the licence line to $file"
    fi
done
if $check; then
    [ "$missing" -eq 0 ] || { echo "$missing file(s) lack the line; scripts/licence-headers.sh adds it"; exit 1; }
    echo "every source, script and build file carries the licence line"
fi
