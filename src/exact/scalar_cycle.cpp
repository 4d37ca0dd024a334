// The scalar certified learning cycle: forward sums, sigmoid, gradient sums,
// the update and the error in double, each float rounding certified by a bound stated
// beside the code that relies on it; a step the bound cannot decide is taken
// by exact_steps. No fused multiply-add anywhere (-ffp-contract=off keeps
// the compiler from making one), so it serves machines without one.
#include "exact/scalar_cycle.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/backprop.h"
#include "engine/rounding_steps.h"
#include "exact/certified_setup.h"
#include "exact/exact_steps.h"
#include "engine/network_state.h"
#include "exact/scalar_certificate.h"
#include "engine/training_loop.h"

namespace kerno {

namespace {

using namespace scalar_certificate;
using certified::shape;

// ============================================================ forward pass
//
// Each node's running sum takes the lower nodes in ascending order, as the
// engine's does; y = a w + sum in double, certified by net_input_step_refused.
// The cycle's bound keeps every |sum| below 2^125.

struct scalar_work {
    double weights[node_slots][node_slots]; // [lower index][upper index from 0]
    double sums[node_slots];
    double next[node_slots];
};
scalar_work scratch;

void example_net_inputs(const float *below_row, int first_below, int count_below, int first_node,
                        int count, float *net, fallback_tally &tally) {
    double *sums = scratch.sums;
    double *next = scratch.next;
    for (int n = 0; n < count; ++n) {
        sums[n] = 0.0;
    }
    for (int j = 0; j < count_below; ++j) {
        const float a = below_row[first_below + j];
        const double activation = static_cast<double>(a);
        const bool check = !certified::power_of_two_or_zero(a);
        const double *weights = scratch.weights[j];
        unsigned refused = 0;
        for (int n = 0; n < count; ++n) {
            const double y = activation * weights[n] + sums[n];
            refused |= static_cast<unsigned>(net_input_step_refused(y, check));
            next[n] = y;
        }
        for (int n = 0; n < count; ++n) {
            if (refused == 0 || !net_input_step_refused(next[n], check)) {
                sums[n] = float_held(next[n]);
                continue;
            }
            const float weight = w[first_below + j][first_node + n];
            sums[n] = static_cast<double>(
                steps::add_net_input_term(static_cast<float>(sums[n]), weight, a));
            ++tally.net_input_steps;
        }
    }
    for (int n = 0; n < count; ++n) {
        net[n] = static_cast<float>(sums[n]);
    }
}

void layer_activations(const float (*below)[node_slots], int first_below, int count_below,
                       int first_node, int count, int examples, float (*activations)[node_slots],
                       fallback_tally &tally) {
    for (int j = 0; j < count_below; ++j) {
        for (int n = 0; n < count; ++n) {
            scratch.weights[j][n] = static_cast<double>(w[first_below + j][first_node + n]);
        }
    }
    for (int e = 1; e <= examples; ++e) {
        float net[node_slots];
        example_net_inputs(below[e], first_below, count_below, first_node, count, net, tally);
        for (int n = 0; n < count; ++n) {
            activations[e][first_node + n] = certified::sigmoid(net[n], tally);
        }
    }
}

// The gradient factors are the shared ones (certified_setup.h); the sums,
// indexed like w, are this cycle's.
float gradient_sums[node_slots][node_slots];
const certified::gradient_factors &work = certified::factors;

// ================================================= running sums of terms
//
// One step of `count` running sums side by side, sums[n] += p * x[n]; a step
// the certificate refuses is taken by exact(n, float sum). A row's steps are
// tested together and, if any is refused, one by one.
template <typename Exact>
void row_of_steps(double p, const double *x, double *sums, int count, Exact exact,
                  fallback_tally &tally) {
    double *next = scratch.next;
    unsigned refused = 0; // an unsigned, not a bool, so that the loop can be vectorized
    for (int n = 0; n < count; ++n) {
        const double term = p * x[n];
        const double y = term + sums[n];
        refused |= static_cast<unsigned>(gradient_step_refused(term, y));
        next[n] = y;
    }
    if (refused == 0) {
        for (int n = 0; n < count; ++n) {
            sums[n] = float_held(next[n]);
        }
        return;
    }
    for (int n = 0; n < count; ++n) {
        if (!gradient_step_refused(p * x[n], next[n])) {
            sums[n] = float_held(next[n]);
            continue;
        }
        sums[n] = static_cast<double>(exact(n, static_cast<float>(sums[n])));
        ++tally.gradient_steps;
    }
}

// For each hidden node: the sums of every input node, examples ascending,
// then output nodes, each term (t - o) o (1 - o) w h (1 - h) i. Zero inputs
// are not skipped: their zero terms leave the sums as the engine leaves them,
// -0 + +0 = +0 included.
void input_to_hidden(const shape &s, fallback_tally &tally) {
    double *sums = scratch.sums;
    for (int n = 0; n < s.hidden; ++n) {
        for (int m = 0; m < s.inputs; ++m) {
            sums[m] = 0.0;
        }
        for (int j = 1; j <= s.examples; ++j) {
            for (int k = 0; k < s.outputs; ++k) {
                const double p =
                    work.error_term[j][k] * work.to_output[k][n] * work.hidden_slope[j][n];
                row_of_steps(
                    p, work.inputs[j], sums, s.inputs,
                    [&](int m, float sum) {
                        return exact_steps::add_input_to_hidden_term(sum, j, s.first_output + k,
                                                                     s.first_hidden + n,
                                                                     s.first_input + m);
                    },
                    tally);
            }
        }
        for (int m = 0; m < s.inputs; ++m) {
            gradient_sums[s.first_input + m][s.first_hidden + n] = static_cast<float>(sums[m]);
        }
    }
}

// For each output node: the sums of every hidden node, examples ascending,
// each term o (1 - o) h (t - o).
void hidden_to_output(const shape &s, fallback_tally &tally) {
    double *sums = scratch.sums;
    for (int k = 0; k < s.outputs; ++k) {
        for (int m = 0; m < s.hidden; ++m) {
            sums[m] = 0.0;
        }
        for (int j = 1; j <= s.examples; ++j) {
            row_of_steps(
                work.output_factor[j][k], work.hidden[j], sums, s.hidden,
                [&](int m, float sum) {
                    return exact_steps::add_hidden_to_output_term(sum, j, s.first_output + k,
                                                                  s.first_hidden + m);
                },
                tally);
        }
        for (int m = 0; m < s.hidden; ++m) {
            gradient_sums[s.first_hidden + m][s.first_output + k] = static_cast<float>(sums[m]);
        }
    }
}

// ================================================================ the cycle

void forward_pass(const shape &s, fallback_tally &counts) {
    layer_activations(i, s.first_input, s.inputs, s.first_hidden, s.hidden, s.examples, h,
                      counts);
    layer_activations(h, s.first_hidden, s.hidden, s.first_output, s.outputs, s.examples, o,
                      counts);
}

void gradient_sums_of(const shape &s, fallback_tally &counts) {
    input_to_hidden(s, counts);
    hidden_to_output(s, counts);
}

} // namespace

float scalar_learning_cycle(fallback_tally *tally) {
    return certified::run_cycle(tally, {forward_pass, gradient_sums_of, gradient_sums});
}

long scalar_sigmoids(const float *net_inputs, float *activations, long count) {
    fallback_tally tally;
    for (long n = 0; n < count; ++n) {
        activations[n] = certified::sigmoid(net_inputs[n], tally);
    }
    return tally.sigmoids;
}

} // namespace kerno
