// A function called through a pointer that neither the compiler nor the
// WebAssembly optimiser sees through, so that it stays a function of its own
// and is never inlined into its caller. Under V8 (node and the page) a
// WebAssembly function runs in the baseline tier until a later call finds its
// optimised code: inlined into a long-running caller (the training loop, a
// cycle's gradient pass, the dialogue), hot code would run in that tier for as
// long as the caller runs, and make the caller a large function to compile
// again. Natively the load and the indirect call cost nothing measurable
// (docs/development.md has the figures).
#pragma once

namespace kerno {

template <typename Function> Function *apart(Function *function) {
    Function *volatile const pointer = function;
    return pointer;
}

} // namespace kerno
