# Convenience front end to CMake.
#   make           build build/kerno and build/kernotool
#   make test      build and run every test through CTest (the full tier)
#   make test-clang, test-soft, test-arm64
#                  the quick tier built with clang, with the software extended
#                  format forced, and cross-built for ARM64 run under qemu-user
#                  (only the tests the arithmetic decides)
#   TIER=full or TIER=quick chooses the tier of any test target: the quick
#                  tier leaves out the tests labelled "exhaustive" (see
#                  tests/CMakeLists.txt); make test runs the full tier, every
#                  other configuration the quick one
#   make demo      build and start the demonstration in a copy of examples/
#                  (build/demo/), in beginner mode
#   make run       the same without beginner mode (the tutorial's second run)
#   make sanitize  build with clang, optimised with assertions kept, under
#                  AddressSanitizer and UBSan, and run the quick tier; the same
#                  build folder holds the fuzz targets
#   make fuzz      build the fuzz targets (as make sanitize does) and run each
#                  for FUZZ_SECONDS, JOBS of them at a time
#   make bench     build and run the learning-cycle benchmark (every path side by
#                  side, float anchors included), x87 and software format
#   make lint      clang-tidy (naming and bug-prone patterns) on the sources
#   make install   install the programs, man pages, manual and examples under
#                  PREFIX (/usr/local by default); DESTDIR is honoured
#   make package   the Debian package in build/, and the Windows zip in
#                  build-windows/ when the MinGW-w64 compiler is there
#   make windows   cross-compile build-windows/kerno.exe and kernotool.exe
#   make test-windows  run the transcript and package tests of it under wine
#   make docs      draw the manual's pictures again with kernotool (docs/pictures/)
#   make web       build both programs for WebAssembly (run by node) and the
#                  page (build-web/page/index.html) in build-web/
#   make test-web  run the transcript and saving tests of that build under node,
#                  and the page's test in headless Chromium
BUILD ?= build
JOBS ?= 2
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = definition_reader weights_reader whole_run tool vector_cycle engine_vs_reference
PREFIX ?= /usr/local
WINDOWS_BUILD ?= build-windows
MINGW_CXX = x86_64-w64-mingw32-g++
# WERROR=ON turns warnings into errors (CI does); off by default so that a
# newer compiler's new warning cannot break a user's build.
WERROR ?= OFF
CMAKE_FLAGS = -DKERNO_WERROR=$(WERROR)

# The CTest arguments of a tier: $(call ctest_tier,DEFAULT) with DEFAULT the
# target's own tier, which TIER overrides.
TIER ?=
ifneq ($(filter-out full quick,$(TIER)),)
  $(error TIER must be full or quick, not "$(TIER)")
endif
ctest_tier = $(if $(filter quick,$(or $(TIER),$(1))),-LE exhaustive)
CTEST = ctest --output-on-failure -j $(JOBS)

.PHONY: all kerno test test-clang test-soft test-arm64 demo run install package windows test-windows \
        sanitize fuzz bench lint docs clean web test-web

all: kerno

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

kerno: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kerno kernotool

test: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && $(CTEST) $(call ctest_tier,full)

docs: kerno
	docs/pictures/make_pictures.sh $(BUILD)/kernotool docs/pictures

# Each configuration in its own folder: configure, build (every target, or
# those named by the third argument), run the quick tier.
define build_and_test
	cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) $(2)
	cmake --build $(1) -j $(JOBS) $(if $(3),--target $(3))
	cd $(1) && $(CTEST) $(call ctest_tier,quick)
endef

test-clang:
	$(call build_and_test,build-clang,-DCMAKE_CXX_COMPILER=clang++)

test-soft:
	$(call build_and_test,build-soft,-DKERNO_SOFT_EXTENDED=ON -DKERNO_ARITHMETIC_TESTS_ONLY=OFF)

