// Back-propagation: the summed gradient of each weight and one batch update of
// both weight blocks with momentum.
#pragma once

#include "exact/extended.h"

namespace kerno {

// The steps every gradient and update of the engine is made of, one term or
// one weight at a time (kernotool's trace prints them one by one). Index
// letters: j an example, k an output node, n a hidden node, m the lower node.
//
// The error term of output node k in example j, (t - o) * o * (1 - o), left
// to right in the extended format; never rounded to float.
extended output_error_term(int j, int k);
// Its share at hidden node n: output_error * w[n][k] * h * (1 - h), the first
// six factors of every input-to-hidden term; never rounded to float.
extended hidden_error_term(extended output_error, float weight, float hidden);
// One term of grad2(m, n) added to its running sum (before the negation):
// (t - o) * o * (1 - o) * w[n][k] * h[n] * (1 - h[n]) * i[m], left to right.
float add_input_to_hidden_term(float sum, int j, int k, int n, int m);
// One term of grad1(m, n) added to its running sum (before the negation):
// o * (1 - o) * h[m] * (t - o), left to right, o and t of output node n.
float add_hidden_to_output_term(float sum, int j, int n, int m);
// The change of one weight: gradient * learn_rate + previous change *
// momentum, in the extended format, rounded to float.
float weight_change(float gradient, float previous_change);
// A weight moved by its change: weight - change, rounded to float.
float moved_weight(float weight, float change);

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
