// What a trained network learnt, for a class: both weight blocks and every
// example's hidden and output activations beside its targets, as terminal
// text and as the picture of --svg (the other pictures are in pictures.h).
#pragma once

#include <string>
#include <vector>

#include "engine/network_state.h"

namespace kerno::tool {

// One column group of the activation grid: a layer of nodes and its values
// per example (the hidden and output activations, and the targets of a
// "train" definition).
struct column_group {
    const char *name;
    int first, last;
    const float (*values)[node_slots];
};
std::vector<column_group> activation_groups();

// Both run on the network in the current state, after a forward pass over
// every example (the caller runs it).
std::string show_text(const std::string &definition);
std::string show_svg(const std::string &definition);

} // namespace kerno::tool
