// Back-propagation: the summed gradient of each weight and one batch update of
// both weight blocks with momentum.
#pragma once

namespace kerno {

// Gradient of half the summed squared error with respect to w[m][n], hidden
// node m to output node n, summed over all examples.
float grad1(int m, int n);
// Gradient with respect to w[m][n], input node m to hidden node n, summed over
// all examples and output nodes.
float grad2(int m, int n);
// One learning step: every change is computed from the weights and stored
// activations as they stand, before any weight moves.
void alterweight();

} // namespace kerno
