// Sigmoid units without bias: net input is the weighted sum of the layer
// below, activation 1 / (1 + exp(-net)). Each term is an exact product of two
// floats added in the extended format, the running sum rounded to float after
// every term; exp is taken in double. The sums of all nodes of a layer are
// formed side by side, which changes no rounding.
#include "engine/forward_pass.h"

#include <cassert>

#include "engine/network_state.h"
#include "engine/rounding_steps.h"

namespace kerno {

namespace {

// Activations of the nodes first_node..last_node of one layer for one example,
// into activations[node]. The running sums of the nodes are kept side by side;
// each is still summed over the lower layer in ascending node order.
void layer_activations(const float (*below)[node_slots], int first_below, int last_below,
                       int first_node, int last_node, int train_eg, float *activations) {
    float temp[node_slots];
    for (int node = first_node; node <= last_node; ++node) {
        temp[node] = 0.0f;
    }
    for (int j = first_below; j <= last_below; ++j) {
        const float lower_activation = below[train_eg][j];
        for (int node = first_node; node <= last_node; ++node) {
            temp[node] = steps::add_net_input_term(temp[node], w[j][node], lower_activation);
        }
    }
    for (int node = first_node; node <= last_node; ++node) {
        activations[node] = steps::sigmoid(temp[node]);
    }
}

} // namespace

void forward_pass_all_examples() {
    assert(layers_in_bounds());
    for (int train_eg = 1; train_eg <= num_of_train_egs; ++train_eg) {
        layer_activations(i, first_node_in_input, last_node_in_input, first_node_in_hidden,
                          last_node_in_hidden, train_eg, h[train_eg]);
    }
    for (int train_eg = 1; train_eg <= num_of_train_egs; ++train_eg) {
        layer_activations(h, first_node_in_hidden, last_node_in_hidden, first_node_in_output,
                          last_node_in_output, train_eg, o[train_eg]);
    }
}

} // namespace kerno
