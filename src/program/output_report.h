// The network output report.
#pragma once

namespace kerno {

// Runs the forward pass with the current weights and prints the output
// activations of every example.
void print_output();

} // namespace kerno
