// The software extended format: unpacking to a normalised significand and an
// unbiased exponent, the exact operation on 128-bit intermediates, and one
// rounding routine shared by every operation.
#include "exact/soft_extended.h"

#include <cstring>

namespace kerno {

namespace {

using u64 = std::uint64_t;
// integer_bit, half (of the 64 bits below the significand), exponent_bias and
// leading_zeros are the header's, shared with its short paths.
using soft_detail::exponent_bias;
using soft_detail::half;
using soft_detail::integer_bit;
using soft_detail::leading_zeros;

constexpr int all_ones_exponent = 0x7FFF;
constexpr u64 quiet_bit = u64{1} << 62;
#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 u128; // GCC and Clang: one instruction each way
#endif

// ---------------------------------------------------------------------------
// 128-bit helpers: a value hi:lo, lo the less significant word.

// Shifts hi:lo right by n bits; any bit shifted out is ORed into bit 0 of lo,
// so that lo still tells below, at or above one half.
void shift_right_sticky(u64 &hi, u64 &lo, int n) {
    if (n == 0) {
        return;
    }
    if (n < 64) {
        const u64 lost = lo << (64 - n);
        lo = (hi << (64 - n)) | (lo >> n) | (lost != 0 ? 1 : 0);
        hi >>= n;
    } else if (n == 64) {
        lo = hi | (lo != 0 ? 1 : 0);
        hi = 0;
    } else if (n < 128) {
        const u64 lost = (hi << (128 - n)) | lo;
        lo = (hi >> (n - 64)) | (lost != 0 ? 1 : 0);
        hi = 0;
    } else {
        lo = (hi | lo) != 0 ? 1 : 0;
        hi = 0;
    }
}

void multiply_64x64(u64 a, u64 b, u64 &hi, u64 &lo) {
#if defined(__SIZEOF_INT128__)
    const u128 product = static_cast<u128>(a) * b;
    hi = static_cast<u64>(product >> 64);
    lo = static_cast<u64>(product);
#else
    const u64 a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32;
    const u64 b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
    const u64 low = a_lo * b_lo;
    const u64 middle1 = a_hi * b_lo;
    const u64 middle2 = a_lo * b_hi;
    const u64 high = a_hi * b_hi;
    const u64 cross = (low >> 32) + (middle1 & 0xFFFFFFFFu) + (middle2 & 0xFFFFFFFFu);
    lo = (cross << 32) | (low & 0xFFFFFFFFu);
    hi = high + (middle1 >> 32) + (middle2 >> 32) + (cross >> 32);
#endif
}

// (hi:lo) / d for hi < d: the 64-bit quotient, and the remainder.
u64 divide_128_by_64(u64 hi, u64 lo, u64 d, u64 &remainder) {
#if defined(__SIZEOF_INT128__)
    const u128 dividend = (static_cast<u128>(hi) << 64) | lo;
    remainder = static_cast<u64>(dividend % d);
    return static_cast<u64>(dividend / d);
#else
    u64 quotient = 0;
    for (int bit = 0; bit < 64; ++bit) {
        const bool carry = (hi & integer_bit) != 0;
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        quotient <<= 1;
        if (carry || hi >= d) {
            hi -= d;
            quotient |= 1;
        }
    }
    remainder = hi;
    return quotient;
#endif
}

// ---------------------------------------------------------------------------
// Unpacked values.

enum class kind { zero, finite, infinity, nan };

// A finite nonzero value is significand * 2^(exponent - 63) with the
// significand's top bit set, whatever the encoding (subnormals included).
struct unpacked {
    kind what;
    bool negative;
    int exponent;
    u64 significand;
};

unpacked unpack(soft_extended x) {
    const bool negative = (x.sign_exponent & 0x8000) != 0;
    const int field = x.sign_exponent & all_ones_exponent;
    if (static_cast<unsigned>(field - 1) < all_ones_exponent - 1u) { // normal: the common case
        return {kind::finite, negative, field - exponent_bias, x.significand};
    }
    if (field == all_ones_exponent) {
        return {(x.significand << 1) == 0 ? kind::infinity : kind::nan, negative, 0, x.significand};
    }
    if (x.significand == 0) {
        return {kind::zero, negative, 0, 0};
    }
    const int shift = leading_zeros(x.significand);
    const int exponent = (field == 0 ? 1 : field) - exponent_bias - shift;
    return {kind::finite, negative, exponent, x.significand << shift};
}

soft_extended encode(bool negative, int field, u64 significand) {
    return soft_extended::from_encoding(
        significand, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field));
}

soft_extended zero(bool negative) {
    return encode(negative, 0, 0);
}
soft_extended infinity(bool negative) {
    return encode(negative, all_ones_exponent, integer_bit);
}
// The x87's answer to an invalid operation.
soft_extended default_nan() {
    return encode(true, all_ones_exponent, integer_bit | quiet_bit);
}

// A NaN operand is passed on quieted; of two, the one with the larger
// significand, as the x87 does.
soft_extended pass_nan(soft_extended a, soft_extended b, bool a_is_nan, bool b_is_nan) {
    soft_extended chosen = a;
    if (!a_is_nan || (b_is_nan && b.significand > a.significand)) {
        chosen = b;
    }
    chosen.significand |= quiet_bit;
    return chosen;
}

// Rounds significand:extra * 2^(exponent - 63) (significand normalised, extra
// the 64 bits below it) to the format: nearest, ties to even, subnormal below
// the smallest normal exponent, infinity above the largest.
soft_extended round_and_encode(bool negative, int exponent, u64 significand, u64 extra) {
    int field = exponent + exponent_bias;
    if (field <= 0) {
        shift_right_sticky(significand, extra, 1 - field);
        field = 0;
    }
    if (extra > half || (extra == half && (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) { // carried out of the top bit
            significand = integer_bit;
            ++field;
        } else if (field == 0 && (significand & integer_bit) != 0) {
            field = 1; // a subnormal rounded up to the smallest normal
        }
    }
    if (field >= all_ones_exponent) {
        return infinity(negative);
    }
    return encode(negative, field, significand);
}

// ---------------------------------------------------------------------------
// Addition of a and b, b's sign flipped when `subtract`.

soft_extended add(soft_extended a_bits, soft_extended b_bits, bool subtract) {
    unpacked a = unpack(a_bits);
    unpacked b = unpack(b_bits);
    if (a.what == kind::nan || b.what == kind::nan) {
        return pass_nan(a_bits, b_bits, a.what == kind::nan, b.what == kind::nan);
    }
    b.negative = b.negative != subtract;
    if (a.what == kind::infinity) {
        if (b.what == kind::infinity && a.negative != b.negative) {
            return default_nan();
        }
        return infinity(a.negative);
    }
    if (b.what == kind::infinity) {
        return infinity(b.negative);
    }
    if (a.what == kind::zero && b.what == kind::zero) {
        // Round to nearest: -0 only when both are -0.
        return zero(a.negative && b.negative);
    }
    if (b.what == kind::zero) {
        return a_bits;
    }
    if (a.what == kind::zero) {
        b_bits.sign_exponent =
            static_cast<std::uint16_t>((b_bits.sign_exponent & 0x7FFF) | (b.negative ? 0x8000 : 0));
        return b_bits;
    }
    // a is the larger in magnitude.
    if (b.exponent > a.exponent || (b.exponent == a.exponent && b.significand > a.significand)) {
        const unpacked larger = b;
        b = a;
        a = larger;
    }
    u64 b_hi = b.significand;
    u64 b_lo = 0;
    // The exponents of unpacked values differ by less than 2^16.
    shift_right_sticky(b_hi, b_lo, a.exponent - b.exponent);
    int exponent = a.exponent;
    u64 hi = 0;
    u64 lo = 0;
    if (a.negative == b.negative) {
        lo = b_lo;
        hi = a.significand + b_hi;
        if (hi < a.significand) { // the sum reached 2^64: one bit more
            lo = (hi << 63) | (lo >> 1) | (lo & 1);
            hi = (hi >> 1) | integer_bit;
            ++exponent;
        }
    } else {
        // The sticky bit stands for a nonzero tail: when it is set the shift
        // was at least 2, so the difference needs at most one bit of
        // normalisation and the sticky bit stays far below the rounding bit.
        lo = 0 - b_lo;
        hi = a.significand - b_hi - (b_lo != 0 ? 1 : 0);
        if (hi == 0 && lo == 0) {
            return zero(false); // x - x is +0 when rounding to nearest
        }
        const int shift = hi != 0 ? leading_zeros(hi) : 64 + leading_zeros(lo);
        if (shift >= 64) {
            hi = lo << (shift - 64);
            lo = 0;
        } else if (shift > 0) {
            hi = (hi << shift) | (lo >> (64 - shift));
            lo <<= shift;
        }
        exponent -= shift;
    }
    return round_and_encode(a.negative, exponent, hi, lo);
}

} // namespace

// ---------------------------------------------------------------------------
// Conversions.

namespace {
// A binary format narrower than this one: fraction_bits below the implicit
// integer bit, and the exponent bias; every value is exactly representable.
soft_extended widen(u64 bits, int fraction_bits, int exponent_width) {
    const int bias = (1 << (exponent_width - 1)) - 1;
    const int max_field = (1 << exponent_width) - 1;
    const bool negative = (bits >> (fraction_bits + exponent_width)) != 0;
    const int field = static_cast<int>((bits >> fraction_bits) & static_cast<u64>(max_field));
    const u64 fraction = bits & ((u64{1} << fraction_bits) - 1);
    const int align = 63 - fraction_bits;
    if (field == max_field) {
        if (fraction == 0) {
            return infinity(negative);
        }
        return encode(negative, all_ones_exponent, integer_bit | quiet_bit | (fraction << align));
    }
    if (field == 0) {
        if (fraction == 0) {
            return zero(negative);
        }
        const int shift = leading_zeros(fraction);
        // fraction * 2^(1 - bias - fraction_bits), normalised.
        const int exponent = 1 - bias - fraction_bits + (63 - shift);
        return encode(negative, exponent + exponent_bias, fraction << shift);
    }
    return encode(negative, field - bias + exponent_bias, integer_bit | (fraction << align));
}
} // namespace

soft_extended soft_extended::widen_float(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return widen(bits, 23, 8);
}

soft_extended::soft_extended(double value) {
    u64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    *this = widen(bits, 52, 11);
}

soft_extended::soft_extended(int value) {
    if (value == 0) {
        *this = zero(false);
        return;
    }
    const bool negative = value < 0;
    const u64 magnitude =
        negative ? 0 - static_cast<u64>(static_cast<std::int64_t>(value)) : static_cast<u64>(value);
    const int shift = leading_zeros(magnitude);
    *this = encode(negative, 63 - shift + exponent_bias, magnitude << shift);
}

float soft_extended::round_to_float() const {
    const unpacked x = unpack(*this);
    std::uint32_t bits = x.negative ? 0x80000000u : 0;
    switch (x.what) {
    case kind::nan:
        bits = 0x7FC00000u;
        break;
    case kind::infinity:
        bits |= 0x7F800000u;
        break;
    case kind::zero:
        break;
    case kind::finite: {
        // significand * 2^(exponent - 63) as m * 2^(field - 150), m 24 bits
        // for a normal float, down to m * 2^-149 for a subnormal one.
        int field = x.exponent + 127;
        int shift = 40;
        if (field <= 0) {
            shift += 1 - field;
            field = 0;
        }
        u64 m = x.significand;
        u64 extra = 0;
        shift_right_sticky(m, extra, shift);
        if (extra > half || (extra == half && (m & 1) != 0)) {
            ++m;
        }
        if (field == 0) {
            bits |= static_cast<std::uint32_t>(m); // 2^23 encodes the smallest normal
        } else {
            if (m == (u64{1} << 24)) {
                m >>= 1;
                ++field;
            }
            if (field >= 255) {
                bits |= 0x7F800000u;
            } else {
                bits |= static_cast<std::uint32_t>(field) << 23 |
                        static_cast<std::uint32_t>(m & 0x7FFFFFu);
            }
        }
        break;
    }
    }
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// ---------------------------------------------------------------------------
// Arithmetic.

soft_extended soft_extended::add(soft_extended a, soft_extended b, bool subtract) {
    return kerno::add(a, b, subtract);
}

soft_extended soft_extended::multiply(soft_extended a_bits, soft_extended b_bits) {
    const unpacked a = unpack(a_bits);
    const unpacked b = unpack(b_bits);
    if (a.what == kind::nan || b.what == kind::nan) {
        return pass_nan(a_bits, b_bits, a.what == kind::nan, b.what == kind::nan);
    }
    const bool negative = a.negative != b.negative;
    if (a.what == kind::infinity || b.what == kind::infinity) {
        if (a.what == kind::zero || b.what == kind::zero) {
            return default_nan();
        }
        return infinity(negative);
    }
    if (a.what == kind::zero || b.what == kind::zero) {
        return zero(negative);
    }
    // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128).
    u64 hi = 0;
    u64 lo = 0;
    multiply_64x64(a.significand, b.significand, hi, lo);
    int exponent = a.exponent + b.exponent + 1;
    if ((hi & integer_bit) == 0) {
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        --exponent;
    }
    return round_and_encode(negative, exponent, hi, lo);
}

soft_extended operator/(soft_extended a_bits, soft_extended b_bits) {
    const unpacked a = unpack(a_bits);
    const unpacked b = unpack(b_bits);
    if (a.what == kind::nan || b.what == kind::nan) {
        return pass_nan(a_bits, b_bits, a.what == kind::nan, b.what == kind::nan);
    }
    const bool negative = a.negative != b.negative;
    if (a.what == kind::infinity) {
        return b.what == kind::infinity ? default_nan() : infinity(negative);
    }
    if (b.what == kind::infinity) {
        return zero(negative);
    }
    if (b.what == kind::zero) {
        return a.what == kind::zero ? default_nan() : infinity(negative);
    }
    if (a.what == kind::zero) {
        return zero(negative);
    }
    // The quotient of the significands lies in (1/2, 2): its integer bit, then
    // 128 bits of fraction from two long divisions, the remainder as sticky.
    u64 dividend = a.significand;
    const bool at_least_one = dividend >= b.significand;
    if (at_least_one) {
        dividend -= b.significand;
    }
    u64 remainder = 0;
    const u64 q1 = divide_128_by_64(dividend, 0, b.significand, remainder);
    const u64 q0 = divide_128_by_64(remainder, 0, b.significand, remainder);
    const u64 sticky = remainder != 0 ? 1 : 0;
    if (at_least_one) {
        return round_and_encode(negative, a.exponent - b.exponent, integer_bit | (q1 >> 1),
                                (q1 << 63) | (q0 >> 1) | (q0 & 1) | sticky);
    }
    return round_and_encode(negative, a.exponent - b.exponent - 1, q1, q0 | sticky);
}

// ---------------------------------------------------------------------------
// Comparisons. Canonical encodings of one sign order as their magnitude.

bool operator==(soft_extended a, soft_extended b) {
    const unpacked x = unpack(a);
    const unpacked y = unpack(b);
    if (x.what == kind::nan || y.what == kind::nan) {
        return false;
    }
    if (x.what == kind::zero && y.what == kind::zero) {
        return true;
    }
    return a.significand == b.significand && a.sign_exponent == b.sign_exponent;
}

bool operator<(soft_extended a, soft_extended b) {
    const unpacked x = unpack(a);
    const unpacked y = unpack(b);
    if (x.what == kind::nan || y.what == kind::nan) {
        return false;
    }
    if (x.what == kind::zero && y.what == kind::zero) {
        return false;
    }
    const bool x_negative = x.what != kind::zero && x.negative;
    const bool y_negative = y.what != kind::zero && y.negative;
    if (x_negative != y_negative) {
        return x_negative;
    }
    const int x_field = a.sign_exponent & 0x7FFF;
    const int y_field = b.sign_exponent & 0x7FFF;
    const bool x_smaller_magnitude =
        x_field != y_field ? x_field < y_field : a.significand < b.significand;
    const bool equal = x_field == y_field && a.significand == b.significand;
    if (equal) {
        return false;
    }
    return x_negative ? !x_smaller_magnitude : x_smaller_magnitude;
}

} // namespace kerno
