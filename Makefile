# The two commands a person needs: `make demo` runs the client's main job, `make test` builds
# and runs every test. Both install missing Debian packages first; `make run` opens the client.
PRESET ?= default
BUILD_DIR := build/$(PRESET)
# Extra cache settings for the configure step, e.g. CMAKE_ARGS=-DTUKA_WERROR=ON (as CI builds).
CMAKE_ARGS ?=

.PHONY: all help options deps configure build test asan check-standalone fuzz demo run docs clean

# Keeps a build that has nothing to do silent: ninja's glob re-check and "no work" lines go.
QUIET_BUILD = { grep --line-buffered -v -e "Re-checking globbed directories" -e "^ninja: no work to do" || true; }
# A build folder's first configure and build say what they start on (both take a while, and
# the configure step's own output is kept off the terminal); later runs stay quiet.
FIRST_RUN = $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,1)
# $(call SAY_FIRST_BUILD,targets): the count of steps before a folder's first build.
SAY_FIRST_BUILD = [ -f $(BUILD_DIR)/.ninja_log ] || \
  echo "make: building $(or $(1),everything) in $(BUILD_DIR): $$(ninja -C $(BUILD_DIR) -t commands $(1) | wc -l) steps"

all: build

# What each target does, in a line (the comments above each target say more).
help:
	@echo "usage: make [target] [PRESET=default|asan] [ARGS=...]   (no target: make build)"
	@echo "  make demo              builds what the demo runs and orders a taxi in the client (ARGS=\"--window\": in its window)"
	@echo "  make run               builds the client and opens it against a dev server (no display: writes its first screens)"
	@echo "  make test              builds everything and runs every test (CTEST_PARALLEL_LEVEL=N: N at a time)"
	@echo "  make asan              make test with the address and undefined-behaviour sanitizers, in build/asan"
	@echo "  make build             builds everything in build/\$$PRESET (installs missing packages first)"
	@echo "  make all               the same as make build"
	@echo "  make configure         configures build/\$$PRESET (cmake --preset)"
	@echo "  make deps              installs the Debian packages the build needs that are missing"
	@echo "  make options           reads the ARGS of make demo and make run (every target does so first)"
	@echo "  make check-standalone  compiles every source on its own in build/standalone"
	@echo "  make fuzz              runs each fuzz target with libFuzzer for FUZZ_SECONDS (60), in build/fuzz"
	@echo "  make docs              redraws the pictures under docs/ that changed"
	@echo "  make clean             removes build/, every preset's folder"
	@echo "  make help              this list"

# ARGS of `make demo` and `make run` are read before anything is installed, configured or built:
# a wrong one ends the make at once, named by the script that takes it.
options:
	@$(if $(filter demo,$(MAKECMDGOALS)),OPTIONS_ONLY=1 bash scripts/demo $(BUILD_DIR) $(ARGS))
	@$(if $(filter run,$(MAKECMDGOALS)),OPTIONS_ONLY=1 bash scripts/run $(BUILD_DIR) $(ARGS))

deps: options
	@bash scripts/install-deps $(if $(FIRST_RUN),,--quiet)

configure: deps
	@$(if $(FIRST_RUN),echo "make: configuring $(BUILD_DIR) (cmake --preset $(PRESET))")
	@cmake --preset $(PRESET) $(CMAKE_ARGS) >/dev/null

build: configure
	@$(call SAY_FIRST_BUILD)
	@bash -o pipefail -c 'cmake --build --preset $(PRESET) | $(QUIET_BUILD)'

# The preset runs 8 tests at a time; CTEST_PARALLEL_LEVEL (from the environment or the command
# line, `make test CTEST_PARALLEL_LEVEL=2`) chooses another number on a small or shared machine.
test: build
	@ctest --preset $(PRESET) $(if $(CTEST_PARALLEL_LEVEL),-j $(CTEST_PARALLEL_LEVEL))

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# Compiles every source on its own (no unity batches) into build/standalone: proves each file
# includes what it uses. Not run in CI (it takes about twice as long: 1.9x measured); `make test` runs
# the cheaper half of it, every header compiled alone (the test headers_stand_alone).
check-standalone: deps
	@echo "make: compiling every source on its own in build/standalone$(if $(wildcard build/standalone/CMakeCache.txt),, (configuring it first))"
	@cmake -S . -B build/standalone -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUKA_UNITY=OFF \
	  $(CMAKE_ARGS) >/dev/null
	@cmake --build build/standalone

