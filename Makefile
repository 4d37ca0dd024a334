# Convenience front end to CMake.
#   make           build build/kerno
#   make test      build and run every test through CTest
#   make demo      build and start the demonstration in examples/
BUILD ?= build
JOBS ?= 2

.PHONY: all kerno test demo clean

all: kerno

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

kerno: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kerno

test: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: kerno
	cd examples && ../$(BUILD)/kerno beginner

clean:
	rm -rf $(BUILD)
