// The heaviest network the program admits, for the canaries and the
// benchmark: 10 input, 10 hidden and 10 output nodes, 29 examples, patterns
// and targets at random and starting weights drawn from seed 2024, so that
// the network is not learnt and every cycle runs.
#pragma once

#include <limits>

#include "fake_platform.h"
#include "engine/generator.h"
#include "engine/network_state.h"
#include "engine/starting_weights.h"

namespace kerno::test_helpers {

enum class heaviest_inputs { real, binary, one_nan };

inline void set_up_heaviest_network(heaviest_inputs kind) {
    fake::reset();
    seed_generator(2024);
    first_node_in_input = 0;
    last_node_in_input = 9;
    first_node_in_hidden = 10;
    last_node_in_hidden = 19;
    first_node_in_output = 20;
    last_node_in_output = 29;
    num_of_train_egs = 29;
    for (int e = 1; e <= 29; ++e) {
        for (int n = 0; n <= 9; ++n) {
            const int r = next_random();
            i[e][n] = kind == heaviest_inputs::binary
                          ? static_cast<float>(r % 2)
                          : static_cast<float>(r % 2001 - 1000) / 1000.0f;
        }
        for (int n = 20; n <= 29; ++n) {
            t[e][n] = static_cast<float>(next_random() % 2);
        }
    }
    if (kind == heaviest_inputs::one_nan) {
        i[7][3] = std::numeric_limits<float>::quiet_NaN();
    }
    draw_initial_weights();
}

} // namespace kerno::test_helpers
