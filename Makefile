# Quick start on Debian: `make run` or `make test`. Both install what is
# missing (as root), configure and build in build/.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60

# Build and test dependencies, all Debian packages.
PACKAGES = cmake make g++ pkg-config ninja-build \
           qt6-base-dev libjpeg62-turbo-dev libmount-dev libgtest-dev \
           libjpeg-turbo-progs locales-all
FUZZ_PACKAGES = clang libclang-rt-14-dev

CMAKE_FLAGS = -G Ninja

.PHONY: all run test check-sanitize fuzz deps fuzz-deps build clean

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
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -R '^[A-Za-z]'

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
