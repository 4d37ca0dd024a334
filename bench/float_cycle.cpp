/*
 * Trains a private float copy of the shared network. Set-up packs the used node ranges into arrays
 * that start at 0; each cycle runs all examples forward, sums the gradients over them, and only
 * then changes the weights. Weights and last changes carry over from cycle to cycle and are not
 * written back, so another set-up restarts from the shared state.
 */
#include "float_cycle.h"

#include <cmath>

#include "engine/network_state.h"

namespace kerno::bench {

namespace {

constexpr int most = node_slots;

int inputs = 0;
int hidden = 0;
int outputs = 0;
int examples = 0;
float rate = 0.0f;
float momentum_term = 0.0f;

float in[example_rows][most];
float target[example_rows][most];
float hid[example_rows][most];
float out[example_rows][most];
float w_ih[most][most]; // [input][hidden]
float w_ho[most][most]; // [hidden][output]
float dw_ih[most][most];
float dw_ho[most][most];

float sigmoid(float net) {
    return 1.0f / (1.0f + std::exp(-net));
}

} // namespace

void float_cycle_set_up() {
    inputs = nodes_in(first_node_in_input, last_node_in_input);
    hidden = nodes_in(first_node_in_hidden, last_node_in_hidden);
    outputs = nodes_in(first_node_in_output, last_node_in_output);
    examples = num_of_train_egs;
    rate = learn_rate;
    momentum_term = momentum;
    for (int e = 0; e < examples; ++e) {
        for (int n = 0; n < inputs; ++n) {
            // Shared examples count from 1, and a layer may start at any node; here both start at
            // 0.
            in[e][n] = i[e + 1][first_node_in_input + n];
        }
        for (int n = 0; n < outputs; ++n) {
            target[e][n] = t[e + 1][first_node_in_output + n];
        }
    }
    for (int f = 0; f < inputs; ++f) {
        for (int g = 0; g < hidden; ++g) {
            w_ih[f][g] = w[first_node_in_input + f][first_node_in_hidden + g];
            // The last changes feed the momentum term, so the first cycle continues the shared run
            // instead of starting from rest.
            dw_ih[f][g] = old_weight_diff[first_node_in_input + f][first_node_in_hidden + g];
        }
    }
    for (int f = 0; f < hidden; ++f) {
        for (int g = 0; g < outputs; ++g) {
            w_ho[f][g] = w[first_node_in_hidden + f][first_node_in_output + g];
            dw_ho[f][g] = old_weight_diff[first_node_in_hidden + f][first_node_in_output + g];
        }
    }
}

float float_learning_cycle() {
    for (int e = 0; e < examples; ++e) {
        float net[most] = {};
        for (int f = 0; f < inputs; ++f) {
            for (int g = 0; g < hidden; ++g) {
                net[g] += w_ih[f][g] * in[e][f];
            }
        }
        for (int g = 0; g < hidden; ++g) {
            hid[e][g] = sigmoid(net[g]);
        }
        float net_out[most] = {};
        for (int f = 0; f < hidden; ++f) {
            for (int g = 0; g < outputs; ++g) {
                net_out[g] += w_ho[f][g] * hid[e][f];
            }
        }
        for (int g = 0; g < outputs; ++g) {
            out[e][g] = sigmoid(net_out[g]);
        }
    }
    // Gradients of the summed squared error (halved), summed over the batch.
    float grad_ih[most][most] = {};
    // Cleared each cycle, since the sums below cover one batch.
    float grad_ho[most][most] = {};
    float error_sum = 0.0f;
    for (int e = 0; e < examples; ++e) {
        float delta_out[most];
        for (int g = 0; g < outputs; ++g) {
            const float difference = target[e][g] - out[e][g];
            error_sum += difference * difference;
            // The factor out * (1 - out) is the sigmoid's slope: target 1 and output 0.5 give 0.5
            // * 0.5 * 0.5 = 0.125.
            delta_out[g] = difference * out[e][g] * (1.0f - out[e][g]);
        }
        float delta_hid[most];
        for (int f = 0; f < hidden; ++f) {
            float back = 0.0f;
            for (int g = 0; g < outputs; ++g) {
                // Needs the weights the forward pass used, which is why no weight changes inside
                // the example loop.
                back += delta_out[g] * w_ho[f][g];
                grad_ho[f][g] += delta_out[g] * hid[e][f];
            }
            delta_hid[f] = back * hid[e][f] * (1.0f - hid[e][f]);
        }
        for (int f = 0; f < inputs; ++f) {
            for (int g = 0; g < hidden; ++g) {
                grad_ih[f][g] += delta_hid[g] * in[e][f];
            }
        }
    }
    for (int f = 0; f < inputs; ++f) {
        for (int g = 0; g < hidden; ++g) {
            // The sums point downhill, so the change is stored negated and then subtracted. A sum
            // of 0.125 at rate 0.5 with no earlier change gives -0.0625, and the weight rises by
            // 0.0625.
            dw_ih[f][g] = -grad_ih[f][g] * rate + dw_ih[f][g] * momentum_term;
            w_ih[f][g] -= dw_ih[f][g];
        }
    }
    for (int f = 0; f < hidden; ++f) {
        for (int g = 0; g < outputs; ++g) {
            dw_ho[f][g] = -grad_ho[f][g] * rate + dw_ho[f][g] * momentum_term;
            w_ho[f][g] -= dw_ho[f][g];
        }
    }
    // Not halved, and one update behind the weights now stored.
    return error_sum;
}

} // namespace kerno::bench
