// One learning cycle, step by step, for a class: every net input with its
// weights and activations written in, every sigmoid, error term, gradient,
// change and new weight, and the error sum, each number the one the engine
// stores. The values are formed by the engine's own step functions and checked
// against its batch cycle before a line is printed.
#pragma once

#include <string>

namespace kerno::tool {

struct trace_request {
    int cycle = 1;        // the cycle traced; those before it are trained
    int example = 0;      // the forward pass and error terms of this example; 0: all
    int weight_from = -1; // follow one weight (its gradient term by term)...
    int weight_to = -1;
    int node = -1;         // ...or one node; -1: neither
    std::string from_file; // the weights file, named in the heading
};

// The network is loaded, with its weights and the learning rate and momentum
// set. Trains request.cycle - 1 cycles as kerno does, then traces the next
// one into `text`. Returns false with the reason in `why` when kerno's
// training completes before that cycle, or (a fault) when a traced value
// differs from the engine's cycle.
bool trace_cycle(const trace_request &request, const std::string &definition, std::string &text,
                 std::string &why);
// The same trace when the network already holds the weights and previous
// changes that request.cycle - 1 cycles of kerno's run left (the page's lab
// keeps them from its run): no cycle is trained first. The state is left as
// the traced cycle leaves it.
bool trace_next_cycle(const trace_request &request, const std::string &definition,
                      std::string &text, std::string &why);

} // namespace kerno::tool
