// A double's 64 bits and back, units in the last place and float midpoints,
// for the tests of the rounding certificates.
#pragma once

#include <cmath>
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

// y moved by `units` units in the last place of the double (same binade).
inline double moved(double y, std::int64_t units) {
    return with_bits(bits_of(y) + static_cast<std::uint64_t>(units));
}

// The float midpoint above a positive finite f, in double (exact there).
inline double midpoint_above(float f) {
    return static_cast<double>(f) +
           std::ldexp(static_cast<double>(std::nextafter(f, HUGE_VALF) - f), -1);
}

} // namespace kerno::test_helpers