# GoogleTest is built for ARM64 from the sources Debian ships in
# /usr/src/googletest (at -O1, as the test programs: a fifth less CPU time to
# compile than -O3) and installed into the build folder. Only the tests the
# arithmetic decides run there, and only what they run is built (the program
# and the unit tests): the rest is the same code as make test-soft's, under an
# emulator ten times slower.
ARM64_TOOLCHAIN = -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake
test-arm64:
	cmake -S /usr/src/googletest -B build-arm64/googletest -DCMAKE_BUILD_TYPE=Release \
	      -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DBUILD_GMOCK=OFF $(ARM64_TOOLCHAIN) -DCMAKE_INSTALL_PREFIX=$(CURDIR)/build-arm64/googletest-install
	cmake --build build-arm64/googletest -j $(JOBS) --target install
	$(call build_and_test,build-arm64,$(ARM64_TOOLCHAIN) -DKERNO_ARITHMETIC_TESTS_ONLY=ON \
	  -DCMAKE_PREFIX_PATH=$(CURDIR)/build-arm64/googletest-install,kerno kerno_unit_tests)

# The demonstration runs in $(BUILD)/demo/, where the shipped examples are
# copied again before each run, so that what it saves (the tutorial's
# trained.wts) stays out of the source tree. make run starts the program
# there without beginner mode, as the tutorial's second run does. The
# screen starts with the program's own: the build's output goes to
# $(BUILD)/demo-build.log and is shown only when the build fails.
define demo_build
	@if [ ! -f "$(BUILD)/CMakeCache.txt" ]; then \
	  echo "Building $(BUILD)/kerno first (output in $(BUILD)/demo-build.log)"; fi
	@mkdir -p "$(BUILD)"
	@{ [ -f "$(BUILD)/CMakeCache.txt" ] || \
	   cmake -S . -B "$(BUILD)" -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) && \
	   cmake --build "$(BUILD)" -j $(JOBS) --target kerno kernotool demo_folder; } \
	  > "$(BUILD)/demo-build.log" 2>&1 || { cat "$(BUILD)/demo-build.log"; exit 1; }
endef

demo:
	$(demo_build)
	@cd "$(BUILD)/demo" && "$(abspath $(BUILD))/kerno" beginner

run:
	$(demo_build)
	@cd "$(BUILD)/demo" && "$(abspath $(BUILD))/kerno"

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
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) \
	      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

windows: $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows: windows
	cd $(WINDOWS_BUILD) && $(CTEST) $(call ctest_tier,quick)

# WebAssembly with Debian's emscripten, whose own tools find their node
# modules through NODE_PATH. Its library cache comes prebuilt with the package.
WEB_BUILD ?= build-web
WEB_ENV = NODE_PATH=$${NODE_PATH:-/usr/share/nodejs}
$(WEB_BUILD)/CMakeCache.txt:
	$(WEB_ENV) cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) \
	      -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/emscripten-node.cmake

