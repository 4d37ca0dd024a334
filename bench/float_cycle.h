// A plain float implementation of the same learning rule (batch
// back-propagation with momentum, sigmoid units, no bias, error summed over
// every example and output node), written the way one would by hand: float
// throughout, each node's error term computed once per example, expf. Not
// exact: it anchors the benchmark's table, to say what the exact paths cost
// against ordinary float code on the same network.
#pragma once

namespace kerno::bench {

// Copies the layers, the examples, the weights and the last weight changes of
// the shared network state.
void float_cycle_set_up();
// One cycle: forward pass over all examples, update, the error measured on the
// activations from before the update.
float float_learning_cycle();

} // namespace kerno::bench
