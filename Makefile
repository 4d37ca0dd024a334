# Convenience front end to CMake.
#   make           build build/kerno and build/kernotool
#   make test      build and run every test through CTest
#   make demo      build and start the demonstration in examples/
#   make sanitize  build with AddressSanitizer and UBSan and run every test
#   make fuzz      build the fuzz targets with clang and run each for FUZZ_SECONDS
#   make bench     build and run the learning-cycle benchmark
#   make lint      clang-tidy (naming and bug-prone patterns) on the sources
#   make install   install the programs, man pages, manual and examples under
#                  PREFIX (/usr/local by default); DESTDIR is honoured
#   make package   the Debian package in build/, and the Windows zip in
#                  build-windows/ when the MinGW-w64 compiler is there
#   make windows   cross-compile build-windows/kerno.exe and kernotool.exe
#   make test-windows  run the transcript and package tests of it under wine
#   make docs      draw the manual's pictures again with kernotool (docs/pictures/)
BUILD ?= build
JOBS ?= 2
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = definition_reader weights_reader whole_run tool vector_cycle
PREFIX ?= /usr/local
WINDOWS_BUILD ?= build-windows
MINGW_CXX = x86_64-w64-mingw32-g++

.PHONY: all kerno test demo install package windows test-windows sanitize fuzz bench lint docs clean

all: kerno

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

kerno: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kerno kernotool

test: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

docs: kerno
	docs/pictures/make_pictures.sh $(BUILD)/kernotool docs/pictures

demo: kerno
	cd examples && "$(abspath $(BUILD))/kerno" beginner

install: kerno
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: kerno
	cd $(BUILD) && cpack
	@if command -v $(MINGW_CXX) > /dev/null; then \
	  $(MAKE) windows && cd $(WINDOWS_BUILD) && cpack; \
	else \
	  echo "No Windows zip: $(MINGW_CXX) is missing (Debian: g++-mingw-w64-x86-64)"; \
	fi

$(WINDOWS_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

windows: $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows: windows
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)

# A Release build of its own, so that the main build's cache stays as it is.
bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKERNO_BENCH=ON -DKERNO_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target kerno_bench
	build-bench/bench/kerno_bench --benchmark_min_time=2 --benchmark_repetitions=3 \
	  --benchmark_report_aggregates_only=true

# The Windows layer needs the Windows headers: its own build checks it (-Werror).
lint: $(BUILD)/CMakeCache.txt
	clang-tidy -p $(BUILD) --quiet -header-filter='(src|tools)/.*' --warnings-as-errors='*' \
	  $(filter-out src/platform_windows.cpp,$(wildcard src/*.cpp)) tools/kernotool/*.cpp

sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKERNO_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# Each target starts from its seed corpus in fuzz/corpus/ and keeps what it
# finds in build-fuzz/corpus/; a crash leaves its input in build-fuzz/ and
# fails the run. Keep such inputs under fuzz/regressions/ once fixed. The two
# readers also start from the files the examples and transcripts hold, read
# where they are (the replay test in tests/unit reads the same folders).
FUZZ_SHARED_SEEDS = examples $(wildcard tests/transcripts/*/files)
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	      -DKERNO_FUZZ=ON -DKERNO_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	for target in $(FUZZ_TARGETS); do \
	  seeds=; [ -d fuzz/corpus/$$target ] && seeds=fuzz/corpus/$$target; \
	  case $$target in definition_reader|weights_reader) seeds="$$seeds $(FUZZ_SHARED_SEEDS)";; esac; \
	  mkdir -p build-fuzz/corpus/$$target && \
	  build-fuzz/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
	    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=build-fuzz/$${target}- \
	    build-fuzz/corpus/$$target $$seeds || exit 1; \
	done

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-bench $(WINDOWS_BUILD)
