// The x87 80-bit extended format in software, for machines whose long double
// is another format: the same encoding, and the same results bit for bit, for
// the operations the engine uses. Nothing else (no exp, no printing) lives here.
#pragma once

#include <cstdint>
#include <cstring>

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

    // Every case, out of line; the operators below take a short path inline
    // when both operands and the result are normal, and these otherwise.
    static soft_extended add(soft_extended a, soft_extended b, bool subtract);
    static soft_extended multiply(soft_extended a, soft_extended b);
    static soft_extended widen_float(float value);
    float round_to_float() const;
};

inline soft_extended soft_extended::from_encoding(std::uint64_t significand,
                                                  std::uint16_t sign_exponent) {
    soft_extended x;
    x.significand = significand;
    x.sign_exponent = sign_exponent;
    return x;
}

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

// ---------------------------------------------------------------------------
// The short paths: normal operands, exact 128-bit intermediates, one rounding
// to nearest even, and a normal result; anything else goes the long way.

namespace soft_detail {

constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t half = std::uint64_t{1} << 63;
constexpr int exponent_bias = 16383;

inline int field_of(soft_extended x) {
    return x.sign_exponent & 0x7FFF;
}
inline bool is_normal(soft_extended x) {
    return static_cast<unsigned>(field_of(x) - 1) < 0x7FFEu;
}

// Rounds significand:extra to the significand, to nearest even; a carry out
// of the top bit moves the exponent field. True when the result is normal.
inline bool round_normal(std::uint64_t &significand, std::uint64_t extra, int &field) {
    if (extra > half || (extra == half && (significand & 1) != 0)) {
        if (++significand == 0) {
            significand = integer_bit;
            ++field;
        }
    }
    return field >= 1 && field <= 0x7FFE;
}

inline int leading_zeros(std::uint64_t x) { // x != 0
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_clzll(x);
#else
    int n = 0;
    for (; (x & integer_bit) == 0; x <<= 1) {
        ++n;
    }
    return n;
#endif
}

} // namespace soft_detail

inline soft_extended::soft_extended(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const auto field = static_cast<int>((bits >> 23) & 0xFFu);
    if (field == 0 || field == 0xFF) {
        *this = widen_float(value);
        return;
    }
    significand = soft_detail::integer_bit | static_cast<std::uint64_t>(bits & 0x7FFFFFu) << 40;
    sign_exponent = static_cast<std::uint16_t>((bits >> 16 & 0x8000u) |
                                               static_cast<unsigned>(field - 127 + 16383));
}

inline soft_extended::operator float() const {
    using namespace soft_detail;
    const int exponent = field_of(*this) - exponent_bias;
    if (is_normal(*this) && exponent >= -126 && exponent <= 127) {
        std::uint64_t m = significand >> 40;
        const std::uint64_t extra = significand << 24;
        int float_field = exponent + 127;
        if (extra > half || (extra == half && (m & 1) != 0)) {
            if (++m == std::uint64_t{1} << 24) {
                m >>= 1;
                ++float_field;
            }
        }
        if (float_field < 255) {
            const std::uint32_t bits = (sign_exponent & 0x8000u) << 16 |
                                       static_cast<std::uint32_t>(float_field) << 23 |
                                       static_cast<std::uint32_t>(m & 0x7FFFFFu);
            float value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
    }
    return round_to_float();
}

inline soft_extended add_or_subtract(soft_extended a, soft_extended b, bool subtract) {
    using namespace soft_detail;
    if (is_normal(a) && is_normal(b)) {
        soft_extended x = a;
        soft_extended y = b;
        y.sign_exponent = static_cast<std::uint16_t>(y.sign_exponent ^ (subtract ? 0x8000 : 0));
        if (field_of(y) > field_of(x) ||
            (field_of(y) == field_of(x) && y.significand > x.significand)) {
            const soft_extended larger = y;
            y = x;
            x = larger;
        }
        // x is the larger in magnitude; less than 64 bits apart, y's shifted
        // significand fits hi:lo exactly.
        const int distance = field_of(x) - field_of(y);
        if (distance < 64) {
            const std::uint64_t y_hi = y.significand >> distance;
            const std::uint64_t y_lo = distance == 0 ? 0 : y.significand << (64 - distance);
            int field = field_of(x);
            std::uint64_t hi = 0;
            std::uint64_t lo = 0;
            bool usable = true;
            if (((x.sign_exponent ^ y.sign_exponent) & 0x8000) == 0) {
                hi = x.significand + y_hi;
                lo = y_lo;
                if (hi < x.significand) { // one bit more
                    lo = (hi << 63) | (lo >> 1) | (lo & 1);
                    hi = (hi >> 1) | integer_bit;
                    ++field;
                }
            } else {
                lo = 0 - y_lo;
                hi = x.significand - y_hi - (y_lo != 0 ? 1 : 0);
                if (hi == 0) {
                    usable = false; // an exact zero or a deep cancellation
                } else {
                    const int shift = leading_zeros(hi);
                    if (shift > 0) {
                        hi = (hi << shift) | (lo >> (64 - shift));
                        lo <<= shift;
                        field -= shift;
                    }
                }
            }
            if (usable && round_normal(hi, lo, field)) {
                return soft_extended::from_encoding(
                    hi, static_cast<std::uint16_t>((x.sign_exponent & 0x8000) | field));
            }
        }
    }
    return soft_extended::add(a, b, subtract);
}

inline soft_extended operator+(soft_extended a, soft_extended b) {
    return add_or_subtract(a, b, false);
}

inline soft_extended operator-(soft_extended a, soft_extended b) {
    return add_or_subtract(a, b, true);
}

inline soft_extended operator*(soft_extended a, soft_extended b) {
#if defined(__SIZEOF_INT128__)
    using namespace soft_detail;
    if (is_normal(a) && is_normal(b)) {
        __extension__ typedef unsigned __int128 u128;
        const u128 product = static_cast<u128>(a.significand) * b.significand;
        auto hi = static_cast<std::uint64_t>(product >> 64);
        auto lo = static_cast<std::uint64_t>(product);
        int field = field_of(a) + field_of(b) - exponent_bias + 1;
        if ((hi & integer_bit) == 0) {
            hi = (hi << 1) | (lo >> 63);
            lo <<= 1;
            --field;
        }
        if (round_normal(hi, lo, field)) {
            return soft_extended::from_encoding(
                hi,
                static_cast<std::uint16_t>(((a.sign_exponent ^ b.sign_exponent) & 0x8000) | field));
        }
    }
#endif
    return soft_extended::multiply(a, b);
}

} // namespace kerno
