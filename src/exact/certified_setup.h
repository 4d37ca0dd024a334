// What the two certified cycles (scalar and vector) share before their own
// arithmetic: the network's shape, the test of whether a cycle may be
// certified at all, and the power-of-two test of the forward sums. An
// ordinary unit, compiled for the base instruction set.
#pragma once

#include <cstdint>
#include <cstring>

namespace kerno::certified {

// Each layer as its first node and its number of nodes; examples 1..examples.
struct shape {
    int first_input, inputs, first_hidden, hidden, first_output, outputs, examples;
};

shape current_shape();

// Whether a certified cycle may run at all: every layer and example present,
// finite patterns and weights, and net inputs whose partial sums stay below
// 2^125 (each is at most the number of lower nodes times the largest |w a|,
// with activations at most 1, or at most the largest pattern). Taken from
// the weights as they stand before each cycle, so it holds for any learning
// rate and momentum: whatever the last update made of the weights is seen
// here first.
bool cycle_in_range(const shape &s);

// Whether a float is +-0 or a power of two (normal or subnormal): then a
// product a w with a float w has at most 24 bits, and a net-input step needs
// no midpoint test (scalar_certificate.h, vector_certificate.h). Inline: the
// forward sums ask it of every activation.
inline bool power_of_two_or_zero(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7FFFFFFFu) == 0 || ((bits & 0x007FFFFFu) == 0 && (bits & 0x7F800000u) != 0);
}

} // namespace kerno::certified
