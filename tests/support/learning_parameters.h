// Learning rates and momenta drawn over the admitted range, edges included,
// for the tests and fuzz targets that compare the cycle paths: every path must
// stay exact for any rate and momentum that learning_parameters_admitted takes.
#pragma once

#include <cmath>
#include <cstdint>

namespace kerno::test_helpers {

// The largest float below 1: the momentum nearest to the excluded 1.
inline constexpr float largest_momentum = 0x1.fffffep-1f;

// A rate in (0, 16] from 32 random bits: one draw in sixteen each the edges 16
// and the smallest subnormal, and the program's 0.5; else evenly over (0, 16]
// or, for small rates, evenly over the exponents 2^-40 .. 2^3.
inline float drawn_rate(std::uint32_t bits) {
    const std::uint32_t rest = bits >> 4;
    switch (bits % 16) {
    case 0:
        return 16.0f;
    case 1:
        return 0x1p-149f;
    case 2:
        return 0.5f;
    default:
        break;
    }
    const float fraction = static_cast<float>(rest % (1u << 23) + 1) * 0x1p-23f; // (0, 1]
    if (bits % 16 < 10) {
        return 16.0f * fraction;
    }
    const int exponent = static_cast<int>((rest >> 23) % 44) - 40; // -40 .. 3
    return std::ldexp(1.0f + (fraction - 0x1p-23f), exponent);     // below 2^4
}

// A momentum in [0, 1) from 32 random bits: one draw in sixteen each the edges
// 0 and the largest float below 1, and the program's 0.9; else evenly over
// [0, 1) in steps of 2^-24.
inline float drawn_momentum(std::uint32_t bits) {
    switch (bits % 16) {
    case 0:
        return 0.0f;
    case 1:
        return largest_momentum;
    case 2:
        return 0.9f;
    default:
        return static_cast<float>(bits >> 8) * 0x1p-24f;
    }
}

} // namespace kerno::test_helpers
