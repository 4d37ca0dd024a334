// libFuzzer entry point for the weights reader (see harness.h).
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    kerno::fuzz::weights_reader(data, size);
    return 0;
}
