// The x87 80-bit extended format in software, for machines whose long double
// is another format: the same encoding, and the same results bit for bit, for
// the operations the engine uses. Nothing else (no exp, no printing) lives here.
#pragma once

#include <cstdint>

namespace kerno {

// Sign, 15-bit exponent biased by 16383, 64-bit significand with an explicit
// integer bit; every result rounded to nearest, ties to even, with gradual
// underflow, infinities and NaN. The fields are the encoding, laid out as the
// x87 stores it in memory on a little-endian machine; every value this type
// produces is canonical (the integer bit is set exactly when the exponent
// field is neither 0 nor all ones, or the value is an infinity or a NaN).
//
// NaN: an invalid operation gives the x87's default NaN, and a NaN operand
// is passed on quieted, but the sign and payload of a NaN are not part of any
// result the program keeps: rounding to float gives the one quiet NaN
// 0x7FC00000 (see round_to_float in extended.h).
struct soft_extended {
    std::uint64_t significand;
    std::uint16_t sign_exponent;

    soft_extended() = default;
    // Conversions into the format are exact.
    explicit soft_extended(float value);
    explicit soft_extended(double value);
    explicit soft_extended(int value);
    // Rounds once to float, to nearest even, with gradual underflow; any NaN
    // gives 0x7FC00000.
    explicit operator float() const;

    static soft_extended from_encoding(std::uint64_t significand, std::uint16_t sign_exponent);
};

soft_extended operator+(soft_extended a, soft_extended b);
soft_extended operator-(soft_extended a, soft_extended b);
soft_extended operator*(soft_extended a, soft_extended b);
soft_extended operator/(soft_extended a, soft_extended b);

// IEEE comparisons: a NaN is unordered (only != holds), +0 equals -0.
bool operator==(soft_extended a, soft_extended b);
bool operator<(soft_extended a, soft_extended b);
inline bool operator!=(soft_extended a, soft_extended b) {
    return !(a == b);
}
inline bool operator>(soft_extended a, soft_extended b) {
    return b < a;
}
inline bool operator<=(soft_extended a, soft_extended b) {
    return a < b || a == b;
}
inline bool operator>=(soft_extended a, soft_extended b) {
    return b < a || a == b;
}

inline bool is_finite(soft_extended x) {
    return (x.sign_exponent & 0x7FFF) != 0x7FFF;
}

} // namespace kerno
