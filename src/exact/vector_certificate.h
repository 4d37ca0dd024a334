// Certificates for the vector learning cycle: each turns a double result y,
// known to lie within a stated distance of the extended-format value U that the
// engine rounds, into a proof that float(y) == float(U), or reports that it
// cannot. Four double lanes (AVX2 and FMA); included only by vector_cycle.cpp.
// No bound here involves the learning rate or the momentum: the vector cycle
// certifies the forward pass and the gradient sums, whose factors are
// activations, targets and weights; each weight's change and move are the
// engine's own steps, exact for every admitted rate and momentum.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "exact/certified_setup.h"

// Every function that takes or makes a vector of lanes carries this target,
// and only those: the rest of the program, and the plain functions of the
// cycle itself (inline ones of shared headers included), are compiled for the
// base instruction set, so that no copy of a shared function can hold an
// instruction that a CPU without AVX2 lacks.
#define KERNO_VECTOR_TARGET __attribute__((target("avx2,fma")))

namespace kerno::certificate {

// ---- rounding a double to float precision, staying in double ----

// Veltkamp's split: g - (g - y) with g = y * (2^29 + 1) is y rounded to
// 53 - 29 = 24 significant bits, to nearest, ties to even (in binary; the
// tests check it at midpoints of every binade, and the forward sums rely on
// it where they waive the midpoint test). It equals float(y) when
//  - 2^-126 <= |y| < 2^126 or y == 0 (below, float has fewer bits; above,
//    float(y) may overflow), checked by the range test or a bound on the sums.
// It needs -ffp-contract=off: fused, g - y would no longer be rounded.
KERNO_VECTOR_TARGET inline __m256d round_to_float(__m256d y) {
    const __m256d g = _mm256_mul_pd(y, _mm256_set1_pd(536870913.0));
    return _mm256_sub_pd(g, _mm256_sub_pd(g, y));
}

KERNO_VECTOR_TARGET inline __m256d broadcast(double v) {
    return _mm256_set1_pd(v);
}

KERNO_VECTOR_TARGET inline __m256d magnitude(__m256d y) {
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), y);
}

// ---- midpoint and range test ----
//
// On the bits of |y| as two 32-bit halves, folded into an unsigned minimum:
//  - low half: the 29 bits that float drops. y is a float midpoint when they
//    are exactly 2^28; ((bits + 2^28 + K) mod 2^29) <= 2K holds exactly when y
//    lies within K units in its last place of a midpoint of its binade. (The
//    nearest midpoint of a neighbouring binade is 2^24 times farther than
//    any K used here.) The top three bits are set so that only those 29 bits
//    decide.
//  - high half: (high word of |y|) - 1 is below that of 2^-126, minus 1,
//    exactly when 0 < |y| < 2^-126; y == 0 wraps to the largest value.
// A lane whose midpoint check is waived ORs all ones into its low half.
struct midpoint_window {
    __m256i add;
    std::uint32_t low_limit;
    KERNO_VECTOR_TARGET explicit midpoint_window(std::uint32_t ulps)
        : add(_mm256_set1_epi64x(
              static_cast<long long>((0xFFFFFFFFull << 32) | ((1u << 28) + ulps)))),
          low_limit(0xE0000000u + 2 * ulps + 1) {}
};
inline constexpr std::uint32_t high_word_of_smallest_normal = 0x38100000u; // 2^-126
inline constexpr long long check_midpoints = 0xE0000000ll;
inline constexpr long long waive_midpoints = 0xFFFFFFFFll;

// All ones: the identity of the unsigned minimum.
KERNO_VECTOR_TARGET inline __m256i fresh_test() {
    return _mm256_set1_epi32(-1);
}

KERNO_VECTOR_TARGET inline __m256i fold_midpoint_test(__m256i test, __m256d y, const midpoint_window &window,
                                  __m256i check) {
    const __m256i bits = _mm256_add_epi32(_mm256_castpd_si256(magnitude(y)), window.add);
    return _mm256_min_epu32(test, _mm256_or_si256(bits, check));
}

// True when no lane came within the window of a midpoint or below 2^-126.
KERNO_VECTOR_TARGET inline bool midpoint_test_passed(__m256i test, const midpoint_window &window) {
    const __m256i limit = _mm256_set1_epi64x(static_cast<long long>(
        (static_cast<std::uint64_t>(high_word_of_smallest_normal - 1) << 32) | window.low_limit));
    // test >= limit in every half, unsigned: max(test, limit) == test.
    const __m256i at_least = _mm256_cmpeq_epi32(_mm256_max_epu32(test, limit), test);
    return _mm256_movemask_epi8(at_least) == -1;
}

