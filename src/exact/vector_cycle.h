// The learning cycle in double vector lanes, identical to the bit with the
// engine's: every stored float is either certified equal to the engine's or
// taken by the engine's own arithmetic. Needs a CPU with AVX2 and FMA; the
// caller checks (learning_cycle in training_loop.cpp).
#pragma once

#include "exact/certified_setup.h" // fallback_tally

namespace kerno {

// How the input-to-hidden gradient sums are laid out in the lanes. Both give
// the same result; the automatic choice takes hidden nodes when at least one
// input in eight is exactly zero (whose terms are skipped).
enum class gradient_lanes { automatic, inputs, hidden_nodes };

// Forward pass, update and error of one cycle, as learning_cycle.
float vector_learning_cycle(fallback_tally *tally = nullptr,
                            gradient_lanes lanes = gradient_lanes::automatic);

// The vector sigmoid of `count` net inputs with its exact fallback; returns
// the number of activations that the certificate left to the exact sigmoid.
long vector_sigmoids(const float *net_inputs, float *activations, long count);

} // namespace kerno
