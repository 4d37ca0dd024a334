// Bits of floats and doubles, units in the last place, float midpoints and
// the near-midpoint gradient steps of the certificate tests: every test's bit
// helpers, once.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace kerno::test_helpers {

// A float's 32 bits: floats are compared by bit pattern.
inline std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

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

// A gradient step near a float midpoint, for both certificate tests: y0 some
// units of the double (up to 2^15 either way) from the midpoint above a float
// of any binade in 2^-30 .. 2^30, a float sum up to 2^24 times larger and of
// either sign (so that terms cancel), and a float x in [1, 2). Each test
// forms the term p x that lands near y0 from these in its own way.
struct near_midpoint_step {
    double y0;
    float sum;
    float x;
};

inline near_midpoint_step draw_near_midpoint_step(std::mt19937_64 &generator) {
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(generator);
    };
    const auto f =
        static_cast<float>(std::ldexp(uniform(1.0, 2.0), static_cast<int>(uniform(-30, 30))));
    const auto offset = static_cast<std::int64_t>(uniform(-32768.0, 32768.0));
    const double y0 = moved(midpoint_above(f), offset);
    const auto sum = static_cast<float>(-y0 * uniform(-1.0, 1.0) *
                                        std::ldexp(1.0, static_cast<int>(uniform(0, 24))));
    const auto x = static_cast<float>(uniform(1.0, 2.0));
    return {y0, sum, x};
}

} // namespace kerno::test_helpers
