// Back-propagation: the summed gradient of each weight and one batch update of
// both weight blocks with momentum.
#pragma once

namespace kerno {

// grad1: the hidden-to-output gradient. Gradient of half the summed squared
// error with respect to w[m][n], hidden node m to output node n, summed over
// all examples, from the stored h and o.
float grad1(int m, int n);
// grad2: the input-to-hidden gradient, with respect to w[m][n], input node m
// to hidden node n, summed over all examples and output nodes.
float grad2(int m, int n);
// alterweight: one learning step over both weight blocks. Each weight moves by
// minus (gradient * learn_rate + previous change * momentum); every change is
// computed from the weights and stored activations as they stand, before any
// weight moves. alterweight sums the gradients itself, term for term as grad1
// and grad2 do; those two give one weight's gradient alone.
void alterweight();

} // namespace kerno
