// Back-propagation: the summed gradient of each weight and one batch update of
// both weight blocks with momentum.
#pragma once

#include "engine/network_state.h"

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
// The update alone, from the running sums of every gradient of both blocks
// (before their negation), indexed like w: every change is formed from its
// gradient and the previous change, then every weight moves by its change
// (rounding_steps.h). The certified cycles hand their certified sums here.
void update_weights(const float (*sums)[node_slots]);

} // namespace kerno
