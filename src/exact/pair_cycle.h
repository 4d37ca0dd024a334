// The learning cycle in two double lanes (pair_certificate.h), identical to
// the bit with the engine's: the scalar certified cycle's certificates, two
// sums at a time. Built where the compiler has a vector of two doubles:
// WebAssembly with SIMD, ARM64, x86-64.
#pragma once

#include "exact/certified_setup.h" // fallback_tally

namespace kerno {

// Whether this build has the pair cycle; where it has not, pair_learning_cycle
// is the engine's cycle, counted as one left to the engine.
bool pair_cycle_supported();

// Forward pass, update and error of one cycle, as learning_cycle.
float pair_learning_cycle(fallback_tally *tally = nullptr);

} // namespace kerno
