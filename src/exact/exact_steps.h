// The steps that the vector learning cycle cannot certify, taken in the
// engine's own extended arithmetic: each returns exactly what the engine
// stores for that step. Compiled without the vector instruction set; the
// scalar certified cycle uses them too.
#pragma once

#include "engine/network_state.h"

namespace kerno::exact_steps {

// 1 / (1 + exp(-net_input)): exp in double, the rest in the extended format.
float sigmoid(float net_input);

// One term added to the running sum of a net input: weight * activation.
float add_net_input_term(float sum, float weight, float activation);

// One term added to a running sum of an input-to-hidden gradient: the term of
// example train_eg and output node output_node for the weight from
// input_node to hidden_node.
float add_input_to_hidden_term(float sum, int train_eg, int output_node, int hidden_node,
                               int input_node);

// One term added to a running sum of a hidden-to-output gradient: the term of
// example train_eg for the weight from hidden_node to output_node.
float add_hidden_to_output_term(float sum, int train_eg, int output_node, int hidden_node);

// One term added to the running sum of the error: (out - target)^2.
float add_error_term(float sum, float out, float target);

// The change of one weight: gradient * learn_rate plus the previous change *
// momentum.
float weight_change(float gradient, float previous_change);

// A weight moved by its change: weight - change.
float moved_weight(float weight, float change);

// One batch update of both weight blocks from their running gradient sums
// (before the negation), indexed like w: every change is formed before any
// weight moves.
void apply_gradient_sums(const float (*sums)[node_slots]);

} // namespace kerno::exact_steps
