// The certificates of the vector cycle on their own: the rounding to float
// and the midpoint and range tests at and around float midpoints of every
// binade, and the vector sigmoid against the literal one on every float (on
// a sample in the quick tier).
// Built with AVX2 and FMA like the vector cycle; skipped on a CPU without.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "bits.h"
#include "engine/network_state.h"
#include "exact/vector_certificate.h"
#include "engine/training_loop.h"
#include "exact/vector_cycle.h"

namespace kerno {
namespace {

using namespace certificate;

using test_helpers::bits_of;
using test_helpers::with_bits;

// One step from a zero sum with p = y and x = 1 (and no cancellation): the
// step's sum is y rounded, its test the certificate of y.
struct certified {
    double rounded;
    bool passed;
};

certified step_to(double y, std::uint32_t ulps, bool on_bits) {
    const midpoint_window window(ulps);
    __m256d sum = _mm256_setzero_pd();
    step_test test;
    const __m256d p = _mm256_set1_pd(y), one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    if (on_bits) {
        certified_step_on_bits(sum, p, zero, one, zero, test, ulps);
    } else {
        certified_step(sum, p, zero, one, zero, test, window);
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, sum);
    return {lanes[0], step_test_passed(test, window)};
}

// Around float midpoints of every normal binade, both signs, offsets of up
// to 64 units in the last place of the double: wherever y is not itself a
// midpoint, both roundings give float(y) (and the split does at a midpoint
// too, ties to even); the window test refuses exactly the
// offsets within K units (K = 0, 16 and the cycle's own 2^14 at its edges).
TEST(RoundingCertificate, RoundsLikeFloatAndRefusesExactlyTheWindowAroundMidpoints) {
    if (!vector_cycle_supported()) {
        GTEST_SKIP() << "no AVX2 and FMA";
    }
    const std::uint32_t mantissas[] = {0u, 1u, 0x2AAAAAu, 0x400000u, 0x7FFFFEu, 0x7FFFFFu};
    for (int exponent = -126; exponent <= 126; ++exponent) {
        for (const std::uint32_t mantissa : mantissas) {
            for (const double sign : {1.0, -1.0}) {
                // The midpoint above the float with this mantissa.
                const double below = std::ldexp(1.0 + mantissa * 0x1p-23, exponent);
                const double midpoint = sign * (below + std::ldexp(1.0, exponent - 24));
                const std::uint64_t mid_bits = bits_of(midpoint);
                for (std::int64_t offset = -64; offset <= 64; ++offset) {
                    const double y = with_bits(mid_bits + static_cast<std::uint64_t>(offset));
                    SCOPED_TRACE(testing::Message() << "y = " << std::hexfloat << y);
                    for (const bool on_bits : {false, true}) {
                        const certified exact = step_to(y, 0, on_bits);
                        EXPECT_EQ(exact.passed, offset != 0);
                        // At a tie itself only the split rounds to even, which the
                        // forward sums rely on where they waive the midpoint test.
                        if (offset != 0 || !on_bits) {
                            EXPECT_EQ(exact.rounded, static_cast<double>(static_cast<float>(y)));
                        }
                        EXPECT_EQ(step_to(y, 16, on_bits).passed, offset < -16 || offset > 16);
                    }
                }
                for (const std::int64_t offset :
                     {-(1 << 14) - 1, -(1 << 14), 1 << 14, (1 << 14) + 1}) {
                    const double y = with_bits(mid_bits + static_cast<std::uint64_t>(offset));
                    const bool outside = offset < -(1 << 14) || offset > (1 << 14);
                    EXPECT_EQ(step_to(y, sum_window_ulps, false).passed, outside);
                    const certified on_bits = step_to(y, sum_window_ulps, true);
                    EXPECT_EQ(on_bits.passed, outside);
                    // The rounding on the bits carries from K below the
                    // midpoint up: just outside the window it is still float(y).
                    if (outside) {
                        EXPECT_EQ(on_bits.rounded, static_cast<double>(static_cast<float>(y)));
                    }
                }
            }
        }
    }
}

// The range test (rounding with Veltkamp's split only): zero and the
// smallest normal float pass, anything nonzero below it is refused.
TEST(RoundingCertificate, RefusesSumsBelowTheNormalFloatRange) {
    if (!vector_cycle_supported()) {
        GTEST_SKIP() << "no AVX2 and FMA";
    }
    const struct {
        double y;
        bool passes;
    } cases[] = {{0.0, true},        {0x1p-126, true},        {-0x1p-126, true},
                 {0x1.8p-126, true}, {0x1.fffffp-127, false}, {-0x1p-130, false},
                 {0x1p-149, false},  {0x1p-300, false},       {0x1p125, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.y);
        EXPECT_EQ(step_to(c.y, 0, false).passed, c.passes);
    }
}

// A cancelled step is refused: |p x| above 2^10 |y|.
TEST(RoundingCertificate, RefusesCancellation) {
    if (!vector_cycle_supported()) {
        GTEST_SKIP() << "no AVX2 and FMA";
    }
    const midpoint_window window(sum_window_ulps);
    for (const double x : {1.0, 0x1p-20, 4.0}) {
        for (const double sum : {-1.0, -1.0 + 0x1p-10, -1.0 + 0x1p-9}) {
            __m256d s = _mm256_set1_pd(sum);
            step_test test;
            // p x = 1: y = 1 + sum, cancelled beyond 2^10 when |y| < 2^-10.
            certified_step(s, _mm256_set1_pd(1.0 / x), _mm256_set1_pd(1.0 / x), _mm256_set1_pd(x),
                           _mm256_set1_pd(x * cancellation_scale), test, window);
            EXPECT_EQ(step_test_passed(test, window), 1.0 + sum >= 0x1p-10)
                << "x " << x << ", sum " << sum;
        }
    }
}

// The step's bound, tried: a term p_ref * x whose double prefix p is off by
// up to 2^-50.5 (what eight roundings allow, with room for the last one),
// added to a float sum so that y lands within 2^15 units of a float
// midpoint, with up to 2^24 of cancellation. Wherever the certificate passes,
// the step must give the float of the extended sum; and the window and the
// cancellation test must both be needed (without either, some case differs).
// The oracle is the hardware's x87 format, also where the program is built
// with its software format: this test is built on x86-64 only.
using x87 = long double;

TEST(RoundingCertificate, CertifiedStepsRoundLikeTheExtendedSum) {
    if (!vector_cycle_supported()) {
        GTEST_SKIP() << "no AVX2 and FMA";
    }
    std::mt19937_64 generator(20261216);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(generator);
    };
    long passed = 0, wrong_without_window = 0, wrong_without_cancellation = 0;
    for (int trial = 0; trial < 1000000; ++trial) {
        // A float midpoint, then y0 some units of the double away from it.
        const test_helpers::near_midpoint_step drawn = test_helpers::draw_near_midpoint_step(generator);
        const double y0 = drawn.y0;
        const float sum = drawn.sum;
        const float x = drawn.x;
        const x87 p_ref =
            (static_cast<x87>(y0) - static_cast<x87>(sum)) / static_cast<x87>(x);
        const auto p = static_cast<double>(
            p_ref * (x87{1} + static_cast<x87>(uniform(-0x1.6ap-51, 0x1.6ap-51))));
        const x87 term = p_ref * static_cast<x87>(x);
        const auto expected =
            static_cast<double>(static_cast<float>(term + static_cast<x87>(sum)));

        const __m256d pv = _mm256_set1_pd(p), pa = _mm256_set1_pd(std::fabs(p));
        const __m256d xv = _mm256_set1_pd(static_cast<double>(x));
        const __m256d xs = _mm256_set1_pd(static_cast<double>(x) * cancellation_scale);
        auto take = [&](std::uint32_t ulps, __m256d x_scaled, bool on_bits) {
            const midpoint_window window(ulps);
            __m256d s = _mm256_set1_pd(static_cast<double>(sum));
            step_test test;
            if (on_bits) {
                certified_step_on_bits(s, pv, pa, xv, x_scaled, test, ulps);
            } else {
                certified_step(s, pv, pa, xv, x_scaled, test, window);
            }
            return certified{_mm256_cvtsd_f64(s), step_test_passed(test, window)};
        };
        for (const bool on_bits : {false, true}) {
            const certified step = take(sum_window_ulps, xs, on_bits);
            if (step.passed) {
                ++passed;
                ASSERT_EQ(step.rounded, expected)
                    << std::hexfloat << "sum " << sum << ", p " << p << ", x " << x;
            }
        }
        const certified no_window = take(0, xs, false);
        wrong_without_window += no_window.passed && no_window.rounded != expected;
        const certified no_cancellation = take(sum_window_ulps, _mm256_setzero_pd(), false);
        wrong_without_cancellation += no_cancellation.passed && no_cancellation.rounded != expected;
    }
    EXPECT_GT(passed, 0);
    EXPECT_GT(wrong_without_window, 0);
    EXPECT_GT(wrong_without_cancellation, 0);
}

// The floats first, first + stride, ... below end (bit patterns, NaNs
// included) through the vector sigmoid (with its exact fallback) against the
// literal 1 / (1 + exp(-x)); fails on every difference and names the first
// five.
void expect_literal_sigmoids(std::uint64_t first, std::uint64_t end, std::uint64_t stride) {
    constexpr long chunk = 1 << 16;
    static float inputs[chunk], outputs[chunk];
    long differences = 0, refused = 0;
    for (std::uint64_t bits = first; bits < end;) {
        long n = 0;
        for (; n < chunk && bits < end; ++n, bits += stride) {
            const auto pattern = static_cast<std::uint32_t>(bits);
            std::memcpy(&inputs[n], &pattern, sizeof pattern);
        }
        refused += vector_sigmoids(inputs, outputs, n);
        for (long k = 0; k < n; ++k) {
            const double e = std::exp(-static_cast<double>(inputs[k]));
            // As the engine stores it: a NaN is the one quiet NaN.
            const float literal =
                kerno::round_to_float(extended{1} / (extended{1} + static_cast<extended>(e)));
            if (std::memcmp(&literal, &outputs[k], sizeof literal) != 0 && ++differences <= 5) {
                ADD_FAILURE() << "x = " << std::hexfloat << inputs[k] << ": vector " << outputs[k]
                              << ", literal " << literal;
            }
        }
    }
    EXPECT_EQ(differences, 0);
    testing::Test::RecordProperty("refused", std::to_string(refused));
}

// Every float, in shards that ctest runs side by side: the full tier only
// (CTest label "exhaustive"; about 40 s of CPU time in all).
class SigmoidOnEveryFloat : public testing::TestWithParam<int> {};

TEST_P(SigmoidOnEveryFloat, MatchesTheLiteralSigmoid) {
    if (!vector_cycle_supported()) {
        GTEST_SKIP() << "no AVX2 and FMA";
    }
    constexpr int shards = 8;
    constexpr std::uint64_t shard_size = (std::uint64_t{1} << 32) / shards;
    const std::uint64_t first = shard_size * static_cast<unsigned>(GetParam());
    expect_literal_sigmoids(first, first + shard_size, 1);
}

INSTANTIATE_TEST_SUITE_P(Shards, SigmoidOnEveryFloat, testing::Range(0, 8));

// One float in 509 (a prime: every binade, both signs, the NaNs and all low
// bit patterns are sampled), in every tier and under the sanitizers.
TEST(RoundingCertificate, SigmoidMatchesTheLiteralOneOnSampledFloats) {
    if (!vector_cycle_supported()) {
        GTEST_SKIP() << "no AVX2 and FMA";
    }
    expect_literal_sigmoids(0, std::uint64_t{1} << 32, 509);
}

} // namespace
} // namespace kerno
