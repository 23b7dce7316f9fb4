# Front door of the build. `make demo` decodes the built-in simulated signal,
# `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build demo test bench sanitize fuzz install clean

all: build

setup:
	@bash scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

demo: build
	@$(BUILD)/bin/railsnoop decode

# ctest names the skipped tests; scripts/skipped-tests says why each was.
test: build
	@status=0; ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS) || status=$$?; \
	bash scripts/skipped-tests $(BUILD); exit $$status

bench: build
	@bash bench/run $(BUILD)

# The whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, then the
# threading tests under ThreadSanitizer.
sanitize:
	@bash scripts/sanitize

# Every fuzz target for FUZZ_SECONDS each (default 60).
FUZZ_SECONDS ?= 60
fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz

# The program and its plug-in under PREFIX (bin/railsnoop, lib/railsnoop/);
# DESTDIR=/some/root stages the files there instead.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
