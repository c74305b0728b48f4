# Quick start on Debian: `make run` or `make test`. Both install what is
# missing (as root), configure and build in build/. On a system without
# `make`, `sh quickstart.sh run` and `sh quickstart.sh test` do the same.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_WORK  ?= fuzz-corpus-work
FUZZ_TARGETS = bmp_reader thumbnail_routine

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
	librsvg2-bin
# Running it with no display: a virtual X display, a keyboard to walk the
# tree, and pictures to show and capture.
HEADLESS_PACKAGES = \
	xvfb \
	xdotool \
	imagemagick
# The test suite, on top of the build set:
TEST_PACKAGES = \
	libgtest-dev \
	libjpeg-turbo-progs \
	locales-all \
	desktop-file-utils \
	appstream \
	xvfb
FUZZ_PACKAGES = \
	clang \
	libclang-rt-14-dev
# What `make screenshot` runs the program under and draws its pictures with.
SCREENSHOT_PACKAGES = $(HEADLESS_PACKAGES)

CMAKE_FLAGS = -G Ninja
INSTALL_PACKAGES = sh scripts/install-packages.sh

.PHONY: all run test check-sanitize fuzz fuzz-build deps test-deps fuzz-deps screenshot-deps \
	build build-program configure-program configure-tests package screenshot clean

all: build

deps:
	@$(INSTALL_PACKAGES) "the build" $(BUILD_PACKAGES)

test-deps: deps
	@$(INSTALL_PACKAGES) "the tests" $(TEST_PACKAGES)

fuzz-deps: test-deps
	@$(INSTALL_PACKAGES) "fuzzing" $(FUZZ_PACKAGES)

screenshot-deps: deps
	@$(INSTALL_PACKAGES) "a run without a display" $(SCREENSHOT_PACKAGES)

# The same build tree either way: the run configures it without the tests,
# which need packages the program does not; the test run switches them on.
# cmake's report of what it found goes to DIR.configure.log, shown only when
# configuring fails: a lookup of an optional library that comes out empty
# reads like an error where nothing is wrong.
configure = @echo "Configuring in $(1)/"; \
	cmake -S . -B $(1) $(CMAKE_FLAGS) $(2) > $(1).configure.log 2>&1 || { cat $(1).configure.log; exit 1; }

configure-program: deps
	$(call configure,$(BUILD),-DVIGNETTORY_TESTS=OFF)

configure-tests: test-deps
	$(call configure,$(BUILD),-DVIGNETTORY_TESTS=ON)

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

test: build check-sanitize
	@echo "Running the tests"
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The Qt-free core's tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer.
check-sanitize: test-deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DVIGNETTORY_GUI=OFF -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target core_tests
	cd $(ASAN_BUILD) && ctest --output-on-failure -R core_tests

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

# The Debian package, in $(BUILD)/: the program, its desktop entry, icons and
# metainfo under /usr.
package: build
	cd $(BUILD) && cpack -G DEB
	@dpkg-deb --info $(BUILD)/vignettory_*.deb
	@dpkg-deb --contents $(BUILD)/vignettory_*.deb

# docs/screenshot.png: the program under Xvfb, showing a folder of generated
# pictures. SCALE=2 shows it at twice the size instead (into SCREENSHOT).
SCALE ?= 1
SCREENSHOT ?= docs/screenshot.png
screenshot: screenshot-deps build-program
	scripts/screenshot.sh ./$(BUILD)/vignettory $(SCREENSHOT) $(SCALE)

clean:
	rm -rf $(BUILD) $(BUILD).configure.log $(ASAN_BUILD) $(FUZZ_BUILD) $(FUZZ_WORK)
