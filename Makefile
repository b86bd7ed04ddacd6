# The two commands a person needs: `make demo` runs the client's main job, `make test` builds
# and runs every test. Both install missing Debian packages first.
PRESET ?= default
BUILD_DIR := build/$(PRESET)

.PHONY: all deps configure build test asan demo clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

demo: build
	@bash scripts/demo $(BUILD_DIR)

clean:
	rm -rf build
