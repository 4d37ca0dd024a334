// Back-propagation: the summed gradient of each weight and one batch update of
// both weight blocks with momentum.
#pragma once

#include "engine/network_state.h"

namespace kerno {

// alterweight: one learning step over both weight blocks. Each weight moves by
// minus (gradient * learn_rate + previous change * momentum); every change is
// computed from the weights and stored activations as they stand, before any
// weight moves. The gradient of w[m][n] is that of half the summed squared
// error, summed over all examples (and, for an input-to-hidden weight, over
// the output nodes), from the stored h and o.
void alterweight();
// The update alone, from the running sums of every gradient of both blocks
// (before their negation), indexed like w: every change is formed from its
// gradient and the previous change, then every weight moves by its change
// (rounding_steps.h).
void update_weights(const float (*sums)[node_slots]);

} // namespace kerno