// ---- one step of a running sum of products ----
//
// The engine adds a term T to the sum in the extended format (U, 64-bit
// significand) and stores float(U). Here y = fma(p, x, sum) in double, where
// p x is within 2^-49.9 |p x| of T: the factors of p take at most eight
// double roundings and T at most nine extended ones (8 * 2^-53 + 9 * 2^-64),
// with no underflow, as every factor is a float or a difference of floats.
//   |y - U| <= 2^-53 |y| + 2^-49.9 |p x| + 2^-64 |U|.
// The cancellation test asks |p x| <= 2^10 |y|; then |y - U| < 2^-39.8 |y|,
// which is below 2^13.2 units in the last place of y. So with no float
// midpoint within K = 2^14 units of y, and y in the normal float range,
// float(U) == float(y).
inline constexpr std::uint32_t sum_window_ulps = 1u << 14;
using certified::cancellation_scale; // |x| is stored times this

struct step_test {
    __m256i midpoint;
    __m256d cancellation; // max of |p x| 2^-10 - |y|
    KERNO_VECTOR_TARGET step_test() : midpoint(fresh_test()), cancellation(_mm256_set1_pd(-1.0)) {}
};

// sum holds floats (in double); x_scaled is |x| * 2^-10, p_size is |p|.
KERNO_VECTOR_TARGET inline void certified_step(__m256d &sum, __m256d p, __m256d p_size, __m256d x, __m256d x_scaled,
                           step_test &test, const midpoint_window &window) {
    const __m256d y = _mm256_fmadd_pd(p, x, sum);
    // Rounded once, so its sign is that of the exact difference.
    test.cancellation =
        _mm256_max_pd(test.cancellation, _mm256_fmsub_pd(p_size, x_scaled, magnitude(y)));
    test.midpoint =
        fold_midpoint_test(test.midpoint, y, window, _mm256_set1_epi64x(check_midpoints));
    sum = round_to_float(y);
}

// The same step rounded on the bits, for rows where every nonzero term
// |p x| is at least 2^-116: the cancellation test then keeps every nonzero y
// at or above 2^-126, and the bound on the sums keeps it below 2^120, so no
// range test is needed. q = bits(y) + 2^28 + K: its low 29 bits are those
// the midpoint test reads, as above. Cleared, they leave y rounded to 24 bits
// with the carry taken from 2^28 - K up instead of from 2^28 (half away from
// zero); the two differ only where the low 29 bits of y lie less than K
// below 2^28, which the test refuses (a refused row is taken again). Where
// the step passes, y is no tie and q cleared is float(y) (a carry moves into
// the exponent as it should). One add serves the rounding and the test.
KERNO_VECTOR_TARGET inline void certified_step_on_bits(__m256d &sum, __m256d p, __m256d p_size, __m256d x,
                                   __m256d x_scaled, step_test &test, std::uint32_t ulps) {
    const __m256d y = _mm256_fmadd_pd(p, x, sum);
    test.cancellation =
        _mm256_max_pd(test.cancellation, _mm256_fmsub_pd(p_size, x_scaled, magnitude(y)));
    const __m256i q = _mm256_add_epi64(_mm256_castpd_si256(y),
                                       _mm256_set1_epi64x((1ll << 28) + static_cast<long long>(ulps)));
    // Clears the 29 bits that float drops; ORed, sets the three above them
    // and the high half, so that only those 29 bits decide the minimum.
    const __m256i kept = _mm256_set1_epi64x(static_cast<long long>(0xFFFFFFFFE0000000ull));
    sum = _mm256_castsi256_pd(_mm256_and_si256(q, kept));
    test.midpoint = _mm256_min_epu32(test.midpoint, _mm256_or_si256(q, kept));
}
using certified::smallest_term_on_bits;

KERNO_VECTOR_TARGET inline bool step_test_passed(const step_test &test, const midpoint_window &window) {
    const __m256d cancelled = _mm256_cmp_pd(test.cancellation, _mm256_setzero_pd(), _CMP_GT_OQ);
    return _mm256_movemask_pd(cancelled) == 0 && midpoint_test_passed(test.midpoint, window);
}

