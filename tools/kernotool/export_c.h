// Exporting a trained network as a self-contained C header.
#pragma once

#include <string>

namespace kerno::tool {

// The header for the network in the current state: its weights as constants
// and a function that computes the output activations from an input pattern
// with the program's own forward-pass arithmetic.
std::string export_c_header(const std::string &definition_name);

} // namespace kerno::tool
