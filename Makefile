# SPDX-License-Identifier: GPL-3.0-or-later
# Quick start on Debian: `make run` or `make test`. Both install what is
# missing (as root), configure and build in build/. On a system without
# `make`, `sh quickstart.sh run` and `sh quickstart.sh test` do the same.

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
PACKAGE_BUILD ?= build-package
DEB_BUILD  ?= build-deb
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_WORK  ?= fuzz-corpus-work
FUZZ_TARGETS = bmp_reader thumbnail_routine exif_orientation

# Debian package sets, one line per package so that adding one is a
# one-line change.
# Building and running the program:
BUILD_PACKAGES = \
	cmake \
	make \
	g++ \
	pkg-config \
	ninja-build \
	qt6-base-dev \
	qt6-qpa-plugins \
	libxkbcommon-dev \
	libjpeg62-turbo-dev \
	libmount-dev \
	libzstd-dev \
	libicu-dev \
	librsvg2-bin
# Running it with no display: a virtual X display, a keyboard to walk the
# tree, and pictures to show and capture.
HEADLESS_PACKAGES = \
	xvfb \
	xdotool \
	imagemagick
# The test suite, on top of the build set. strace shows a test which files
# the thumbnail routine opens. The session checks run the program under a
# headless Wayland compositor with Qt's Wayland plugin, under Xvfb with
# xdotool, and with the accessibility bus and its Python client; they mount a
# scratch drive of pictures made with e2fsprogs in a namespace of util-linux's
# unshare. One opens pictures through xdg-utils' xdg-open, as a desktop
# without a portal does, which tells a file's type with `file`.
TEST_PACKAGES = \
	libgtest-dev \
	libjpeg-turbo-progs \
	locales-all \
	desktop-file-utils \
	appstream \
	strace \
	xvfb \
	xdotool \
	weston \
	qt6-wayland \
	at-spi2-core \
	python3-pyatspi \
	dbus-daemon \
	e2fsprogs \
	util-linux \
	xdg-utils \
	file
# Fuzzing: the release's clang, and the runtime of that clang's version
# (libFuzzer and the sanitizers), whose package name carries the version.
FUZZ_PACKAGES = \
	clang
FUZZ_RUNTIME_PACKAGE = libclang-rt-$$(clang -dumpversion | cut -d . -f 1)-dev
# What `make screenshot` runs the program under and draws its pictures with.
SCREENSHOT_PACKAGES = $(HEADLESS_PACKAGES)
# `make package`, on top of the build set: dpkg-shlibdeps names the
# package's dependencies, of the files that `file` finds to be programs.
PACKAGE_PACKAGES = \
	dpkg-dev \
	file
# `make deb`, on top of the source package's Build-Depends, which it
# installs with apt-get build-dep.
DEB_PACKAGES = \
	dpkg-dev \
	build-essential

# Warnings are errors with the compilers the project is proven on and shown
# but not fatal with any other (cmake/warnings.cmake), the same for `make run`
# and `make test`, so that switching between them rebuilds nothing. WERROR=ON
# or OFF overrides the choice. A plain cmake configure, a package build and a
# distribution's flags leave warnings shown but not fatal.
WERROR ?= AUTO
CMAKE_FLAGS = -G Ninja -DVIGNETTORY_WERROR=$(WERROR)
INSTALL_PACKAGES = sh scripts/install-packages.sh

.PHONY: all run test check-sanitize check-asan check-tsan fuzz fuzz-build deps test-deps fuzz-deps screenshot-deps \
	package-deps deb-deps build build-program configure-program configure-tests configure-build package deb \
	check-release-type check-reproducible screenshot check-release clean

all: build

deps:
	@$(INSTALL_PACKAGES) "the build" $(BUILD_PACKAGES)

test-deps: deps
	@$(INSTALL_PACKAGES) "the tests" $(TEST_PACKAGES)

fuzz-deps: test-deps
	@$(INSTALL_PACKAGES) "fuzzing" $(FUZZ_PACKAGES)
	@$(INSTALL_PACKAGES) "fuzzing" $(FUZZ_RUNTIME_PACKAGE)

screenshot-deps: deps
	@$(INSTALL_PACKAGES) "a run without a display" $(SCREENSHOT_PACKAGES)

package-deps: deps
	@$(INSTALL_PACKAGES) "the package" $(PACKAGE_PACKAGES)

