// libFuzzer entry point for the whole run (see harness.h).
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    kerno::fuzz::whole_run(data, size);
    return 0;
}
