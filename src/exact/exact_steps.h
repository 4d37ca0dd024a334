// The gradient steps that a certified cycle could not certify, taken by the
// engine's own rounding steps (engine/rounding_steps.h) from the network
// state: each returns exactly what the engine's running sum holds after that
// term. The other steps (net input, sigmoid, error, change and move) need no
// state beyond their operands, and the cycles call them from rounding_steps.h
// directly.
#pragma once

namespace kerno::exact_steps {

// One term added to a running sum of an input-to-hidden gradient: the term of
// example train_eg and output node output_node for the weight from
// input_node to hidden_node.
float add_input_to_hidden_term(float sum, int train_eg, int output_node, int hidden_node,
                               int input_node);

// One term added to a running sum of a hidden-to-output gradient: the term of
// example train_eg for the weight from hidden_node to output_node.
float add_hidden_to_output_term(float sum, int train_eg, int output_node, int hidden_node);

} // namespace kerno::exact_steps
