// Storage of the network state and its reset to program-start values.
#include "engine/network_state.h"

#include <cstring>

namespace kerno {

int train = 0;
int beginner = 0;
// Both bounds count, so the starting range 0..0 is one node, not an empty layer: nodes_in(0, 0)
// gives 1.
int first_node_in_input = 0;
int last_node_in_input = 0;
int first_node_in_hidden = 0;
int last_node_in_hidden = 0;
int first_node_in_output = 0;
int last_node_in_output = 0;
int num_of_train_egs = 0;
float error = 0.0f;
float learn_rate = program_learn_rate;
float momentum = program_momentum;
// Static storage zeroes these arrays before any code runs, so they need no initialiser.
float w[node_slots][node_slots];
float old_weight_diff[node_slots][node_slots];
float i[example_rows][node_slots];
float t[example_rows][node_slots];
float h[example_rows][node_slots];
float o[example_rows][node_slots];

// Must match the initialisers above, so a variable added there needs a line here too. The random
// generator's state is separate and stays as it was.
void reset_network_state() {
    train = 0;
    beginner = 0;
    first_node_in_input = last_node_in_input = 0;
    first_node_in_hidden = last_node_in_hidden = 0;
    first_node_in_output = last_node_in_output = 0;
    num_of_train_egs = 0;
    error = 0.0f;
    learn_rate = program_learn_rate;
    momentum = program_momentum;
    std::memset(w, 0, sizeof w);
    // Changes left from an earlier network would otherwise enter the next one's first update,
    // scaled by momentum.
    std::memset(old_weight_diff, 0, sizeof old_weight_diff);
    std::memset(i, 0, sizeof i);
    std::memset(t, 0, sizeof t);
    std::memset(h, 0, sizeof h);
    std::memset(o, 0, sizeof o);
}

} // namespace kerno
