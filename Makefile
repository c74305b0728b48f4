# Quick start on Debian: `make run` or `make test`. Both install what is
# missing (as root), configure and build in build/.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_WORK  ?= fuzz-corpus-work
FUZZ_TARGETS = bmp_reader thumbnail_routine

# Build and test dependencies, all Debian packages.
PACKAGES = cmake make g++ pkg-config ninja-build \
           qt6-base-dev libjpeg62-turbo-dev libmount-dev libzstd-dev libgtest-dev \
           libjpeg-turbo-progs locales-all \
           librsvg2-bin desktop-file-utils appstream
FUZZ_PACKAGES = clang libclang-rt-14-dev
# What `make screenshot` runs the program under and draws its pictures with.
SCREENSHOT_PACKAGES = xvfb xdotool imagemagick

CMAKE_FLAGS = -G Ninja

.PHONY: all run test check-sanitize fuzz fuzz-build deps fuzz-deps screenshot-deps build package screenshot clean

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

fuzz-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(FUZZ_PACKAGES)"

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/vignettory

test: build check-sanitize
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The Qt-free core's tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer.
check-sanitize: deps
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
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(FUZZ_WORK)
