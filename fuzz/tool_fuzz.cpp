// libFuzzer entry point for the companion tool (see tool_harness.h).
#include "tool_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    kerno::fuzz::tool(data, size);
    return 0;
}