# Runs each fuzz target (every fuzz/<name>_fuzzer.cpp) for FUZZ_SECONDS with libFuzzer (clang;
# the libraries carry coverage counters too), starting from the seeds in fuzz/seeds/<name>,
# and prints one line per target: runs, coverage, corpus, and the functions covered in the code
# the target feeds (scripts/fuzz-run; libFuzzer's output in build/fuzz/<name>.log).
# Inputs may grow to FUZZ_MAX_LEN bytes: enough to nest past the readers' depth bounds.
# FUZZERS="a_fuzzer b_fuzzer" runs only those. `make test` runs every target briefly on its
# seeds without libFuzzer (the tests fuzz_<name>; a failure writes the input that failed into
# test-output/fuzz_<name>/ of the build folder and names it, and that file alone repeats it).
FUZZ_SECONDS ?= 60
FUZZ_MAX_LEN ?= 65536
# FUZZ_COVERAGE=0 leaves out the count of functions covered in the code each target feeds.
FUZZ_COVERAGE ?= 1
# FUZZ_LIBRARIES=0 leaves out the count of functions entered in the libraries a target feeds
# (its "// Reaches-library:" line): those targets' plain runners are built in build/default and
# replayed over the seeds and the grown corpus under valgrind's callgrind.
FUZZ_LIBRARIES ?= 1
FUZZERS ?= $(sort $(basename $(notdir $(wildcard fuzz/*_fuzzer.cpp))))
FUZZ_REPLAYED = $(if $(filter 0,$(FUZZ_LIBRARIES)),,$(basename $(notdir $(shell grep -l '^// Reaches-library:' \
  $(FUZZERS:%=fuzz/%.cpp) 2>/dev/null))))
fuzz: deps
	@echo "make: building the fuzz targets with clang and libFuzzer in build/fuzz$(if $(wildcard build/fuzz/CMakeCache.txt),, (configuring it first)), then running each for $(FUZZ_SECONDS) s"
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DTUKA_SANITIZE=ON -DTUKA_FUZZ=ON -DTUKA_BENCH=OFF >/dev/null
	@cmake --build build/fuzz --target $(FUZZERS)
	@replay=; if [ -n "$(FUZZ_REPLAYED)" ]; then \
	  if ! command -v valgrind >/dev/null; then \
	    echo "fuzz: valgrind is missing, so the library functions the targets enter are not counted"; \
	  else \
	    [ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null || exit 1; \
	    bash -o pipefail -c 'cmake --build build/default --target $(FUZZ_REPLAYED) | $(QUIET_BUILD)' || exit 1; \
	    replay=build/default; \
	  fi; \
	fi; \
	for f in $(FUZZERS); do bash scripts/fuzz-run $$f $(FUZZ_SECONDS) $(FUZZ_MAX_LEN) $(FUZZ_COVERAGE) \
	  $$replay || exit 1; done

# Builds only what the demo runs (the demo program with the client and the dev server inside,
# the artwork and the page program), then orders a taxi in the client; ARGS="--window" plays it in the window.
# The build says something only when it builds something. The contact sheet goes into the
# build folder; UPDATE_DOCS=1 also refreshes the committed docs/order-flow.png.
UPDATE_DOCS ?=
demo: configure
	@$(call SAY_FIRST_BUILD,tuka_demo)
	@bash -o pipefail -c 'cmake --build --preset $(PRESET) --target tuka_demo | $(QUIET_BUILD)'
	@bash scripts/demo $(BUILD_DIR) $(if $(filter 1,$(UPDATE_DOCS)),--sheet docs/order-flow.png) $(ARGS)

# Opens the client in its window against a dev server on 127.0.0.1 (or the server TUKA_API_BASE
# names); without a display it writes its first screens into <build>/screens instead;
# ARGS="--screens DIR" writes them into DIR. Builds only what it runs: the client with its page
# program, the dev server and the artwork.
run: configure
	@$(call SAY_FIRST_BUILD,tuka devserver artwork)
	@bash -o pipefail -c 'cmake --build --preset $(PRESET) --target tuka devserver artwork | $(QUIET_BUILD)'
	@bash scripts/run $(BUILD_DIR) $(ARGS)

# Redraws the pictures under docs/ that changed (the tests that write one, with TUKA_DOCS_DIR,
# and the order demo's contact sheet); builds only what draws them. The test docs_pictures fails
# while a committed picture no longer matches what the code draws.
docs: configure
	@bash scripts/update-docs $(BUILD_DIR)

clean:
	rm -rf build
