#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# When the window system cannot be opened the program must say why in Qt's
# own words: which platform plugin it tried and what failed there, not a
# guess about X11.
#
# usage: check_platform_failure.sh PROGRAM
set -u
program=$1
passes=0
failures=0
out=$(mktemp)
runtime=$(mktemp -d)
trap 'rm -rf "$out" "$runtime"' EXIT

# One row per case: the environment, then what stderr must hold, then what it
# must not, then the program's arguments if any.
check() {
    name=$1 environment=$2 expected=$3 unexpected=$4 arguments=${5:-}
    # shellcheck disable=SC2086 # the environment and arguments are lists of words
    env -i PATH="$PATH" HOME="${HOME:-/}" XDG_RUNTIME_DIR="$runtime" $environment \
        "$program" $arguments > /dev/null 2> "$out" < /dev/null
    code=$?
    ok=true
    [ $code -eq 1 ] || { echo "$name: exit code $code, expected 1"; ok=false; }
    grep -qF -- "$expected" "$out" || { echo "$name: stderr lacks: $expected"; ok=false; }
    if [ -n "$unexpected" ] && grep -qF -- "$unexpected" "$out"; then
        echo "$name: stderr holds: $unexpected"; ok=false
    fi
    if $ok; then
        echo "ok: $name"; passes=$((passes + 1))
    else
        failures=$((failures + 1)); sed 's/^/    /' "$out"
    fi
}

check "no display at all" "" \
    "neither DISPLAY nor WAYLAND_DISPLAY is set" "Qt says"
check "Wayland chosen, no compositor" \
    "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=vignettory-no-such-compositor" \
    'platform plugin "wayland"' "DISPLAY"
check "Wayland chosen, an X display set but no compositor" \
    "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=vignettory-no-such-compositor DISPLAY=:9999" \
    'platform plugin "wayland"' "cannot connect to DISPLAY"
check "X11 display that does not answer" "QT_QPA_PLATFORM=xcb DISPLAY=:9999" \
    "could not connect to display :9999" ""
check "a platform plugin that is not installed" "QT_QPA_PLATFORM=no-such-platform" \
    'Could not find the Qt platform plugin "no-such-platform"' ""
# The two options Qt is left to read name a display of their own, so the
# program tries it even with nothing in the environment.
check "X11 display named on the command line that does not answer" "" \
    "could not connect to display :9999" "neither DISPLAY nor WAYLAND_DISPLAY" "-display :9999"
check "platform plugin named on the command line that is not installed" "" \
    'Could not find the Qt platform plugin "no-such-platform"' "neither DISPLAY nor WAYLAND_DISPLAY" \
    "--platform no-such-platform"

echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
