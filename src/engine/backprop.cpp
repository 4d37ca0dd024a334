// Gradients and the weight update. Every term is a product of its factors
// taken left to right in the extended format; each gradient is a float running
// sum rounded after every term, so the order of its terms is part of the
// result. To save work without changing a single rounding, the update
//  - forms each left-to-right prefix of a product once, in the extended
//    format, and reuses it for every weight whose term starts with it;
//  - keeps the running sums of all weights into one node side by side, each
//    still summed in its own order (examples ascending, then output nodes);
//  - skips a term only when it is exactly zero and finite factors make it so,
//    and its running sum is not -0: adding a zero of either sign leaves any
//    other sum unchanged, but -0 + +0 is +0 (a sum is -0 after a tiny negative
//    term rounds to it), and an infinite or NaN factor must reach the sum.
// Index letters, in every function here: j an example, k an output node, m
// the from node and n the to node of a weight w[m][n].
#include "engine/backprop.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/network_state.h"
#include "engine/rounding_steps.h"

namespace kerno {

namespace {

// Which input values of each example can make a term nonzero, and whether all
// of them are finite (only then does a zero prefix make every term zero).
struct input_profile {
    int nonzero_nodes[example_rows][node_slots];
    int nonzero_count[example_rows];
    int zero_nodes[example_rows][node_slots];
    int zero_count[example_rows];
    bool all_finite[example_rows];
    bool all_nonzero[example_rows];
};

void profile_inputs(input_profile &profile) {
    const int input_count = nodes_in(first_node_in_input, last_node_in_input);
    for (int j = 1; j <= num_of_train_egs; ++j) {
        profile.nonzero_count[j] = 0;
        profile.zero_count[j] = 0;
        profile.all_finite[j] = true;
        for (int m = first_node_in_input; m <= last_node_in_input; ++m) {
            if (i[j][m] != 0.0f) { // NaN compares unequal, so it is kept
                profile.nonzero_nodes[j][profile.nonzero_count[j]++] = m;
            } else {
                profile.zero_nodes[j][profile.zero_count[j]++] = m;
            }
            profile.all_finite[j] = profile.all_finite[j] && std::isfinite(i[j][m]);
        }
        profile.all_nonzero[j] = profile.nonzero_count[j] == input_count;
    }
}

bool is_negative_zero(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == 0x80000000u;
}

// One term of an input-to-hidden gradient added to its running sum.
void add_input_term(float &sum, extended prefix, float input) {
    sum = steps::add_input_to_hidden_term(sum, prefix, input);
}

// A skipped zero term still turns a -0 sum into +0 when it is +0: such a sum
// gets its term after all. Sums are -0 rarely, so this is a scan of bits.
void add_zero_terms_to_negative_zeros(float *sums, extended prefix, int j, const int *nodes,
                                      int count) {
    for (int slot = 0; slot < count; ++slot) {
        const int m = nodes[slot];
        if (is_negative_zero(sums[m])) {
            add_input_term(sums[m], prefix, i[j][m]);
        }
    }
}

// The running sums of the gradient of w[m][n] for every input node m into hidden node n,
// before the final negation. sums[m] must be +0 on entry.
void sum_input_to_hidden_terms(int n, const extended (*error_term)[node_slots],
                               const input_profile &profile, float *sums) {
    for (int j = 1; j <= num_of_train_egs; ++j) {
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            // The first six factors: error term, w[n][k], h, 1 - h.
            const extended prefix = steps::input_to_hidden_prefix(error_term[j][k], w[n][k], h[j][n]);
            const bool finite = is_finite(prefix);
            if (finite && prefix == extended{0} && profile.all_finite[j]) {
                // Every term is a zero.
                add_zero_terms_to_negative_zeros(sums, prefix, j, profile.nonzero_nodes[j],
                                                 profile.nonzero_count[j]);
                add_zero_terms_to_negative_zeros(sums, prefix, j, profile.zero_nodes[j],
                                                 profile.zero_count[j]);
                continue;
            }
            if (!finite || profile.all_nonzero[j]) {
                // Every term counts: a non-finite prefix must reach every sum,
                // even through a zero input.
                for (int m = first_node_in_input; m <= last_node_in_input; ++m) {
                    add_input_term(sums[m], prefix, i[j][m]);
                }
            } else {
                // Zero inputs give zero terms; the rest in ascending node
                // order (each sum is separate: only the order within one
                // matters).
                for (int slot = 0; slot < profile.nonzero_count[j]; ++slot) {
                    const int m = profile.nonzero_nodes[j][slot];
                    add_input_term(sums[m], prefix, i[j][m]);
                }
                add_zero_terms_to_negative_zeros(sums, prefix, j, profile.zero_nodes[j],
                                                 profile.zero_count[j]);
            }
        }
    }
}

// The running sums of the gradient of w[m][n] for every hidden node m into output node n,
// before the final negation: o * (1 - o) * h * (t - o). sums[m] must be +0.
void sum_hidden_to_output_terms(int n, float *sums) {
    for (int j = 1; j <= num_of_train_egs; ++j) {
        const extended slope = steps::output_slope(o[j][n]);
        const extended difference = steps::output_difference(t[j][n], o[j][n]);
        for (int m = first_node_in_hidden; m <= last_node_in_hidden; ++m) {
            sums[m] = steps::add_hidden_to_output_term(sums[m], slope, h[j][m], difference);
        }
    }
}

void fill_error_terms(extended (*error_term)[node_slots]) {
    for (int j = 1; j <= num_of_train_egs; ++j) {
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            error_term[j][k] = steps::output_error_term(t[j][k], o[j][k]);
        }
    }
}

