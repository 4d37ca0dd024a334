// The forward pass: the activation of one hidden or output unit for one
// example, from the weights and the activations of the layer below.
#pragma once

namespace kerno {

// Stores the activation of every example's hidden nodes into h (from i and
// w), then of every example's output nodes into o (from h and w): all hidden
// activations of all examples come before the first output activation. Each
// node's net input is its own running sum over the layer below, in ascending
// node order (rounding_steps.h); the nodes of a layer are summed side by
// side, which changes no rounding.
void forward_pass_all_examples();

} // namespace kerno
