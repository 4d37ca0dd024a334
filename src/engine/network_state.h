// The network state: every value the program knows about the network, held in
// fixed arrays with static storage for the whole run. Every unit reads and
// writes these by name; nothing here is allocated.
#pragma once

#include "exact/extended.h"

namespace kerno {

// Node numbers 0..29 index the columns (and the rows of w); examples 1..29
// index the rows of the pattern and activation arrays. Row 0 is never used.
inline constexpr int node_slots = 30;
inline constexpr int highest_node = node_slots - 1;
inline constexpr int example_rows = 30;
inline constexpr int most_examples = example_rows - 1;

// Fixed training parameters; nothing changes them.
inline constexpr int num_of_learn_cycles = 10000;
inline constexpr float stopping_error = 0.2f; // nearest float to 0.2

// The learning rate and momentum of the update. The program keeps its own
// values for the whole run; only kernotool sets others, and only values that
// learning_parameters_admitted accepts. Every learning cycle reads them as
// floats, the same on every cycle path.
inline constexpr float program_learn_rate = 0.5f;
inline constexpr float program_momentum = 0.9f; // nearest float to 0.9
extern float learn_rate;
extern float momentum;

// The admitted range: 0 < rate <= 16 and 0 <= momentum < 1. Outside it the
// update either stops learning (rate 0), climbs the error (a negative rate) or
// lets the changes grow without bound (momentum 1 or more); NaN is refused.
inline constexpr float most_learn_rate = 16.0f;
inline bool learning_parameters_admitted(float rate, float momentum_value) {
    return rate > 0.0f && rate <= most_learn_rate && momentum_value >= 0.0f &&
           momentum_value < 1.0f;
}

// Mode flags. train: 1 when the definition's type word is exactly "train".
extern int train;
extern int beginner;

// Layer ranges, both bounds included; a range whose first node is above its
// last is empty. Set once by init and never changed afterwards.
extern int first_node_in_input;
extern int last_node_in_input;
extern int first_node_in_hidden;
extern int last_node_in_hidden;
extern int first_node_in_output;
extern int last_node_in_output;

// The number of nodes in the range first..last: 0 when it is empty. An empty
// range may have bounds far apart (a saturated header field), where
// last - first would overflow; a non-empty one lies within 0..29.
inline int nodes_in(int first, int last) { return last >= first ? last - first + 1 : 0; }

// Number of examples; 0 or negative means none.
extern int num_of_train_egs;

// What every learning cycle relies on, asserted in Debug builds: each
// non-empty layer within the node slots, and the examples within their rows.
inline bool range_in_bounds(int first, int last) {
    return last < first || (first >= 0 && last <= highest_node);
}
inline bool layers_in_bounds() {
    return range_in_bounds(first_node_in_input, last_node_in_input) &&
           range_in_bounds(first_node_in_hidden, last_node_in_hidden) &&
           range_in_bounds(first_node_in_output, last_node_in_output) &&
           num_of_train_egs <= most_examples;
}

// Summed squared error of the latest training cycle.
extern float error;

// w[from][to]: weight from a lower-layer node to an upper-layer node.
// old_weight_diff[from][to]: the change subtracted at the previous update.
extern float w[node_slots][node_slots];
extern float old_weight_diff[node_slots][node_slots];

// Per-example arrays, [example][node]: input patterns, target patterns,
// hidden activations and output activations of the latest forward pass.
extern float i[example_rows][node_slots];
extern float t[example_rows][node_slots];
extern float h[example_rows][node_slots];
extern float o[example_rows][node_slots];

// Puts every variable back to its program-start value (zeros and flags off).
// A real run never needs it; tests and fuzz targets run many networks in one
// process.
void reset_network_state();

} // namespace kerno
