// The rounding steps of the learning rule, each written once: the engine's
// loops are made of them, and the certified cycles take a step they cannot
// certify by calling the same function (through exact_steps where the step
// needs the network state). Every factor is widened from float and combined
// left to right in the extended format; a running sum is rounded to float
// after every term; a value kept (an activation, a change, a weight) is
// rounded by round_to_float, its NaN made the one quiet NaN.
// Plain inline functions for the base instruction set: a caller compiled for
// another target inlines them into its own code, and no copy of them is
// compiled for that target.
#pragma once

#include <cmath>

#include "engine/network_state.h"

namespace kerno::steps {

inline extended wide(float value) {
    return static_cast<extended>(value);
}

// ---- the forward pass ----

// One term of a net input added to its running sum: weight * activation.
inline float add_net_input_term(float sum, float weight, float activation) {
    return round_running_sum(wide(weight) * wide(activation) + wide(sum));
}

// 1 / (1 + exp(-net_input)): negating and widening to double are exact, exp
// is the library's in double, 1 + e and the quotient are in the extended
// format, rounded once to float.
inline float sigmoid(float net_input) {
    const double e = std::exp(-static_cast<double>(net_input));
    return round_to_float(extended{1} / (extended{1} + static_cast<extended>(e)));
}

// ---- the gradients (running sums before their final negation) ----

// The first three factors of every input-to-hidden term of example j and
// output node k: (t - o) * o * (1 - o).
inline extended output_error_term(float target, float out) {
    return (wide(target) - wide(out)) * wide(out) * (extended{1} - wide(out));
}

// The first six factors of an input-to-hidden term into hidden node n: the
// output error term, w[n][k], h and 1 - h.
inline extended input_to_hidden_prefix(extended error_term, float weight_to_output,
                                       float hidden) {
    return error_term * wide(weight_to_output) * wide(hidden) * (extended{1} - wide(hidden));
}

// The term prefix * input added to its running sum.
inline float add_input_to_hidden_term(float sum, extended prefix, float input) {
    return round_running_sum(prefix * wide(input) + wide(sum));
}

// A hidden-to-output term o * (1 - o) * h * (t - o) added to its running
// sum, from the output's slope o * (1 - o) and difference t - o.
inline extended output_slope(float out) {
    return wide(out) * (extended{1} - wide(out));
}
inline extended output_difference(float target, float out) {
    return wide(target) - wide(out);
}
inline float add_hidden_to_output_term(float sum, extended slope, float hidden,
                                       extended difference) {
    return round_running_sum(slope * wide(hidden) * difference + wide(sum));
}

// ---- the update ----

// The change of one weight: gradient * rate + previous change * momentum,
// with the run's learn_rate and momentum (callers load them once per cycle).
// Each product of two floats is exact in the extended format, for every rate
// and momentum; the sum is rounded once to 64 bits, then to float.
inline float weight_change(float gradient, float previous_change, float rate,
                           float momentum_value) {
    return round_to_float(wide(gradient) * wide(rate) + wide(previous_change) * wide(momentum_value));
}

// A weight moved by its change: weight - change.
inline float moved_weight(float weight, float change) {
    return round_to_float(wide(weight) - wide(change));
}

// ---- the error ----

// One term (out - target)^2 added to the running sum of the error.
inline float add_error_term(float sum, float out, float target) {
    const extended difference = wide(out) - wide(target);
    return round_running_sum(difference * difference + wide(sum));
}

} // namespace kerno::steps
