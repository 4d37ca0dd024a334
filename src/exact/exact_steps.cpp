// The certified cycles' exact gradient steps: the engine's factors and
// steps, looked up in the network state.
#include "exact/exact_steps.h"

#include "engine/network_state.h"
#include "engine/rounding_steps.h"

namespace kerno::exact_steps {

// The node arguments are the network's own numbers, as in w and h, not the zero-based columns of
// gradient_factors. It reads w as it stands, so a cycle's gradient steps must precede
// certified_update.
float add_input_to_hidden_term(float sum, int train_eg, int output_node, int hidden_node,
                               int input_node) {
    // Kept in extended: storing it as float would add a rounding.
    const extended prefix = steps::input_to_hidden_prefix(
        steps::output_error_term(t[train_eg][output_node], o[train_eg][output_node]),
        w[hidden_node][output_node], h[train_eg][hidden_node]);
    return steps::add_input_to_hidden_term(sum, prefix, i[train_eg][input_node]);
}

// No weight enters this term, so it doesn't depend on the update order.
float add_hidden_to_output_term(float sum, int train_eg, int output_node, int hidden_node) {
    const float out = o[train_eg][output_node];
    const float target = t[train_eg][output_node];
    return steps::add_hidden_to_output_term(sum, steps::output_slope(out), h[train_eg][hidden_node],
                                            steps::output_difference(target, out));
}

} // namespace kerno::exact_steps
