// What the certified cycles (scalar, vector, and any other lane width) share
// around their own arithmetic: the network's shape, the test of whether a
// cycle may be certified at all, the start every cycle makes, the sigmoid,
// the error and the update certified in double, the gradient factors and
// their bounds, and the power-of-two test of the forward sums.
// An ordinary unit, compiled for the base instruction set; plain functions
// and plain arrays, so that a cycle of any lane width reads the same.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/network_state.h"

namespace kerno {

// What a certified cycle could not certify, for tests and the benchmark; the
// training loop passes none.
struct fallback_tally {
    long sigmoids = 0;        // activations taken by the exact sigmoid
    long net_input_steps = 0; // single terms of a net input, redone
    long gradient_steps = 0;  // single terms of a gradient sum, redone
    long error_steps = 0;     // single terms of the error sum, redone
    long update_steps = 0;    // weight changes and moves, redone
    long engine_cycles = 0;   // whole cycles left to the engine (non-finite values, huge sums)
};

} // namespace kerno

namespace kerno::certified {

// Each layer as its first node and its number of nodes; examples 1..examples.
struct shape {
    int first_input, inputs, first_hidden, hidden, first_output, outputs, examples;
};

shape current_shape();

// Whether a certified cycle may run at all: every layer and example present,
// finite patterns and weights, and net inputs whose partial sums stay below
// 2^125 (each is at most the number of lower nodes times the largest |w a|,
// with activations at most 1, or at most the largest pattern). Taken from
// the weights as they stand before each cycle, so it holds for any learning
// rate and momentum: whatever the last update made of the weights is seen
// here first.
bool cycle_in_range(const shape &s);

// What a certified cycle does in its own arithmetic, for a shape that
// cycle_in_range admits: the activations h and o of every example, and the
// gradient sums (indexed like w) into `sums`.
struct cycle_kernels {
    void (*forward)(const shape &s, fallback_tally &tally);
    void (*gradients)(const shape &s, fallback_tally &tally);
    const float (*sums)[node_slots];
};

// A whole certified cycle, the same sequence for every lane width: counts
// into `tally` (or nowhere when it is null); the engine's whole cycle where
// the network may not be certified (counted as one left to the engine);
// else the forward pass, the error of the activations before the update,
// then, where the gradient factors admit it, the gradient sums and the
// update, else the engine's update. Returns the cycle's error.
float run_cycle(fallback_tally *tally, const cycle_kernels &kernels);

// The certified sigmoid of one net input (scalar_certificate.h:
// sigmoid_certified), or the engine's where refused.
float sigmoid(float net_input, fallback_tally &tally);

// The summed squared error of the activations, each step certified in double
// (scalar_certificate.h: error_step_refused), a refused one the engine's.
float certified_error(const shape &s, fallback_tally &tally);

// Each weight's change from its gradient sum (sums, indexed like w) and its
// previous change, then the weight moved by it, both certified in double
// (scalar_certificate.h: update_step_refused), a refused one the engine's;
// the change is kept as the next momentum term.
void certified_update(const shape &s, const float (*sums)[node_slots], fallback_tally &tally);

// Whether a float is +-0 or a power of two (normal or subnormal): then a
// product a w with a float w has at most 24 bits, and a net-input step needs
// no midpoint test (scalar_certificate.h, vector_certificate.h). Inline: the
// forward sums ask it of every activation.
inline bool power_of_two_or_zero(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7FFFFFFFu) == 0 || ((bits & 0x007FFFFFu) == 0 && (bits & 0x7F800000u) != 0);
}

// ======================================================== gradient factors
//
// Per example, in double: the factors every gradient term shares, each a
// product or difference of floats. The prefix p = ((t - o) o (1 - o) w)
// (h (1 - h)) of an input-to-hidden term takes eight roundings, the term p x
// a ninth; the factor o (1 - o) (t - o) of a hidden-to-output term takes
// four, the term c h a fifth. The engine's term T takes at most nine
// extended roundings. No underflow: every nonzero factor is at least 2^-149
// (1 - o and 1 - h at least 2^-24), so a term is at least 2^-793; and a zero
// term is zero in both, with the same sign.

// A row holds a layer's nodes from index 0, then zeros to the end of its
// last vector of four lanes (a layer has at most 28 nodes: seven vectors);
// the rows are aligned for loads of four doubles.
inline constexpr int row_lanes = 28;

// A certified step asks |term| <= 2^10 |sum|; the lane cycles keep |x| times
// this to test it with one fused step.
inline constexpr double cancellation_scale = 0x1p-10;

// Where every nonzero term of an example is at least this, a lane cycle may
// round its sums on the bits without a range test (vector_certificate.h:
// certified_step_on_bits; pair_certificate.h: step_on_bits).
inline constexpr double smallest_term_on_bits = 0x1p-116;

struct alignas(32) gradient_factors {
    double hidden[example_rows][row_lanes];        // h, [example][hidden node]
    double hidden_scaled[example_rows][row_lanes]; // |h| 2^-10
    double hidden_slope[example_rows][row_lanes];  // h (1 - h)
    double error_term[example_rows][row_lanes];    // (t - o) o (1 - o), [example][output node]
    double output_factor[example_rows][row_lanes]; // o (1 - o) (t - o)
    double to_output[row_lanes][row_lanes];        // w, [output node][hidden node]
    double inputs[example_rows][row_lanes];        // i, [example][input node]
    double inputs_scaled[example_rows][row_lanes]; // |i| 2^-10
    bool terms_on_bits[example_rows];              // every nonzero term at least 2^-116
};
extern gradient_factors factors;

// Fills `factors` for the activations of the forward pass just made; returns
// false when some partial sum of a gradient could reach 2^120 (then float(y)
// might overflow where y does not), leaving the update to the engine.
bool fill_gradient_factors(const shape &s);

} // namespace kerno::certified