# The source package's Build-Depends (with the test-only ones unless
# DEB_BUILD_PROFILES names nocheck), as dpkg-checkbuilddeps finds them
# missing.
deb-deps:
	@$(INSTALL_PACKAGES) "building the Debian package" $(DEB_PACKAGES)
	@dpkg-checkbuilddeps 2> /dev/null || { \
	  if [ "$$(id -u)" != 0 ]; then dpkg-checkbuilddeps; echo "Install them first:  sudo apt-get build-dep ./"; exit 1; fi; \
	  echo "Installing the source package's Build-Depends"; \
	  DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q --no-install-recommends ./ > $(DEB_BUILD).deps.log 2>&1 || \
	    { cat $(DEB_BUILD).deps.log; exit 1; }; }

# The same build tree and flags either way. A first run configures it without
# the tests, which need packages the program does not; the test run switches
# them on, and a later run leaves them on, so that going back and forth
# between `make run` and `make test` rebuilds nothing.
# cmake's report of what it found goes to DIR.configure.log, shown only when
# configuring fails: a lookup of an optional library that comes out empty
# reads like an error where nothing is wrong.
configure = @echo "Configuring in $(1)/"; \
	cmake -S . -B $(1) $(CMAKE_FLAGS) $(2) > $(1).configure.log 2>&1 || { cat $(1).configure.log; exit 1; }
# Whether DIR is configured already with this WERROR, and with the tests. A
# configure that failed leaves its cache behind but no build.ninja.
configured = test -f $(1)/build.ninja && grep -qx 'VIGNETTORY_WERROR:[A-Z]*=$(WERROR)' $(1)/CMakeCache.txt 2>/dev/null
configured_with_tests = grep -qx 'VIGNETTORY_TESTS:BOOL=ON' $(1)/CMakeCache.txt 2>/dev/null

configure-program: deps
	@$(call configured,$(BUILD)) || $(MAKE) --no-print-directory configure-build CONFIG=-DVIGNETTORY_TESTS=OFF

configure-tests: test-deps
	@$(call configured,$(BUILD)) && $(call configured_with_tests,$(BUILD)) || \
	  $(MAKE) --no-print-directory configure-build CONFIG=-DVIGNETTORY_TESTS=ON

configure-build:
	$(call configure,$(BUILD),$(CONFIG))

build-program: configure-program
	@echo "Building the program"
	@cmake --build $(BUILD) -j $(JOBS) --target vignettory

build: configure-tests
	@echo "Building the program, its tests, tools and benchmarks"
	@cmake --build $(BUILD) -j $(JOBS)

# With a display the program simply starts; without one it runs on a virtual
# display, showing a folder of sample pictures, and leaves a screenshot.
run: build-program
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  exec ./$(BUILD)/vignettory; \
	else \
	  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running on a virtual X display"; \
	  $(MAKE) --no-print-directory screenshot-deps && \
	  scripts/screenshot.sh --keep-running ./$(BUILD)/vignettory $(BUILD)/screenshot.png; \
	fi

# The suite as built first, then under the sanitizers, which take longest.
# Tests that need a tool which `test-deps` installs fail, rather than skip,
# without it.
test: build
	@echo "Running the tests"
	@cd $(BUILD) && VIGNETTORY_REQUIRE_TEST_TOOLS=1 ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory check-sanitize

# The suite once more under the sanitizers: all of it, window tests included,
# under AddressSanitizer and UndefinedBehaviorSanitizer with leak checking;
# the thread layer and the tests that run a worker under ThreadSanitizer.
# Any report fails the test that caused it. Qt's own leaks and races that
# only look like ones to a sanitizer are listed, each with its reason, in
# tests/sanitizers/.
check-sanitize: check-asan check-tsan

SANITIZER_CONFIG = -DCMAKE_BUILD_TYPE=Debug -DVIGNETTORY_TESTS=ON
SUPPRESSIONS = $(CURDIR)/tests/sanitizers
ASAN_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
TSAN_FLAGS = -fsanitize=thread -fno-omit-frame-pointer
# The smallest history: the stack of a race's earlier access is then mostly
# lost, as it is now and then on a busy machine with any history, so a
# report that a suppression matches only through that stack fails nearly
# every run instead of one in ten. TSAN_HISTORY=7 keeps those stacks to
# study a report.
TSAN_HISTORY ?= 0
TSAN_TESTS = core_tests handover_channel_test thread_test thumbnail_worker_test thumbnail_view_test folder_tree_test vignettory-stress-run

