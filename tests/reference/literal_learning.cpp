// The literal learning cycle over the shared network state. Written for
// plainness, not speed; the engine's faster arithmetic is checked against it.
#include "literal_learning.h"

#include <cmath>

#include "engine/network_state.h"

namespace kerno::reference {

namespace {
// Runs one learning cycle through functions that share the network arrays and pass almost nothing
// else between them. learning_cycle fills h, then o from h, lets alterweight change w and measures
// the error last. grad1 and grad2 read the stored h and o, so alterweight needs a finished forward
// pass for the current weights. Operands are widened before they are multiplied and running sums
// go back to float after each term, so reordering a product or a loop can change the last bits of
// a result.
extended wide(float value) {
    return static_cast<extended>(value);
}

// The exponential is taken in double and the quotient in the extended format, with one rounding to
// float at the end. For temp = 0 this is 1 / (1 + 1) = 0.5.
float sigmoid(float temp) {
    return round_to_float(extended{1} /
                              (extended{1} + static_cast<extended>(std::exp(-static_cast<double>(temp)))));
}
} // namespace

float output_h(int node, int train_eg) {
    float temp = 0.0f;
    for (int j = first_node_in_input; j <= last_node_in_input; ++j) {
        temp = round_to_float(wide(w[j][node]) * wide(i[train_eg][j]) + wide(temp));
    }
    return sigmoid(temp);
}

float output_o(int node, int train_eg) {
    float temp = 0.0f;
    for (int j = first_node_in_hidden; j <= last_node_in_hidden; ++j) {
        temp = round_to_float(wide(w[j][node]) * wide(h[train_eg][j]) + wide(temp));
    }
    return sigmoid(temp);
}

float grad1(int m, int n) {
    float temp = 0.0f;
    for (int j = 1; j <= num_of_train_egs; ++j) {
        // With o = 0.5, h = 0.5 and t = 1 the term is 0.5 * 0.5 * 0.5 * 0.5 = 0.0625, which the
        // negation below turns into a gradient of -0.0625.
        const extended term = wide(o[j][n]) * (extended{1} - wide(o[j][n])) * wide(h[j][m]) *
                              (wide(t[j][n]) - wide(o[j][n]));
        temp = round_to_float(term + wide(temp));
    }
    // A sum of +0 becomes -0 here, which a comparison by bits can see.
    temp = -temp;
    return temp;
}

float grad2(int m, int n) {
    float temp = 0.0f;
    for (int j = 1; j <= num_of_train_egs; ++j) {
        // Hidden node n feeds every output node, so each contributes a term, rounded into the sum
        // separately.
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            const extended term = (wide(t[j][k]) - wide(o[j][k])) * wide(o[j][k]) *
                                  (extended{1} - wide(o[j][k])) * wide(w[n][k]) * wide(h[j][n]) *
                                  (extended{1} - wide(h[j][n])) * wide(i[j][m]);
            temp = round_to_float(term + wide(temp));
        }
    }
    temp = -temp;
    return temp;
}

void alterweight() {
    float weight_diff[node_slots][node_slots];
    for (int j = first_node_in_input; j <= last_node_in_input; ++j) {
        for (int k = first_node_in_hidden; k <= last_node_in_hidden; ++k) {
            weight_diff[j][k] = round_to_float(wide(grad2(j, k)) * wide(learn_rate) +
                                                   wide(old_weight_diff[j][k]) * wide(momentum));
        }
    }
    for (int j = first_node_in_hidden; j <= last_node_in_hidden; ++j) {
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            weight_diff[j][k] = round_to_float(wide(grad1(j, k)) * wide(learn_rate) +
                                                   wide(old_weight_diff[j][k]) * wide(momentum));
        }
    }
    // Weights change only after both blocks of differences are complete, because grad2 reads the
    // hidden-to-output weights and must see their old values.
    for (int j = first_node_in_input; j <= last_node_in_input; ++j) {
        for (int k = first_node_in_hidden; k <= last_node_in_hidden; ++k) {
            w[j][k] = round_to_float(wide(w[j][k]) - wide(weight_diff[j][k]));
            // Kept for the momentum term of the next cycle, so repeating a cycle exactly needs the
            // same old_weight_diff as well as the same weights.
            old_weight_diff[j][k] = weight_diff[j][k];
        }
    }
    for (int j = first_node_in_hidden; j <= last_node_in_hidden; ++j) {
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            w[j][k] = round_to_float(wide(w[j][k]) - wide(weight_diff[j][k]));
            old_weight_diff[j][k] = weight_diff[j][k];
        }
    }
}

float calc_error() {
    float sum = 0.0f;
    for (int train_eg = 1; train_eg <= num_of_train_egs; ++train_eg) {
        for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
            const extended difference = wide(o[train_eg][node]) - wide(t[train_eg][node]);
            sum = round_to_float(difference * difference + wide(sum));
        }
    }
    return sum;
}

float learning_cycle() {
    for (int train_eg = 1; train_eg <= num_of_train_egs; ++train_eg) {
        for (int node = first_node_in_hidden; node <= last_node_in_hidden; ++node) {
            h[train_eg][node] = output_h(node, train_eg);
        }
    }
    for (int train_eg = 1; train_eg <= num_of_train_egs; ++train_eg) {
        for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
            o[train_eg][node] = output_o(node, train_eg);
        }
    }
    alterweight();
    // alterweight leaves o alone, so this error belongs to the weights before the update.
    return calc_error();
}

} // namespace kerno::reference
