#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SIGTERM ends the program the way closing its main window does: the windows
# close and it exits with success. The program runs on the offscreen platform,
# named on its command line with nothing about a display in its environment,
# so the check needs no display server and no root.
#
# usage: check_termination_request.sh PROGRAM
set -u
program=$1
err=$(mktemp)
runtime=$(mktemp -d)
pid=
trap 'rm -rf "$err" "$runtime"; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null' EXIT

fail() {
    echo "FAIL: $1"
    sed 's/^/    /' "$err"
    exit 1
}

# Whether the process catches SIGTERM (signal 15, bit 14 of its caught set).
catches_termination() {
    caught=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null)
    [ -n "$caught" ] && [ $((0x$caught & 0x4000)) -ne 0 ]
}

# Polls `condition` every tenth of a second for up to 60 seconds.
wait_until() {
    tries=600
    while ! "$@"; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.1
    done
}

# An ended child stays a zombie until it is waited for.
running() {
    kill -0 "$pid" 2>/dev/null && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null
}
ended() { ! running; }
ready_or_ended() { catches_termination "$pid" || ended; }

env -i PATH="$PATH" HOME="${HOME:-/}" XDG_RUNTIME_DIR="$runtime" LC_ALL=C.UTF-8 \
    "$program" -platform offscreen > /dev/null 2> "$err" < /dev/null &
pid=$!

wait_until ready_or_ended || fail "the program never set up its SIGTERM handling"
running || fail "the program ended before SIGTERM"
kill -TERM "$pid"
wait_until ended || fail "the program still runs after SIGTERM"
wait "$pid"
code=$?
pid=
[ $code -eq 0 ] || fail "exit code $code after SIGTERM, expected 0"
echo "ok: SIGTERM closed the program, which exited with 0"
