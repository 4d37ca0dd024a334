// libFuzzer entry point for the certified cycles against the reference (see harness.h).
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    kerno::fuzz::vector_cycle(data, size);
    return 0;
}