// ---- the sigmoid ----
//
// exp(a) for |a| <= 700 (a is clamped; beyond, the sigmoid is 0 or 1 either
// way), relative error below 2^-50: a = k ln2 + r with |r| <= 0.35, ln2 split
// so that k * ln2_high is exact (32 + 11 bits); Taylor to degree 13
// (truncation below 2^-57) by Estrin's scheme; 2^k built in the exponent
// field (|k| <= 1010, so it is normal). NaN passes through the clamps.
KERNO_VECTOR_TARGET inline __m256d exp_lanes(__m256d a) {
    a = _mm256_min_pd(_mm256_set1_pd(700.0), _mm256_max_pd(_mm256_set1_pd(-700.0), a));
    // k = round(a / ln2) through the 1.5 * 2^52 shifter: its low bits hold k.
    const __m256d shifter = _mm256_set1_pd(0x1.8p52);
    const __m256d shifted = _mm256_fmadd_pd(a, _mm256_set1_pd(1.4426950408889634), shifter);
    const __m256d k = _mm256_sub_pd(shifted, shifter);
    __m256d r = _mm256_fnmadd_pd(k, _mm256_set1_pd(0.693147180369123816490), a);
    r = _mm256_fnmadd_pd(k, _mm256_set1_pd(1.90821492927058770002e-10), r);
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    const __m256d r8 = _mm256_mul_pd(r4, r4);
    const __m256d q0 = _mm256_fmadd_pd(r, broadcast(1.0), broadcast(1.0));
    const __m256d q1 = _mm256_fmadd_pd(r, broadcast(1.0 / 6), broadcast(1.0 / 2));
    const __m256d q2 = _mm256_fmadd_pd(r, broadcast(1.0 / 120), broadcast(1.0 / 24));
    const __m256d q3 = _mm256_fmadd_pd(r, broadcast(1.0 / 5040), broadcast(1.0 / 720));
    const __m256d q4 = _mm256_fmadd_pd(r, broadcast(1.0 / 362880), broadcast(1.0 / 40320));
    const __m256d q5 = _mm256_fmadd_pd(r, broadcast(1.0 / 39916800), broadcast(1.0 / 3628800));
    const __m256d q6 = _mm256_fmadd_pd(r, broadcast(1.0 / 6227020800.0), broadcast(1.0 / 479001600));
    const __m256d u0 = _mm256_fmadd_pd(q1, r2, q0);
    const __m256d u1 = _mm256_fmadd_pd(q3, r2, q2);
    const __m256d u2 = _mm256_fmadd_pd(q5, r2, q4);
    const __m256d v0 = _mm256_fmadd_pd(u1, r4, u0);
    const __m256d v1 = _mm256_fmadd_pd(q6, r4, u2);
    const __m256d p = _mm256_fmadd_pd(v1, r8, v0);
    const __m256i two_to_k =
        _mm256_slli_epi64(_mm256_add_epi64(_mm256_castpd_si256(shifted),
                                           _mm256_set1_epi64x(1023 - 0x4338000000000000ll)),
                          52);
    return _mm256_mul_pd(p, _mm256_castsi256_pd(two_to_k));
}

// The engine's sigmoid is float(1 / (1 + e)) in the extended format, with e
// the library's exp in double (within one unit in its last place, 2^-52).
// Here d = 1 / (1 + exp_lanes(-x)) in double: the two exps differ by less
// than 2^-49.6 e, which moves 1 / (1 + e) by less than 2^-49.6 of itself;
// with two double and two extended roundings d is within 2^-49 d of the
// engine's quotient. So when d - 2^-46 d and d + 2^-46 d (each rounded once
// more, which the margin of 2^3 absorbs) round to the same float, that float
// is the engine's. Returns the float of each lane, and in *certified the mask
// of the lanes that are proven (NaN is never proven: the compare is ordered).
KERNO_VECTOR_TARGET inline __m128 sigmoid_lanes(__m256d net_input, int *certified) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d e = exp_lanes(_mm256_sub_pd(_mm256_setzero_pd(), net_input));
    const __m256d d = _mm256_div_pd(one, _mm256_add_pd(one, e));
    const __m256d margin = _mm256_mul_pd(d, _mm256_set1_pd(0x1p-46));
    const __m128 low = _mm256_cvtpd_ps(_mm256_sub_pd(d, margin));
    const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(d, margin));
    *certified = _mm_movemask_ps(_mm_cmp_ps(low, high, _CMP_EQ_OQ));
    return low;
}

} // namespace kerno::certificate
