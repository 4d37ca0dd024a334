/*
 * Trains a copy of the shared three-layer network with FANN. Set-up builds the FANN network and
 * training set from the shared node ranges, weights, patterns and rates; each cycle then trains
 * that copy and leaves the shared state alone. Set-up has to run first, since the cycle uses both
 * pointers as they stand. Without KERNO_HAVE_FANN, stubs keep callers linking.
 */
#include "fann_cycle.h"

#include "engine/network_state.h"

#if defined(KERNO_HAVE_FANN)
#include <floatfann.h>
#endif

namespace kerno::bench {

#if defined(KERNO_HAVE_FANN)

namespace {
struct fann *network = nullptr;
struct fann_train_data *examples = nullptr;
} // namespace

bool fann_cycle_available() {
    return true;
}

void fann_cycle_set_up() {
    // Both objects are created in the same call, so one test covers freeing the pair.
    if (network != nullptr) {
        fann_destroy(network);
        fann_destroy_train(examples);
    }
    const auto inputs = static_cast<unsigned>(nodes_in(first_node_in_input, last_node_in_input));
    const auto hidden = static_cast<unsigned>(nodes_in(first_node_in_hidden, last_node_in_hidden));
    const auto outputs = static_cast<unsigned>(nodes_in(first_node_in_output, last_node_in_output));
    network = fann_create_standard(3, inputs, hidden, outputs);
    // FANN's sigmoid is 1 / (1 + exp(-2 s x)): steepness 0.5 gives ours.
    fann_set_activation_function_hidden(network, FANN_SIGMOID);
    fann_set_activation_function_output(network, FANN_SIGMOID);
    fann_set_activation_steepness_hidden(network, 0.5f);
    fann_set_activation_steepness_output(network, 0.5f);
    fann_set_training_algorithm(network, FANN_TRAIN_BATCH);
    fann_set_train_error_function(network, FANN_ERRORFUNC_LINEAR);
    fann_set_learning_rate(network, learn_rate);
    fann_set_learning_momentum(network, momentum);
    // Neurons are numbered layer by layer, each layer's bias unit last.
    const unsigned first_hidden = inputs + 1;
    // With 2 inputs and 2 hidden nodes, the inputs are neurons 0 and 1 with bias 2, the hidden
    // nodes 3 and 4 with bias 5, and the outputs start at 6.
    const unsigned first_output = first_hidden + hidden + 1;
    // Runs one past the inputs to reach the bias unit. FANN creates networks with random weights,
    // so the bias weights need an explicit zero too.
    for (unsigned f = 0; f <= inputs; ++f) {
        for (unsigned g = 0; g < hidden; ++g) {
            fann_set_weight(network, f, first_hidden + g,
                            f < inputs ? w[first_node_in_input + static_cast<int>(f)]
                                          [first_node_in_hidden + static_cast<int>(g)]
                                       : 0.0f);
        }
    }
    for (unsigned f = 0; f <= hidden; ++f) {
        for (unsigned g = 0; g < outputs; ++g) {
            fann_set_weight(network, first_hidden + f, first_output + g,
                            f < hidden ? w[first_node_in_hidden + static_cast<int>(f)]
                                          [first_node_in_output + static_cast<int>(g)]
                                       : 0.0f);
        }
    }
    examples = fann_create_train(static_cast<unsigned>(num_of_train_egs), inputs, outputs);
    for (int e = 0; e < num_of_train_egs; ++e) {
        for (unsigned n = 0; n < inputs; ++n) {
            // Shared examples count from 1, FANN's from 0.
            examples->input[e][n] = i[e + 1][first_node_in_input + static_cast<int>(n)];
        }
        for (unsigned n = 0; n < outputs; ++n) {
            examples->output[e][n] = t[e + 1][first_node_in_output + static_cast<int>(n)];
        }
    }
}

float fann_learning_cycle() {
    // FANN returns a mean squared error, not a sum.
    return fann_train_epoch(network, examples);
}

#else

bool fann_cycle_available() {
    return false;
}
void fann_cycle_set_up() {}
float fann_learning_cycle() {
    return 0.0f;
}

#endif

} // namespace kerno::bench
