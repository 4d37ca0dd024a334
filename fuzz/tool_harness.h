// The companion tool's fuzzed entry point, on the scripted platform: shared
// by the libFuzzer target and the test that replays fuzz/regressions/tool.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kerno::fuzz {

// The bytes hold a definition, a weights file and a definition file name,
// separated by NUL bytes. Checks the definition; when kerno would read it,
// exports it as C under that name and draws a short learning curve, and
// asserts what must always hold: every exported weight reads back exactly,
// the header's opening comment cannot end early, and the chart is
// well-formed with only finite coordinates. A broken promise aborts.
void tool(const std::uint8_t *data, std::size_t size);

} // namespace kerno::fuzz
