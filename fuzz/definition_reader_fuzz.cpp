// libFuzzer entry point for the definition reader (see harness.h).
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    kerno::fuzz::definition_reader(data, size);
    return 0;
}
