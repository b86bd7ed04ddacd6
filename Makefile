# The two commands a person needs: `make demo` runs the client's main job, `make test` builds
# and runs every test. Both install missing Debian packages first.
PRESET ?= default
BUILD_DIR := build/$(PRESET)
# Extra cache settings for the configure step, e.g. CMAKE_ARGS=-DTUKA_WERROR=ON (as CI builds).
CMAKE_ARGS ?=

.PHONY: all deps configure build test asan check-standalone fuzz demo run clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# Compiles every source on its own (no unity batches) into build/standalone: proves each file
# includes what it uses. Not run in CI (it takes about three times as long).
check-standalone: deps
	@cmake -S . -B build/standalone -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUKA_UNITY=OFF \
	  $(CMAKE_ARGS) >/dev/null
	@cmake --build build/standalone

# Runs each fuzzer (replies, property lists, archives, conditions) for FUZZ_SECONDS
# (clang with libFuzzer), starting from the seeds in fuzz/seeds/<fuzzer> where there are some.
# Inputs may grow to FUZZ_MAX_LEN bytes: enough to nest past the readers' depth bounds.
FUZZ_SECONDS ?= 60
FUZZ_MAX_LEN ?= 65536
FUZZERS := model_fuzzer plist_fuzzer archive_fuzzer condition_fuzzer web_page_fuzzer web_charset_fuzzer
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DTUKA_SANITIZE=ON -DTUKA_FUZZ=ON -DTUKA_BENCH=OFF >/dev/null
	@cmake --build build/fuzz --target $(FUZZERS)
	@for f in $(FUZZERS); do \
	  mkdir -p build/fuzz/corpus-$$f && \
	  seeds=$$(test -d fuzz/seeds/$$f && echo fuzz/seeds/$$f); \
	  build/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) -max_len=$(FUZZ_MAX_LEN) build/fuzz/corpus-$$f $$seeds || exit 1; \
	done

# Builds only what the demo runs (the demo program with the client and the dev server inside,
# and the artwork), then orders a taxi in the client; ARGS="--window" plays it in the window.
demo: configure
	@cmake --build --preset $(PRESET) --target tuka_demo
	@bash scripts/demo $(BUILD_DIR) $(ARGS)

# Opens the client in its window against a dev server on 127.0.0.1 (or the server TUKA_API_BASE
# names); without a display it writes its first screens into <build>/screens instead;
# ARGS="--screens DIR" writes them into DIR.
run: build
	@bash scripts/run $(BUILD_DIR) $(ARGS)

clean:
	rm -rf build
