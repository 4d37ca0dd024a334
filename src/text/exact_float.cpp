// Correctly rounded text-to-float conversion by exact big-integer arithmetic:
// the number is the fraction P / Q of two integers, and the float's 24-bit
// significand is the integer part of P / (Q × 2^k), rounded by comparing
// twice the remainder with the divisor. No floating-point operation is used,
// so the result is the same bit pattern under every compiler and library.
#include "text/exact_float.h"

#include <cstdint>
#include <cstring>

namespace kerno {

namespace {

// Magnitudes the conversion meets: a mantissa of 201 decimal digits (668
// bits) times or over a power of ten up to 10^248 (824 bits), shifted by up
// to 150 + 25 bits. 64 limbs of 32 bits (2048 bits) hold any of them.
constexpr int limbs = 64;

struct big {
    std::uint32_t limb[limbs]; // least significant first
    int used;                  // limbs in use; the top one nonzero, 0 for zero
};

// By memcpy rather than std::bit_cast, which emscripten's library lacks.
float float_from_bits(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

constexpr std::uint32_t infinity_bits = 0x7F800000u;

void set_small(big &a, std::uint32_t value) {
    a.used = value == 0 ? 0 : 1;
    a.limb[0] = value;
}

void trim(big &a) {
    while (a.used > 0 && a.limb[a.used - 1] == 0) {
        --a.used;
    }
}

// a = a × factor + addend.
void multiply_add(big &a, std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (int k = 0; k < a.used; ++k) {
        const std::uint64_t product = static_cast<std::uint64_t>(a.limb[k]) * factor + carry;
        a.limb[k] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) {
        a.limb[a.used++] = static_cast<std::uint32_t>(carry);
    }
}

void multiply_by_power_of_ten(big &a, long long power) {
    for (; power >= 9; power -= 9) {
        multiply_add(a, 1000000000u, 0);
    }
    for (; power > 0; --power) {
        multiply_add(a, 10u, 0);
    }
}

void shift_left(big &a, long long bits) {
    if (a.used == 0 || bits <= 0) {
        return;
    }
    const int whole = static_cast<int>(bits / 32);
    const int part = static_cast<int>(bits % 32);
    a.limb[a.used + whole] = 0;
    for (int k = a.used - 1; k >= 0; --k) {
        const std::uint64_t wide = static_cast<std::uint64_t>(a.limb[k]) << part;
        a.limb[k + whole + 1] |= static_cast<std::uint32_t>(wide >> 32);
        a.limb[k + whole] = static_cast<std::uint32_t>(wide);
    }
    for (int k = 0; k < whole; ++k) {
        a.limb[k] = 0;
    }
    a.used += whole + 1;
    trim(a);
}

long long bit_length(const big &a) {
    if (a.used == 0) {
        return 0;
    }
    long long bits = 32LL * (a.used - 1);
    for (std::uint32_t top = a.limb[a.used - 1]; top != 0; top >>= 1) {
        ++bits;
    }
    return bits;
}

int compare(const big &a, const big &b) {
    if (a.used != b.used) {
        return a.used < b.used ? -1 : 1;
    }
    for (int k = a.used - 1; k >= 0; --k) {
        if (a.limb[k] != b.limb[k]) {
            return a.limb[k] < b.limb[k] ? -1 : 1;
        }
    }
    return 0;
}

// a -= b, for a >= b.
void subtract(big &a, const big &b) {
    std::int64_t borrow = 0;
    for (int k = 0; k < a.used; ++k) {
        std::int64_t difference =
            static_cast<std::int64_t>(a.limb[k]) - (k < b.used ? b.limb[k] : 0) - borrow;
        borrow = difference < 0 ? 1 : 0;
        a.limb[k] = static_cast<std::uint32_t>(difference + (borrow << 32));
    }
    trim(a);
}

// The float nearest to p / q, both nonzero. Every value has
// 2^e <= p / q < 2^(e + 1) for one e; the significand is taken in units of
// 2^k, k = e - 23 (24 bits) or -149 for subnormals.
float nearest_float(big &p, big &q) {
    // p / q lies in (2^(d - 1), 2^(d + 1)) for d the difference of bit lengths.
    const long long d = bit_length(p) - bit_length(q);
    big scaled = q;
    shift_left(scaled, d > 0 ? d : 0);
    big p_scaled = p;
    shift_left(p_scaled, d < 0 ? -d : 0);
    const long long e = compare(p_scaled, scaled) >= 0 ? d : d - 1;
    // Beyond these the value is infinite or rounds to zero however it rounds.
    if (e > 128) {
        return float_from_bits(infinity_bits);
    }
    if (e < -151) {
        return 0.0f;
    }
    const long long k = e - 23 > -149 ? e - 23 : -149;
    // Divide p × 2^-k by q, or p by q × 2^k: the quotient has at most 24 bits.
    shift_left(p, k < 0 ? -k : 0);
    shift_left(q, k > 0 ? k : 0);
    std::uint32_t significand = 0;
    for (int bit = 24; bit >= 0; --bit) {
        big shifted = q;
        shift_left(shifted, bit);
        if (compare(p, shifted) >= 0) {
            subtract(p, shifted);
            significand |= 1u << bit;
        }
    }
    // The remainder p against half the divisor: 2p > q rounds up, 2p = q is
    // a tie, which goes to the even significand.
    shift_left(p, 1);
    const int half = compare(p, q);
    if (half > 0 || (half == 0 && (significand & 1u) != 0)) {
        ++significand;
    }
    // ((k + 149) << 23) + significand is the float's bit pattern for a
    // normal (the implicit bit adds one to the exponent field) and for a
    // subnormal (k = -149) alike; a significand rounded up to 2^24 carries
    // into the exponent as it should.
    const std::uint64_t bits = (static_cast<std::uint64_t>(k + 149) << 23) + significand;
    return float_from_bits(bits >= infinity_bits ? infinity_bits : static_cast<std::uint32_t>(bits));
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}

} // namespace

float exact_decimal_to_float(const char *digits, int count, long long exponent) {
    if (count == 0) {
        return 0.0f;
    }
    // The value lies in [10^(count - 1 + exponent), 10^(count + exponent)):
    // beyond 10^39 it is infinite, below 10^-46 (under half of 2^-149) zero.
    if (count + exponent > 39) {
        return float_from_bits(infinity_bits);
    }
    if (count + exponent < -46) {
        return 0.0f;
    }
    big p{};
    big q{};
    set_small(p, 0);
    for (int k = 0; k < count; ++k) {
        multiply_add(p, 10, static_cast<std::uint32_t>(digit_value(digits[k])));
    }
    if (p.used == 0) {
        return 0.0f;
    }
    set_small(q, 1);
    multiply_by_power_of_ten(exponent >= 0 ? p : q, exponent >= 0 ? exponent : -exponent);
    return nearest_float(p, q);
}

float exact_hexadecimal_to_float(const char *digits, int count, long long binary_exponent) {
    big p{};
    big q{};
    set_small(p, 0);
    for (int k = 0; k < count; ++k) {
        multiply_add(p, 16, static_cast<std::uint32_t>(digit_value(digits[k])));
    }
    if (p.used == 0) {
        return 0.0f;
    }
    // As above, in powers of two: [2^(bits - 1 + exponent), 2^(bits + exponent)).
    const long long bits = bit_length(p);
    if (bits + binary_exponent > 129) {
        return float_from_bits(infinity_bits);
    }
    if (bits + binary_exponent < -151) {
        return 0.0f;
    }
    set_small(q, 1);
    shift_left(binary_exponent >= 0 ? p : q, binary_exponent >= 0 ? binary_exponent : -binary_exponent);
    return nearest_float(p, q);
}

} // namespace kerno