check-asan: test-deps
	$(call configure,$(ASAN_BUILD),$(SANITIZER_CONFIG) \
	  -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(ASAN_FLAGS)")
	@echo "Building the suite under AddressSanitizer and UndefinedBehaviorSanitizer"
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@echo "Running the tests under AddressSanitizer and UndefinedBehaviorSanitizer"
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  LSAN_OPTIONS=suppressions=$(SUPPRESSIONS)/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 VIGNETTORY_REQUIRE_TEST_TOOLS=1 \
	  ctest --output-on-failure -j $(JOBS)

check-tsan: test-deps
	$(call configure,$(TSAN_BUILD),$(SANITIZER_CONFIG) \
	  -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)")
	@echo "Building the thread layer's and the worker's tests under ThreadSanitizer"
	@cmake --build $(TSAN_BUILD) -j $(JOBS) $(addprefix --target ,$(TSAN_TESTS))
	@echo "Running them under ThreadSanitizer"
	@cd $(TSAN_BUILD) && VIGNETTORY_REQUIRE_TEST_TOOLS=1 \
	  TSAN_OPTIONS=suppressions=$(SUPPRESSIONS)/tsan.supp:second_deadlock_stack=1:history_size=$(TSAN_HISTORY) \
	  ctest --output-on-failure -j $(JOBS) -R '^($(subst $(eval) ,|,$(TSAN_TESTS)))$$'

# libFuzzer targets under AddressSanitizer and UndefinedBehaviorSanitizer,
# with the whole core instrumented.
FUZZ_SANITIZE = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
fuzz-build: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) \
	  -DVIGNETTORY_GUI=OFF -DVIGNETTORY_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_FLAGS="$(FUZZ_SANITIZE)" -DCMAKE_CXX_FLAGS="$(FUZZ_SANITIZE)"
	cmake --build $(FUZZ_BUILD) -j $(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))