web: $(WEB_BUILD)/CMakeCache.txt
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The browser test needs puppeteer-core and axe-core in web/node_modules (from
# the lock file).
test-web: web
	[ -d web/node_modules/puppeteer-core ] && [ -d web/node_modules/axe-core ] || \
	  (cd web && npm ci --no-audit --no-fund)
	cd $(WEB_BUILD) && $(CTEST) $(call ctest_tier,quick)

# The learning cycle with the x87 format, then with the software format, each
# in a Release build of its own, so that the main build's cache stays as it is.
# BENCH_ROUNDS: the interleaved rounds, each figure their median.
BENCH_ROUNDS ?= 11
BENCH_RUN = bench/kerno_bench $(BENCH_ROUNDS)
bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKERNO_BENCH=ON -DKERNO_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target kerno_bench
	cmake -S . -B build-bench-soft -DCMAKE_BUILD_TYPE=Release -DKERNO_BENCH=ON -DKERNO_TESTS=OFF \
	      -DKERNO_SOFT_EXTENDED=ON
	cmake --build build-bench-soft -j $(JOBS) --target kerno_bench
	build-bench/$(BENCH_RUN)
	build-bench-soft/$(BENCH_RUN)

# The Windows layer needs the Windows headers: its own build checks it (-Werror).
# clang-tidy counts the warnings it suppresses in system headers on every file
# ("N warnings generated.", and once a finding is made "... and 1 error
# generated." with "Error while processing" for every later file, as the count
# runs on): those lines are dropped, every finding is shown with its place, and
# any finding fails the target.
LINT_NOISE = -e '^([0-9]+ warnings? and )?[0-9]+ (warning|error)s? generated\.$$' \
             -e '^Error while processing '
# JOBS files at a time, each file's output kept whole in the log.
LINT_FILES = $(filter-out src/platform/platform_windows.cpp src/platform/platform_browser.cpp,\
               $(wildcard src/*/*.cpp)) $(wildcard tools/kernotool/*.cpp)
lint: $(BUILD)/CMakeCache.txt
	@status=0; printf '%s\n' $(LINT_FILES) | xargs -P $(JOBS) -n 1 sh -c \
	  'out=$$(clang-tidy -p $(BUILD) --quiet -header-filter="(src|tools)/.*" \
	     --warnings-as-errors="*" "$$0" 2>&1); s=$$?; printf "%s\n" "$$out"; exit $$s' \
	  > $(BUILD)/lint.log 2>&1 || status=$$?; \
	grep -v -E $(LINT_NOISE) $(BUILD)/lint.log; \
	if [ $$status -ne 0 ]; then echo "lint: clang-tidy found problems (status $$status)"; exit 1; fi; \
	echo "lint: no findings"

# One clang build for the sanitizers and the fuzz targets: -O1 with line
# tables (what a sanitizer's report needs: a stack of file:line) and
# assertions kept, AddressSanitizer and UBSan, and libFuzzer's coverage
# instrumentation on every object, so that make fuzz after make sanitize only
# links its targets. The tests run under the sanitizers as they do anywhere.
# Against -O2 -g it builds in a sixth less CPU time and tests as fast.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_CONFIG = -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
                  -DCMAKE_CXX_COMPILER=clang++ -DKERNO_FUZZ=ON $(CMAKE_FLAGS)
sanitize:
	cmake -S . -B $(SANITIZE_BUILD) $(SANITIZE_CONFIG)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1 $(CTEST) $(call ctest_tier,quick)

# Each target starts from its seed corpus in fuzz/corpus/ and keeps what it
# finds in build-sanitize/corpus/; a crash leaves its input in build-sanitize/
# and fails the run. Keep such inputs under fuzz/regressions/ once fixed. The
# two readers also start from the files the examples and transcripts hold,
# read where they are (the replay test in tests/unit reads the same folders).
# JOBS targets run at a time, each with its output in
# build-sanitize/fuzz-TARGET.log, shown when it fails (its last lines, the
# final statistics, when it passes).
FUZZ_SHARED_SEEDS = examples $(wildcard tests/transcripts/*/files)
fuzz:
	cmake -S . -B $(SANITIZE_BUILD) $(SANITIZE_CONFIG)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS:%=%_fuzz)
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(JOBS) -n 1 sh -c ' \
	  target=$$0; build=$(SANITIZE_BUILD); log=$$build/fuzz-$$target.log; \
	  seeds=; [ -d fuzz/corpus/$$target ] && seeds=fuzz/corpus/$$target; \
	  case $$target in definition_reader|weights_reader) seeds="$$seeds $(FUZZ_SHARED_SEEDS)";; esac; \
	  mkdir -p $$build/corpus/$$target; \
	  if $$build/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
	       -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=$$build/$$target- \
	       $$build/corpus/$$target $$seeds > $$log 2>&1; then \
	    echo "fuzz: $$target: $$(grep -E "^(Done|stat::number_of_executed_units)" $$log | tr "\n" " ")"; \
	  else cat $$log; echo "fuzz: $$target failed (input in $$build/$$target-*)"; exit 1; fi'

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz build-bench build-bench-soft build-clang build-soft \
	       build-arm64 build-lint build-no-gtest $(WINDOWS_BUILD) \
	       $(WEB_BUILD)
