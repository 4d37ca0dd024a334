// libFuzzer entry point for the engine against the literal reference (see harness.h).
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    kerno::fuzz::engine_vs_reference(data, size);
    return 0;
}
