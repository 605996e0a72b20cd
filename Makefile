# Kelvane setup runtime: the builds and their tests.
#   make        build build/native and build/win32
#   make test   install what is missing, build everything, run every test:
#               both builds, the sanitized build, and each fuzz target 20 s
#   make fuzz   run each fuzz target FUZZ_SECONDS (default 60)
#   make demo   the main job: build a Zorva setup, install and uninstall it
#   make demo-wine   the same with the win32 programs under Wine (build/demo-wine)
#   make bench  the benchmark against tar, pigz and makeself (build/bench/results.md)
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
NATIVE := build/native
WIN32 := build/win32
ASAN := build/asan
FUZZ := build/fuzz

.PHONY: all deps native win32 asan fuzz-build test test-native test-win32 test-asan fuzz demo demo-wine bench clean

all: deps
	@$(MAKE) --no-print-directory native win32

deps:
	@scripts/install-deps

$(NATIVE)/CMakeCache.txt:
	@cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

$(WIN32)/CMakeCache.txt:
	@cmake -S . -B $(WIN32) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake >/dev/null

# The native build's sources and settings with AddressSanitizer and
# UndefinedBehaviorSanitizer.
$(ASAN)/CMakeCache.txt:
	@cmake -C cmake/asan.cmake -S . -B $(ASAN) >/dev/null

# clang with libFuzzer: the fuzz targets and what they need.
$(FUZZ)/CMakeCache.txt:
	@cmake -C cmake/fuzz.cmake -S . -B $(FUZZ) >/dev/null

native: $(NATIVE)/CMakeCache.txt
	@cmake --build $(NATIVE) -j$(JOBS)

win32: $(WIN32)/CMakeCache.txt
	@cmake --build $(WIN32) -j$(JOBS)

asan: $(ASAN)/CMakeCache.txt
	@cmake --build $(ASAN) -j$(JOBS)

fuzz-build: $(FUZZ)/CMakeCache.txt
	@cmake --build $(FUZZ) -j$(JOBS)

test-native: native
	@scripts/run-tests $(NATIVE)

test-win32: win32
	@scripts/run-tests $(WIN32)

test-asan: asan
	@scripts/run-tests $(ASAN)

fuzz: deps
	@$(MAKE) --no-print-directory fuzz-build
	@status=0; \
	KV_FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-tests $(FUZZ) || status=1; \
	scripts/fuzz-summary $(FUZZ) || status=1; \
	exit $$status

test: all
	@$(MAKE) --no-print-directory asan fuzz-build
	@status=0; \
	scripts/run-tests $(NATIVE) || status=1; \
	scripts/run-tests $(WIN32) || status=1; \
	scripts/run-tests $(ASAN) || status=1; \
	KV_FUZZ_SECONDS=20 scripts/run-tests $(FUZZ) || status=1; \
	scripts/fuzz-summary $(FUZZ) || status=1; \
	scripts/test-summary $(NATIVE) $(WIN32) $(ASAN) $(FUZZ) || status=1; \
	exit $$status

demo: all
	@scripts/demo

demo-wine: all
	@scripts/demo wine

# Only the programs the benchmark runs or weighs are built for it.
bench: deps $(NATIVE)/CMakeCache.txt $(WIN32)/CMakeCache.txt
	@cmake --build $(NATIVE) -j$(JOBS) --target kvpack kvbench kvwin stub unkv2
	@cmake --build $(WIN32) -j$(JOBS) --target stub unkv2
	@bench/run-bench

clean:
	rm -rf build
