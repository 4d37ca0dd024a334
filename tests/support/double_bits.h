// A double's 64 bits and back, for tests that step a value by units in the
// last place or build one next to a float midpoint.
#pragma once

#include <cstdint>
#include <cstring>

namespace kerno::test_helpers {

inline double with_bits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline std::uint64_t bits_of(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace kerno::test_helpers
