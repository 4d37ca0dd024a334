// The learning cycle in double vector lanes, identical to the bit with the
// engine's: every stored float is either certified equal to the engine's or
// taken by the engine's own arithmetic. Needs a CPU with AVX2 and FMA; the
// caller checks (learning_cycle in training_loop.cpp).
#pragma once

namespace kerno {

// What a certified cycle (vector or scalar) could not certify, for tests and
// the benchmark; the training loop passes none.
struct fallback_tally {
    long sigmoids = 0;        // activations taken by the exact sigmoid
    long net_input_steps = 0; // single terms of a net input, redone
    long gradient_steps = 0;  // single terms of a gradient sum, redone
    long error_steps = 0;     // single terms of the error sum, redone (scalar cycle only)
    long update_steps = 0;    // weight changes and moves, redone (scalar cycle only)
    long engine_cycles = 0;   // whole cycles left to the engine (non-finite values, huge sums)
};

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
