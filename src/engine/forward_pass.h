// The forward pass: the activation of one hidden or output unit for one
// example, from the weights and the activations of the layer below.
#pragma once

namespace kerno {

// The two steps of a unit, which every activation the engine stores is made
// of (and which kernotool's trace prints one by one):
// one term added to the running sum of a net input, weight * activation
// formed in the extended format and the sum rounded to float;
float add_net_input_term(float sum, float weight, float activation);
// and the activation of a net input, 1 / (1 + exp(-net_input)): exp in
// double, the rest in the extended format, rounded to float.
float sigmoid(float net_input);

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
