// What a trained network learnt, for a class: both weight blocks and every
// example's hidden and output activations beside its targets, as terminal
// text and as the picture of --svg (the other pictures are in pictures.h).
#pragma once

#include <string>

namespace kerno::tool {

// Both run on the network in the current state, after a forward pass over
// every example (the caller runs it).
std::string show_text(const std::string &definition);
std::string show_svg(const std::string &definition);

} // namespace kerno::tool
