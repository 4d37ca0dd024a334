// Running a network on examples with targets it was not trained on: each
// example's outputs beside its targets and squared error, and for one-hot
// targets the winner, the accuracy and a confusion table.
#pragma once

#include <string>

namespace kerno::tool {

// For the network in the current state, after a forward pass over every
// example of a definition whose patterns carry targets.
std::string held_out_report(const std::string &definition);

} // namespace kerno::tool
