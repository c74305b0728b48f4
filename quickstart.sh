#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and starts Vignettory, or builds it and runs the whole test suite,
# on a Debian system that may lack even `make`: it installs `make` if need be
# and hands over to `make run` or `make test`, which install the rest.
#
# usage: sh quickstart.sh run | test
set -eu
cd "$(dirname "$0")"

case "${1:-}" in
run | test) ;;
*)
    echo "usage: sh quickstart.sh run    build and start the program"
    echo "       sh quickstart.sh test   build and run the whole test suite"
    exit 2
    ;;
esac

command -v make > /dev/null 2>&1 || sh scripts/install-packages.sh "make" make
exec make --no-print-directory "$1"
