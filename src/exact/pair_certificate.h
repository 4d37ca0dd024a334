// Certificates of the pair cycle: the scalar cycle's own (scalar_certificate.h,
// the same windows, bounds and range tests, no fused multiply-add), decided
// for two double lanes at once. The lane type is the compilers' generic
// vector of two doubles, which is a WebAssembly SIMD f64x2 register under
// emscripten with -msimd128, a NEON register on ARM64 and an SSE2 register on
// x86-64: one source for all three. Included by pair_cycle.cpp and its tests.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "exact/scalar_certificate.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__x86_64__)
#include <emmintrin.h>
#endif

#if defined(__wasm_simd128__) || defined(__aarch64__) || defined(__x86_64__)
#define KERNO_PAIR_LANES 1
#endif

#if defined(KERNO_PAIR_LANES)

namespace kerno::pair_certificate {

// Two doubles, and the same register seen as two 64-bit words.
using doubles = double __attribute__((vector_size(16)));
using words = std::uint64_t __attribute__((vector_size(16)));

inline doubles splat(double value) {
    return doubles{value, value};
}

inline doubles load(const double *from) {
    doubles value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

inline words bits_of(doubles y) {
    return __builtin_bit_cast(words, y);
}

inline doubles from_bits(words bits) {
    return __builtin_bit_cast(doubles, bits);
}

inline doubles magnitude(doubles y) {
    return from_bits(bits_of(y) & 0x7FFFFFFFFFFFFFFFull);
}

// A comparison's lanes (all ones where true) as words.
template <typename Mask> words as_words(Mask mask) {
    return __builtin_bit_cast(words, mask);
}

// ---- refusals ----
//
// Each test below gives, per lane, a word whose top bit is set where the
// scalar test of the same name refuses; a step's tests are combined by |, a
// row's steps too, and the top bits tell (refused, any_refused).

inline bool refused(words flags, int lane) {
    return flags[lane] >> 63 != 0;
}

inline bool any_refused(words flags) {
    return (flags[0] | flags[1]) >> 63 != 0;
}

// near_midpoint: the low 29 bits of y plus 2^28 + K, minus 2K + 1, is
// negative exactly when they are at most 2K (the sign of y and the carry out
// of the low 29 bits do not reach them).
inline words near_midpoint(doubles y, std::uint32_t ulps) {
    const std::uint64_t add = (std::uint64_t{1} << 28) + ulps;
    const std::uint64_t limit = 2 * std::uint64_t{ulps} + 1;
    return ((bits_of(y) + add) & 0x1FFFFFFFull) - limit;
}

// below_normal_range: 0 < |y| < 2^-126.
inline words below_normal_range(doubles y) {
    const doubles size = magnitude(y);
    return as_words(size < 0x1p-126) & as_words(size != 0.0);
}

// cancelled: not |term| <= 2^10 |y| (a NaN is cancelled too).
inline words cancelled(doubles term, doubles y) {
    return ~as_words(magnitude(term) <= 0x1p10 * magnitude(y));
}

// net_input_step_refused, with check all ones where the midpoint is tested
// (an activation that is neither 0 nor a power of two) and 0 where waived.
inline words net_input_step_refused(doubles y, words check) {
    return (near_midpoint(y, 0) & check) | below_normal_range(y);
}

// gradient_step_refused, with the window of the scalar cycle.
inline words gradient_step_refused(doubles term, doubles y) {
    return cancelled(term, y) | near_midpoint(y, scalar_certificate::sum_window_ulps) |
           below_normal_range(y);
}

// ---- rounding to float, staying in double ----
//
// float_held(y) is float(y) held in double, the scalar cycle's float_held:
// to nearest, ties to even, right for every y. It converts both lanes to
// float and back: one instruction each way on NEON and SSE2; under
// emscripten the two-lane conversions become one per lane, which the
// benchmark under node timed no slower than a rounding on the bits.
inline doubles float_held(doubles y) {
#if defined(__wasm_simd128__)
    return __builtin_bit_cast(
        doubles, wasm_f64x2_promote_low_f32x4(wasm_f32x4_demote_f64x2_zero(__builtin_bit_cast(v128_t, y))));
#elif defined(__aarch64__)
    return __builtin_bit_cast(doubles, vcvt_f64_f32(vcvt_f32_f64(__builtin_bit_cast(float64x2_t, y))));
#else
    return __builtin_bit_cast(doubles, _mm_cvtps_pd(_mm_cvtpd_ps(__builtin_bit_cast(__m128d, y))));
#endif
}

// float(y) on the bits where y is no tie (a gradient step that passes its
// window is never within 2^14 units of a midpoint) and 2^-126 <= |y| <
// 2^127 or y is +-0: adding 2^28, then clearing the 29 bits that float
// drops, rounds the significand to 24 bits half away from zero, which there
// is to nearest; a carry moves into the exponent as it should.
inline doubles float_held_no_tie(doubles y) {
    return from_bits((bits_of(y) + 0x10000000ull) & ~0x1FFFFFFFull);
}

// ---- a gradient step rounded on the bits ----
//
// The general step's tests, kept per lane through a row instead of asked
// of each step, and its rounding made on the bits:
//  - the cancellation test |t| <= 2^10 |y|, asked as |t| 2^-10 <= |y|
//    (exact: a nonzero term is at least 2^-793, so |t| 2^-10 is a normal
//    double; a NaN fails it).
//  - the range test, 0 < |y| < 2^-126 refused (tiny_on_bits where the
//    target has the minimum below, else below_normal_range). Where every
//    nonzero term of the step is at least 2^-116
//    (the gradient factors' terms_on_bits), the caller may leave it
//    out (in_range false): the cancellation test then keeps every y of a
//    nonzero term at or above 2^-126, and a zero term leaves y the sum, a
//    float, which the rounding below returns unchanged, as the engine's step
//    does (adding a zero is exact in both); the sums stay below 2^120.
//    Unlike the general step, that one passes a zero term on a subnormal sum
//    (a sum an exact step left there) instead of refusing it.
//  - the midpoint test on q = bits(y) + 2^28 + K: its low 29 bits are at most
//    2K exactly when y lies within K units of a float midpoint (as in
//    near_midpoint). Cleared, they leave y rounded to 24 bits with the carry
//    taken from 2^28 - K up instead of from 2^28; the two differ only where
//    the low 29 bits of y lie less than K below 2^28, which the test refuses.
//    Where the step passes, q cleared is float(y). One add serves both.
// The row keeps the smallest of those low 29 bits, moved up by 3 so that
// they fill the low 32-bit half of the lane: one unsigned minimum of 32-bit
// halves per step (the high halves' minimum means nothing and is dropped
// at the end).
// step_on_bits returns the rounded sum; the row's steps_on_bits, shared by
// all its pairs, tell whether every step passed.
using halves = std::uint32_t __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little,
              "a lane's low 32-bit half is the first of its two halves");

// x86-64 before SSE4.1 has no unsigned minimum of 32-bit lanes: there the
// row keeps the midpoint and range tests as the general step asks them, one
// sign per step or-ed together, which the minima take the place of.
#if defined(__wasm_simd128__) || defined(__aarch64__) || defined(__SSE4_1__)
#define KERNO_PAIR_LOW_BITS_MINIMUM 1
#endif

inline halves smaller_halves(halves a, halves b) {
    return a < b ? a : b;
}

// Each lane's low 32-bit half, as a 64-bit number.
inline words low_halves(halves kept) {
    return __builtin_bit_cast(words, kept) & 0xFFFFFFFFull;
}

// 0 < |y| < 2^-126 on the bits of |y|, as below_normal_range, for every
// double: bits(|y|) - 1 is then below bits(2^-126) - 1 as an unsigned
// number (y = 0 wraps to the largest), asked as a signed compare with both
// sides moved by 2^63 (one add, one compare; a NaN is not tiny).
using signed_words = std::int64_t __attribute__((vector_size(16)));

inline words tiny_on_bits(words size_bits) {
    constexpr std::uint64_t moved_by = 0x7FFFFFFFFFFFFFFFull; // -1 + 2^63
    constexpr std::uint64_t limit = 0x3810000000000000ull + moved_by; // bits(2^-126) - 1 + 2^63
    return as_words(__builtin_bit_cast(signed_words, size_bits + moved_by) <
                    static_cast<std::int64_t>(limit));
}

struct steps_on_bits {
    words within_cancellation = ~words{}; // all ones while |t| <= 2^10 |y| in every step
#if defined(KERNO_PAIR_LOW_BITS_MINIMUM)
    halves low_bits = ~halves{}; // in each lane's low half: the smallest low 29 bits of q, times 8
#else
    words near_midpoint = {}; // top bit set where some step's y was near
#endif
    words below_normal = {}; // top bit set where some step's y was tiny
};

template <bool in_range = false>
inline doubles step_on_bits(doubles term, doubles sum, steps_on_bits &tests) {
    const doubles y = term + sum;
    const doubles size = magnitude(y);
    tests.within_cancellation &= as_words(magnitude(term) * 0x1p-10 <= size);
    const words q = bits_of(y) + ((std::uint64_t{1} << 28) + scalar_certificate::sum_window_ulps);
#if defined(KERNO_PAIR_LOW_BITS_MINIMUM)
    tests.low_bits = smaller_halves(__builtin_bit_cast(halves, q << 3), tests.low_bits);
    if constexpr (in_range) {
        tests.below_normal |= tiny_on_bits(bits_of(size));
    }
#else
    tests.near_midpoint |= (q & 0x1FFFFFFFull) - (2 * std::uint64_t{scalar_certificate::sum_window_ulps} + 1);
    if constexpr (in_range) {
        tests.below_normal |= below_normal_range(y);
    }
#endif
    return from_bits(q & ~0x1FFFFFFFull);
}

// Per lane: top bit set where some step of the row was refused.
inline words refusals_on_bits(const steps_on_bits &tests) {
#if defined(KERNO_PAIR_LOW_BITS_MINIMUM)
    const words near =
        low_halves(tests.low_bits) - ((2 * std::uint64_t{scalar_certificate::sum_window_ulps} + 1) << 3);
#else
    const words near = tests.near_midpoint;
#endif
    return near | tests.below_normal | ~tests.within_cancellation;
}

// ---- a row of net-input steps ----
//
// net_input_step_refused's tests kept per lane through a row: the midpoint
// test (window 0: the low 29 bits of bits(y) + 2^28 are 0) as a minimum of
// 32-bit halves where the target has one (as for the gradient steps),
// waived (all ones) where check is 0, and the range test.
struct net_input_tests {
#if defined(KERNO_PAIR_LOW_BITS_MINIMUM)
    halves low_bits = ~halves{}; // in each lane's low half: the smallest low 29 bits of q, times 8
    words below_normal = {};     // top bit set where some step's y was tiny
#else
    words refusals = {};
#endif
};

inline void net_input_step(doubles y, words check, net_input_tests &tests) {
#if defined(KERNO_PAIR_LOW_BITS_MINIMUM)
    const words q = bits_of(y) + (std::uint64_t{1} << 28);
    tests.low_bits = smaller_halves(__builtin_bit_cast(halves, (q << 3) | ~check), tests.low_bits);
    tests.below_normal |= tiny_on_bits(bits_of(magnitude(y)));
#else
    tests.refusals |= net_input_step_refused(y, check);
#endif
}

// Per lane: top bit set where some step of the row was refused.
inline words net_input_refusals(const net_input_tests &tests) {
#if defined(KERNO_PAIR_LOW_BITS_MINIMUM)
    return (low_halves(tests.low_bits) - 1u) | tests.below_normal;
#else
    return tests.refusals;
#endif
}

} // namespace kerno::pair_certificate

#endif
