#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs those of the named Debian packages that are missing, saying how
# many packages that takes (with what they depend on) and how far it has got.
#
# usage: scripts/install-packages.sh WHAT PACKAGE...
#   WHAT names the set in the messages ("the build tools", ...).
set -eu

what=$1
shift

missing=
for package in "$@"; do
    dpkg-query -W -f='${Status}\n' "$package" 2> /dev/null | grep -q '^install ok installed' ||
        missing="$missing $package"
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" != 0 ]; then
    echo "Missing for $what:$missing"
    echo "Install them first:  sudo apt-get install$missing"
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# Without package lists (a fresh system) apt finds nothing to install.
if [ -z "$(ls /var/lib/apt/lists/ 2> /dev/null | grep -v -e '^lock$' -e '^partial$' -e '^auxfiles$')" ] ||
    ! apt-get install -s -qq $missing > /dev/null 2>&1; then
    echo "Updating the package lists"
    apt-get update -qq
fi

# apt-get answers "no" to its own question after saying what it would do.
plan=$(apt-get install --assume-no --no-install-recommends $missing 2>&1 || true)
total=$(printf '%s\n' "$plan" | sed -n 's/^[0-9]* upgraded, \([0-9]*\) newly installed.*/\1/p')
disk=$(printf '%s\n' "$plan" | sed -n 's/^After this operation, \(.*\) of additional disk space will be used\./\1/p')
packages() { if [ "$1" = 1 ]; then echo "1 package"; else echo "$1 packages"; fi; }
echo "Installing $(packages "${total:-?}") for $what (${disk:-size unknown} on disk):$missing and what they need"

# apt-get's own output is a few lines per package, and dpkg's arrives in
# bursts through a pipe: apt's status lines (download, then install, each in
# per cent) give the progress instead, and the rest is shown only on failure.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
    apt-get install -y -q --no-install-recommends -o Dpkg::Use-Pty=0 -o APT::Status-Fd=3 $missing \
        3>&1 > "$work/apt.log" 2>&1 || echo $? > "$work/status"
} | awk -F: '
    function show(phase, percent,   step) {
        step = int(percent / 10) * 10
        if (phase != shown_phase || step > shown_step) {
            printf "  %s: %d %%\n", phase, step
            fflush()
            shown_phase = phase; shown_step = step
        }
    }
    /^dlstatus:/ { show("downloading", $3) }
    /^pmstatus:/ { show("installing", $3) }'
if [ -s "$work/status" ]; then
    cat "$work/apt.log"
    echo "apt-get install failed (exit $(cat "$work/status"))"
    exit 1
fi
echo "Installed $(packages "${total:-?}") for $what"
