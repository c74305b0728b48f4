#!/bin/sh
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

# apt-get's own output is a few lines per package: count them instead.
status_file=$(mktemp)
trap 'rm -f "$status_file"' EXIT
{
    apt-get install -y -q --no-install-recommends -o Dpkg::Use-Pty=0 $missing 2>&1 || echo $? > "$status_file"
} | awk -v total="${total:-?}" -v step=$(( ${total:-0} / 10 + 1 )) '
    /^Get:/         { fetched++; if (fetched % step == 0) printf "  fetched %d of %d\n", fetched, total; fflush() }
    /^Unpacking /   { unpacked++; if (unpacked % step == 0) printf "  unpacked %d of %d\n", unpacked, total; fflush() }
    /^Setting up /  { done++;    if (done % step == 0)    printf "  set up %d of %d\n", done, total; fflush() }
    /^(E|W): /      { print; fflush() }'
if [ -s "$status_file" ]; then
    echo "apt-get install failed (exit $(cat "$status_file"))"
    exit 1
fi
echo "Installed $(packages "${total:-?}") for $what"
