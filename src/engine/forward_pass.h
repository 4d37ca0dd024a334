// The forward pass: the activation of one hidden or output unit for one
// example, from the weights and the activations of the layer below.
#pragma once

namespace kerno {

// Activation of hidden node `node` for example `train_eg`, from i and w.
float output_h(int node, int train_eg);
// Activation of output node `node` for example `train_eg`, from row
// train_eg of h and from w; that row must already hold this example's
// hidden activations.
float output_o(int node, int train_eg);

// Stores output_h for every example and hidden node into h, then output_o for
// every example and output node into o: all hidden activations of all
// examples come before the first output activation. The run calls only this:
// it forms a layer's nodes side by side with the very roundings of
// output_h and output_o, which remain the one-node form of the same rule.
void forward_pass_all_examples();

} // namespace kerno