# Each fuzzer for FUZZ_SECONDS over a scratch copy of its seed corpus, so
# that what it learns never lands in the repository. Crash inputs are left in
# $(FUZZ_WORK) as <target>-crash-... A JPEG header may claim 65535 x 65535
# pixels with a few bytes of data, and libjpeg walks all of them in several
# seconds, so an input counts as hanging only after 30 s.
fuzz: fuzz-build
	@set -e; for t in $(FUZZ_TARGETS); do \
	  rm -rf $(FUZZ_WORK)/$$t; mkdir -p $(FUZZ_WORK)/$$t; \
	  cp tests/fuzz/corpus/$$t/* $(FUZZ_WORK)/$$t/; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  ./$(FUZZ_BUILD)/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
	    -dict=tests/fuzz/jpeg_bmp.dict -artifact_prefix=$(FUZZ_WORK)/$$t- $(FUZZ_WORK)/$$t; \
	done

# Packages are reproducible: every time stamp in them is the last commit's
# (or, in a tree without git, such as one `git archive` made, its files'),
# and no build path is left in the program.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2> /dev/null || stat -c %Y CMakeLists.txt)
REPRODUCIBLE = SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH)
PREFIX_MAP = -ffile-prefix-map=$(CURDIR)=.
# The hardening and the configure options that both packages are built with
# (debian/package-build.mk). The compile and link flags are dpkg-buildflags',
# as dpkg-buildpackage hands them to `make deb` (PACKAGE_PACKAGES installs
# it), but for the debugging information and the optimisation level, which
# the default build type gives here.
include debian/package-build.mk
HARDENING = DEB_BUILD_MAINT_OPTIONS='$(DEB_BUILD_MAINT_OPTIONS)' dpkg-buildflags --get
PACKAGE_FLAGS = $(PACKAGE_CMAKE_OPTIONS) \
	-DCMAKE_C_FLAGS="$$($(HARDENING) CPPFLAGS) $$($(HARDENING) CFLAGS | sed 's/-g\>//; s/-O2//') $(PREFIX_MAP)" \
	-DCMAKE_CXX_FLAGS="$$($(HARDENING) CPPFLAGS) $$($(HARDENING) CXXFLAGS | sed 's/-g\>//; s/-O2//') $(PREFIX_MAP)" \
	-DCMAKE_EXE_LINKER_FLAGS="$$($(HARDENING) LDFLAGS)"
VERSION = $(shell sed -n 's/^project.Vignettory VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# The Debian package of `cmake --install`, in $(PACKAGE_BUILD)/: the program,
# its manual page, desktop entry, icons and metainfo under /usr, with the
# documents, modes and stripping of a Debian package, which the install of a
# build configured with PACKAGE_CMAKE_OPTIONS puts in place, for `make deb`
# too (cmake/debian_package.cmake). Its own build tree holds the program and
# what it installs alone, so it needs only the build packages.
package: package-deps
	$(call configure,$(PACKAGE_BUILD),-DVIGNETTORY_TESTS=OFF $(PACKAGE_FLAGS))
	@echo "Building the program for its package"
	@$(REPRODUCIBLE) cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@# The archive keeps the mode of each part as the umask made it.
	@cd $(PACKAGE_BUILD) && umask 022 && rm -f vignettory_*.deb && \
	  $(REPRODUCIBLE) cpack -G DEB > cpack.log 2>&1 || { cat cpack.log; exit 1; }
	@dpkg-deb --info $(PACKAGE_BUILD)/vignettory_*.deb
	@dpkg-deb --contents $(PACKAGE_BUILD)/vignettory_*.deb

# The Debian source package in debian/, built as a packager builds it, in
# $(DEB_BUILD)/: the source tree copied without build trees
# (scripts/copy-source.sh) to vignettory-VERSION/, the source package (.dsc)
# made from it and the binary packages with `dpkg-buildpackage -us -uc -b`.
# DEB_BUILD_OPTIONS=nocheck leaves out the tests.
DEB_TREE = $(DEB_BUILD)/vignettory-$(VERSION)
deb: deb-deps
	@rm -rf $(DEB_BUILD) && mkdir -p $(DEB_TREE)
	@sh scripts/copy-source.sh $(DEB_TREE) './$(DEB_BUILD)'
	@tar -c --sort=name --mtime=@$(SOURCE_DATE_EPOCH) --owner=0 --group=0 --numeric-owner \
	  --exclude=vignettory-$(VERSION)/debian -C $(DEB_BUILD) vignettory-$(VERSION) | gzip -9n > $(DEB_BUILD)/vignettory_$(VERSION).orig.tar.gz
	@echo "Making the source package in $(DEB_BUILD)/"
	@cd $(DEB_BUILD) && dpkg-source -b vignettory-$(VERSION)
	@echo "Building the binary packages in $(DEB_BUILD)/ (log: $(DEB_BUILD)/dpkg-buildpackage.log)"
	@cd $(DEB_TREE) && dpkg-buildpackage -us -uc -b -J$(JOBS) > ../dpkg-buildpackage.log 2>&1 || \
	  { tail -n 60 ../dpkg-buildpackage.log; exit 1; }
	@ls $(DEB_BUILD)/*.deb $(DEB_BUILD)/*.dsc

# The Release type with warnings as errors, as CI builds it beside the test
# command, so that what only an optimisation level brings out is seen: the
# program, its tools and its tests built, the Qt-free tests run.
RELEASE_TYPE_BUILD ?= build-release
check-release-type: test-deps
	$(call configure,$(RELEASE_TYPE_BUILD),-DCMAKE_BUILD_TYPE=Release -DVIGNETTORY_TESTS=ON)
	@echo "Building the Release type"
	@cmake --build $(RELEASE_TYPE_BUILD) -j $(JOBS)
	@cd $(RELEASE_TYPE_BUILD) && ctest --output-on-failure -j $(JOBS) -R '^(core_tests|handover_channel_test|werror_choice|include_order)$$'

# Two builds of this tree in two folders give the same package, byte for
# byte: `make package`, and with DEB=1 `make deb` too (without its tests).
check-reproducible:
	@sh scripts/check-reproducible.sh $(if $(DEB),--deb)

# docs/screenshot.png: the program under Xvfb, showing a folder of generated
# pictures. SCALE=2 shows it at twice the size instead (into SCREENSHOT).
SCALE ?= 1
SCREENSHOT ?= docs/screenshot.png
screenshot: screenshot-deps build-program
	scripts/screenshot.sh ./$(BUILD)/vignettory $(SCREENSHOT) $(SCALE)

# The quick start proven on a Debian release, as a new user meets it: a fresh
# minimal root of RELEASE (this system's by default), the committed tree
# copied in, the README's commands run there with no display, and a summary
# of what they installed, how long they took and how the suites went.
# STEPS picks some of run, test, package, deb and reproducible. Needs root
# and debootstrap.
RELEASE ?= $(shell . /etc/os-release && echo $$VERSION_CODENAME)
STEPS ?=
check-release:
	@sh scripts/check-release.sh $(RELEASE) $(STEPS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(DEB_BUILD) $(RELEASE_TYPE_BUILD) \
	  $(FUZZ_WORK) *.configure.log $(DEB_BUILD).deps.log
