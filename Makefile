# Quick start on Debian: `make run` or `make test`. Both install what is
# missing (as root), configure and build in build/.

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_WORK  ?= fuzz-corpus-work
FUZZ_TARGETS = bmp_reader thumbnail_routine

# Build and test dependencies, all Debian packages. strace shows a test which
# files the thumbnail routine opens.
PACKAGES = cmake make g++ pkg-config ninja-build \
           qt6-base-dev libjpeg62-turbo-dev libmount-dev libgtest-dev \
           libjpeg-turbo-progs locales-all strace \
           librsvg2-bin desktop-file-utils appstream
FUZZ_PACKAGES = clang libclang-rt-14-dev
# What the session checks of `make test` run the program under: a headless
# Wayland compositor with Qt's Wayland plugin, Xvfb with xdotool, and the
# accessibility bus with its Python client; a scratch drive of pictures is
# made with e2fsprogs and mounted in a namespace of util-linux's unshare.
SESSION_TEST_PACKAGES = weston qt6-wayland xvfb xdotool at-spi2-core python3-pyatspi \
                        dbus-daemon e2fsprogs util-linux
# What `make screenshot` runs the program under and draws its pictures with.
SCREENSHOT_PACKAGES = xvfb xdotool imagemagick

# `make test` builds with warnings as errors; `make run` does not, so that a
# newer compiler's new warning never stops someone from running the program.
WERROR ?= OFF
CMAKE_FLAGS = -G Ninja -DVIGNETTORY_WERROR=$(WERROR)

.PHONY: all run test test-deps check-sanitize check-asan check-tsan fuzz fuzz-build deps fuzz-deps screenshot-deps build package screenshot clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" != 0 ]; then \
	    echo "Missing packages:$$(echo $$missing)"; \
	    echo "Install them first:  sudo apt-get install $$(echo $$missing)"; exit 1; \
	  fi; \
	  echo "Installing:$$(echo $$missing)"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

test-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(SESSION_TEST_PACKAGES)"

fuzz-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(FUZZ_PACKAGES)"

# Configured every time, so that the warning setting follows the target.
build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/vignettory

# Tests that need a tool which `deps` installs fail, rather than skip, without it.
test: WERROR = ON
test: test-deps build check-sanitize
	cd $(BUILD) && VIGNETTORY_REQUIRE_TEST_TOOLS=1 ctest --output-on-failure -j $(JOBS)

# The suite once more under the sanitizers: all of it, window tests included,
# under AddressSanitizer and UndefinedBehaviorSanitizer with leak checking;
# the thread layer and the tests that run a worker under ThreadSanitizer.
# Any report fails the test that caused it. Qt's own leaks and races that
# only look like ones to a sanitizer are listed, each with its reason, in
# tests/sanitizers/.
check-sanitize: check-asan check-tsan

SANITIZER_CONFIG = $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug
SUPPRESSIONS = $(CURDIR)/tests/sanitizers
ASAN_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
TSAN_FLAGS = -fsanitize=thread -fno-omit-frame-pointer
TSAN_TESTS = thread_test thumbnail_worker_test thumbnail_view_test

check-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(SANITIZER_CONFIG) \
	  -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(ASAN_FLAGS)"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  LSAN_OPTIONS=suppressions=$(SUPPRESSIONS)/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 VIGNETTORY_REQUIRE_TEST_TOOLS=1 ctest --output-on-failure -j $(JOBS)

check-tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(SANITIZER_CONFIG) \
	  -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)"
	cmake --build $(TSAN_BUILD) -j $(JOBS) $(addprefix --target ,$(TSAN_TESTS))
	cd $(TSAN_BUILD) && VIGNETTORY_REQUIRE_TEST_TOOLS=1 TSAN_OPTIONS=suppressions=$(SUPPRESSIONS)/tsan.supp:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS) \
	  -R '^($(subst $(eval) ,|,$(TSAN_TESTS)))$$'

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

screenshot-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(SCREENSHOT_PACKAGES)"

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
screenshot: screenshot-deps build
	scripts/screenshot.sh ./$(BUILD)/vignettory $(SCREENSHOT) $(SCALE)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(FUZZ_WORK)