// This cycle's change of every weight of one block, from its gradient (the
// negated sum) and its previous change.
void change_block(const float (*sums)[node_slots], float (*weight_diff)[node_slots],
                  int first_from, int last_from, int first_to, int last_to) {
    const float rate = learn_rate;
    const float kept = momentum;
    for (int m = first_from; m <= last_from; ++m) {
        for (int n = first_to; n <= last_to; ++n) {
            const float gradient = -sums[m][n];
            weight_diff[m][n] = steps::weight_change(gradient, old_weight_diff[m][n], rate, kept);
        }
    }
}

// Moves each weight of one block by its change and keeps the change as the
// next cycle's momentum term.
void move_block(const float (*weight_diff)[node_slots], int first_from, int last_from,
                int first_to, int last_to) {
    for (int m = first_from; m <= last_from; ++m) {
        for (int n = first_to; n <= last_to; ++n) {
            w[m][n] = steps::moved_weight(w[m][n], weight_diff[m][n]);
            old_weight_diff[m][n] = weight_diff[m][n];
        }
    }
}

} // namespace

void update_weights(const float (*sums)[node_slots]) {
    assert(layers_in_bounds());
    // This cycle's change of every weight of both blocks, indexed like w. All
    // changes are formed before any weight moves.
    float weight_diff[node_slots][node_slots];
    change_block(sums, weight_diff, first_node_in_input, last_node_in_input, first_node_in_hidden,
                 last_node_in_hidden);
    change_block(sums, weight_diff, first_node_in_hidden, last_node_in_hidden,
                 first_node_in_output, last_node_in_output);
    move_block(weight_diff, first_node_in_input, last_node_in_input, first_node_in_hidden,
               last_node_in_hidden);
    move_block(weight_diff, first_node_in_hidden, last_node_in_hidden, first_node_in_output,
               last_node_in_output);
}

void alterweight() {
    assert(layers_in_bounds());
    // The running sums of every gradient of both blocks, indexed like w.
    float sums[node_slots][node_slots];

    extended error_term[example_rows][node_slots];
    fill_error_terms(error_term);
    input_profile profile;
    profile_inputs(profile);
    for (int n = first_node_in_hidden; n <= last_node_in_hidden; ++n) {
        float node_sums[node_slots] = {};
        sum_input_to_hidden_terms(n, error_term, profile, node_sums);
        for (int m = first_node_in_input; m <= last_node_in_input; ++m) {
            sums[m][n] = node_sums[m];
        }
    }
    for (int n = first_node_in_output; n <= last_node_in_output; ++n) {
        float node_sums[node_slots] = {};
        sum_hidden_to_output_terms(n, node_sums);
        for (int m = first_node_in_hidden; m <= last_node_in_hidden; ++m) {
            sums[m][n] = node_sums[m];
        }
    }
    update_weights(sums);
}

} // namespace kerno
