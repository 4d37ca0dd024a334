# Convenience front end to CMake.
#   make           build build/kerno and build/kernotool
#   make test      build and run every test through CTest
#   make demo      build and start the demonstration in examples/
#   make sanitize  build with AddressSanitizer and UBSan and run every test
#   make fuzz      build the fuzz targets with clang and run each for FUZZ_SECONDS
#   make bench     build and run the learning-cycle benchmark
#   make lint      clang-tidy (naming and bug-prone patterns) on the sources
BUILD ?= build
JOBS ?= 2
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = definition_reader weights_reader whole_run vector_cycle

.PHONY: all kerno test demo sanitize fuzz bench lint clean

all: kerno

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

kerno: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kerno kernotool

test: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: kerno
	cd examples && ../$(BUILD)/kerno beginner

# A Release build of its own, so that the main build's cache stays as it is.
bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKERNO_BENCH=ON -DKERNO_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target kerno_bench
	build-bench/bench/kerno_bench --benchmark_min_time=2 --benchmark_repetitions=3 \
	  --benchmark_report_aggregates_only=true

lint: $(BUILD)/CMakeCache.txt
	clang-tidy -p $(BUILD) --quiet -header-filter='(src|tools)/.*' --warnings-as-errors='*' \
	  src/*.cpp tools/kernotool/*.cpp

sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKERNO_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# Each target starts from its seed corpus in fuzz/corpus/ and keeps what it
# finds in build-fuzz/corpus/; a crash leaves its input in build-fuzz/ and
# fails the run. Keep such inputs under fuzz/regressions/ once fixed.
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	      -DKERNO_FUZZ=ON -DKERNO_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	for target in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$target && \
	  build-fuzz/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
	    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=build-fuzz/$${target}- \
	    build-fuzz/corpus/$$target fuzz/corpus/$$target || exit 1; \
	done

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-bench
