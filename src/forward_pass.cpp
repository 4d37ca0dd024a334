// Sigmoid units without bias: net input is the weighted sum of the layer
// below, activation 1 / (1 + exp(-net)). Each term is an exact product of two
// floats added in the extended format, the running sum rounded to float after
// every term; exp is taken in double.
#include "forward_pass.h"

#include <cmath>

#include "network_state.h"

namespace kerno {

namespace {

float sigmoid(float net_input) {
    // Negating and widening to double are exact; 1 + e and the quotient are
    // formed in the extended format and rounded once, to float, on return.
    const double e = std::exp(-static_cast<double>(net_input));
    return static_cast<float>(1.0L / (1.0L + static_cast<extended>(e)));
}

float activation(const float (*below)[node_slots], int first_below, int last_below, int node,
                 int train_eg) {
    float temp = 0.0f;
    for (int j = first_below; j <= last_below; ++j) {
        temp = static_cast<float>(static_cast<extended>(w[j][node]) *
                                      static_cast<extended>(below[train_eg][j]) +
                                  static_cast<extended>(temp));
    }
    return sigmoid(temp);
}

} // namespace

float output_h(int node, int train_eg) {
    return activation(i, first_node_in_input, last_node_in_input, node, train_eg);
}

float output_o(int node, int train_eg) {
    return activation(h, first_node_in_hidden, last_node_in_hidden, node, train_eg);
}

void forward_pass_all_examples() {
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
}

} // namespace kerno
