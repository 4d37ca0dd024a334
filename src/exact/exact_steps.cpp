// The vector cycle's exact steps: the engine's expressions, factor for factor
// and in the same order, so that each result is the engine's to the bit.
#include "exact/exact_steps.h"

#include <cmath>

namespace kerno::exact_steps {

namespace {

extended wide(float value) {
    return static_cast<extended>(value);
}

} // namespace

float sigmoid(float net_input) {
    const double e = std::exp(-static_cast<double>(net_input));
    return static_cast<float>(extended{1} / (extended{1} + static_cast<extended>(e)));
}

float add_net_input_term(float sum, float weight, float activation) {
    return static_cast<float>(wide(weight) * wide(activation) + wide(sum));
}

float add_input_to_hidden_term(float sum, int train_eg, int output_node, int hidden_node,
                               int input_node) {
    // (t - o) * o * (1 - o) * w * h * (1 - h) * input, left to right.
    const extended out = wide(o[train_eg][output_node]);
    const extended hidden = wide(h[train_eg][hidden_node]);
    const extended prefix = (wide(t[train_eg][output_node]) - out) * out * (extended{1} - out) *
                            wide(w[hidden_node][output_node]) * hidden * (extended{1} - hidden);
    return static_cast<float>(prefix * wide(i[train_eg][input_node]) + wide(sum));
}

float add_hidden_to_output_term(float sum, int train_eg, int output_node, int hidden_node) {
    // o * (1 - o) * h * (t - o), left to right.
    const extended out = wide(o[train_eg][output_node]);
    const extended slope = out * (extended{1} - out);
    const extended difference = wide(t[train_eg][output_node]) - out;
    return static_cast<float>(slope * wide(h[train_eg][hidden_node]) * difference + wide(sum));
}

float add_error_term(float sum, float out, float target) {
    const extended difference = wide(out) - wide(target);
    return static_cast<float>(difference * difference + wide(sum));
}

float weight_change(float gradient, float previous_change) {
    return static_cast<float>(wide(gradient) * wide(learn_rate) +
                              wide(previous_change) * wide(momentum));
}

float moved_weight(float weight, float change) {
    return static_cast<float>(wide(weight) - wide(change));
}

namespace {

void change_block(const float (*sums)[node_slots], float (*weight_diff)[node_slots], int first_from,
                  int last_from, int first_to, int last_to) {
    for (int j = first_from; j <= last_from; ++j) {
        for (int k = first_to; k <= last_to; ++k) {
            const float gradient = -sums[j][k];
            weight_diff[j][k] = weight_change(gradient, old_weight_diff[j][k]);
        }
    }
}

void move_block(const float (*weight_diff)[node_slots], int first_from, int last_from, int first_to,
                int last_to) {
    for (int j = first_from; j <= last_from; ++j) {
        for (int k = first_to; k <= last_to; ++k) {
            w[j][k] = moved_weight(w[j][k], weight_diff[j][k]);
            old_weight_diff[j][k] = weight_diff[j][k];
        }
    }
}

} // namespace

void apply_gradient_sums(const float (*sums)[node_slots]) {
    float weight_diff[node_slots][node_slots];
    change_block(sums, weight_diff, first_node_in_input, last_node_in_input, first_node_in_hidden,
                 last_node_in_hidden);
    change_block(sums, weight_diff, first_node_in_hidden, last_node_in_hidden, first_node_in_output,
                 last_node_in_output);
    move_block(weight_diff, first_node_in_input, last_node_in_input, first_node_in_hidden,
               last_node_in_hidden);
    move_block(weight_diff, first_node_in_hidden, last_node_in_hidden, first_node_in_output,
               last_node_in_output);
}

} // namespace kerno::exact_steps
