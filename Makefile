# The two commands of the README, and the few the developers use beside them.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build test test-main test-asan format format-check run bench clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The whole suite: the format check, every test of the normal build, then
# the protocol and service tests again under AddressSanitizer.
test: format-check test-main test-asan

test-main: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZEL_ASAN=ON \
	  -DZEL_BUILD_GUI=OFF -DZEL_BUILD_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 600 \
	  -L 'protocol|service'

# The C++ sources as .clang-format says; format rewrites them in place.
SOURCES = git ls-files -z -- '*.cpp' '*.h'

format-check: deps
	@$(SOURCES) | xargs -0 clang-format --dry-run --Werror
	@echo "format-check: every source is formatted"

format: deps
	@$(SOURCES) | xargs -0 clang-format -i

run: build
	@bash scripts/run.sh $(BUILD)

bench: build
	@bash scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
