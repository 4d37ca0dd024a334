// Exporting a trained network as a self-contained C header.
#pragma once

#include <string>

namespace kerno::tool {

// The header for the network in the current state: its weights as constants
// and a function that computes the output activations from an input pattern
// with the program's own forward-pass arithmetic. Every symbol and macro
// starts with `prefix` ("kerno": kerno_network_outputs, KERNO_INPUTS), a C
// identifier; the opening comment names the definition by a sanitised base
// name only.
std::string export_c_header(const std::string &definition_name,
                            const std::string &prefix = "kerno");

} // namespace kerno::tool
