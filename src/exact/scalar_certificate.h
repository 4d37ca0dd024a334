// Certificates of the scalar learning cycle: each decides whether a double
// result y, within a stated distance of the extended value U that the engine
// rounds, gives float(y) == float(U). Plain double arithmetic, no fused
// multiply-add; included by scalar_cycle.cpp and its tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kerno::scalar_certificate {

// ---- the midpoint and range test ----
//
// On the bits of |y|: the low 29 bits are those that float drops, equal to
// 2^28 exactly at a float midpoint; ((low + 2^28 + K) mod 2^29) <= 2K holds
// exactly when y lies within K units in its last place of a midpoint of its
// binade (one of a neighbouring binade is 2^24 times farther). A window of K
// units covers |y - U| whenever |y - U| < K 2^-53 |y|, since a unit in the
// last place of y exceeds 2^-53 |y|. Below 2^-126 float has fewer bits than
// the test assumes: such y, except 0, are refused. Callers keep |y| below
// 2^126, where float(y) is finite.

inline std::uint64_t size_bits(double y) {
    std::uint64_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    return bits & 0x7FFFFFFFFFFFFFFFull;
}

inline bool near_midpoint(std::uint64_t bits, std::uint32_t ulps) {
    return ((static_cast<std::uint32_t>(bits) + (1u << 28) + ulps) & 0x1FFFFFFFu) <= 2 * ulps;
}

// The tests are combined by either and both rather than || and &&: no
// branch, so that the compiler can test several sums at once.
inline bool either(bool a, bool b) {
    return (static_cast<unsigned>(a) | static_cast<unsigned>(b)) != 0;
}

inline bool both(bool a, bool b) {
    return (static_cast<unsigned>(a) & static_cast<unsigned>(b)) != 0;
}

// 0 < |y| < 2^-126.
inline bool below_normal_range(double y) {
    const double size = std::fabs(y);
    return both(size < 0x1p-126, size != 0.0);
}

inline bool near_midpoint_or_tiny(double y, std::uint32_t ulps) {
    return either(near_midpoint(size_bits(y), ulps), below_normal_range(y));
}

// y rounded to float and held in double again: the hardware's conversion
// rounds to nearest, ties to even, as the engine's store does.
inline double float_held(double y) {
    return static_cast<double>(static_cast<float>(y));
}

// ---- one step of a net input ----
//
// y = a w + sum in double, a and w floats: a w has at most 48 bits and is
// exact, so y = RN53(x) of the exact x, where the engine has RN64(x). Both
// round to the float of x unless RN53(x) is a float midpoint (window 0): only
// that is refused, and not even that when a is 0 or a power of two
// (check_midpoint false). Then a w has 24 bits, like the sum; a sum of two
// 24-bit values that is inexact in double lies within 2^-29 of its larger
// part (relative), a float, far from any midpoint; an exact one is x itself.
inline bool net_input_step_refused(double y, bool check_midpoint) {
    const bool midpoint = near_midpoint(size_bits(y), 0);
    return either(both(check_midpoint, midpoint), below_normal_range(y));
}

// ---- one step of a gradient sum ----
//
// The step adds t = RN53(p x) to a float sum: y = RN53(t + sum), where the
// engine has U = RN64(T + sum). p is the product of the term's other factors
// in double (at most eight roundings of 2^-53), t takes a ninth, T at most
// nine of 2^-64, none underflowing: |t - T| <= 9.01 2^-53 |t|, and
//   |y - U| <= 2^-53 |y| + 9.01 2^-53 |t| + 2^-64 |U|.
// The cancellation test asks |t| <= 2^10 |y|; then |y - U| < 2^-39.8 |y|,
// below 2^13.2 units in the last place of y: a window of 2^14 units decides.
// A zero term passes: y is the sum itself, a float, and so is U (zeros of
// either sign add alike in both formats).
inline constexpr std::uint32_t sum_window_ulps = 1u << 14;

// NaN is cancelled too: the ordered compare fails.
inline bool cancelled(double term, double y) {
    return !(std::fabs(term) <= 0x1p10 * std::fabs(y));
}

inline bool gradient_step_refused(double term, double y) {
    return either(cancelled(term, y), near_midpoint_or_tiny(y, sum_window_ulps));
}

// ---- one step of the error sum ----
//
// The term (o - t)^2: in double D = RN53(o - t) and RN53(D D), within 3.01
// 2^-53 of the exact square; the engine's within 3.01 2^-64. Every term and
// partial sum is at least 0, so the term is at most y and
//   |y - U| <= 2^-53 y + 3.02 2^-53 y + 2^-64 U < 4.1 2^-53 y:
// a window of 8 units in the last place decides. Sums of 2^126 and more are
// refused (float(y) could overflow).
inline constexpr std::uint32_t error_window_ulps = 8;

inline bool error_step_refused(double y) {
    return either(near_midpoint_or_tiny(y, error_window_ulps), !(y < 0x1p126));
}

// ---- one step of the update ----
//
// A weight's change g r + c m (gradient, learning rate, previous change and
// momentum, all floats) and its move w - d (weight and change, floats): each
// sums exact parts (a product of two floats has at most 48 bits, exact in
// double and in the extended format) and is rounded once, y = RN53(x) where
// the engine has RN64(x). As for a net input, both give the float of x
// unless y is a float midpoint (window 0). Tiny results, 2^126 and more,
// infinities and NaN are refused.
// This holds for every rate and momentum, not only the program's 0.5 and
// 0.9: the product of any two finite floats lies between 2^-298 and 2^256,
// far inside the normal range of double (and of the extended format), so it
// is exact whatever the floats; only the refusals grow more frequent with a
// tiny rate (changes below 2^-126) or a large one. No other bound of the
// scalar cycle involves the rate or the momentum: the range checks and the
// gradient factors are taken from the weights and activations of the cycle
// itself, after whatever the previous update made of them.
inline bool update_step_refused(double y) {
    return either(near_midpoint_or_tiny(y, 0), !(std::fabs(y) < 0x1p126));
}

// ---- the sigmoid ----
//
// The engine's sigmoid is float(Q), Q = 1 / (1 + e) in the extended format
// with e the library's exp in double; e here is the same call, to the bit.
// d = 1 / (1 + e) in double takes two roundings of 2^-53 where Q takes two of
// 2^-64, so |d - Q| < 2^-51.9 d while d is a normal double. With the margin
// m = 2^-48 d, d - m and d + m (each rounded once more, 2^-53) enclose Q;
// when both round to the same float, that float is the engine's. Where d is
// below 2^-1000 (net input under about -693), e is above 2^999 (or infinite)
// and Q below 2^-999 (or +0): float(Q) is +0. Returns false for a NaN and
// where the two bounds round apart.
inline bool sigmoid_certified(float net_input, float &activation) {
    const double e = std::exp(-static_cast<double>(net_input));
    const double d = 1.0 / (1.0 + e);
    if (d < 0x1p-1000) {
        activation = 0.0f;
        return true;
    }
    const double margin = d * 0x1p-48;
    activation = static_cast<float>(d - margin);
    return activation == static_cast<float>(d + margin);
}

} // namespace kerno::scalar_certificate
