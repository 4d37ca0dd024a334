// The learning cycle in plain double, identical to the bit with the engine's:
// every stored float is certified from an error bound or taken by the
// engine's own arithmetic (exact_steps). Portable C++ with no fused
// multiply-add, for machines with neither the x87 format nor the vector cycle.
#pragma once

#include "exact/certified_setup.h" // fallback_tally

namespace kerno {

// Forward pass, update and error of one cycle, as learning_cycle.
float scalar_learning_cycle(fallback_tally *tally = nullptr);

// The certified sigmoid of `count` net inputs with its exact fallback;
// returns the number of activations that the certificate left to the exact
// sigmoid.
long scalar_sigmoids(const float *net_inputs, float *activations, long count);

} // namespace kerno
