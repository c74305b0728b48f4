# SPDX-License-Identifier: GPL-3.0-or-later
# How both Debian packages are built: debian/rules includes this for
# `make deb` (dpkg-buildpackage) and the Makefile for `make package` (CPack).

# Debian's hardening flags, all of them, as dpkg-buildflags gives them.
DEB_BUILD_MAINT_OPTIONS = hardening=+all

# The install of a Debian package (cmake/debian_package.cmake); the probes
# and benchmarks, which nothing installs, left out; warnings shown, never
# fatal, since the distribution's flags are not the ones the project proves
# its warnings with.
PACKAGE_CMAKE_OPTIONS = -DVIGNETTORY_DEBIAN_PACKAGE=ON -DVIGNETTORY_TOOLS=OFF -DVIGNETTORY_WERROR=OFF
