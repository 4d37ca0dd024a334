// The pair cycle's certificates against the scalar cycle's, lane by lane:
// the same refusals for every step (near float midpoints of every binade,
// under cancellation, at the ends of the normal range, zeros, NaN), and the
// same floats from its roundings on the bits wherever a step passes, ties
// of the forward sums included. The scalar certificates themselves are
// proven against the extended format in scalar_certificate_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "bits.h"
#include "exact/pair_certificate.h"
#include "exact/scalar_certificate.h"

#if defined(KERNO_PAIR_LANES)

namespace kerno {
namespace {

using test_helpers::midpoint_above;
using test_helpers::moved;

namespace pair = pair_certificate;
namespace scalar = scalar_certificate;

// Built a second time with SSE4.1 (kerno_pair_certificate_tests), whose
// tests skip themselves on a CPU without it.
bool has_build_instructions() {
#if defined(__x86_64__) && defined(__SSE4_1__)
    return __builtin_cpu_supports("sse4.1");
#else
    return true;
#endif
}

// Values y (and terms) that reach each part of the tests: a few units of the
// double from float midpoints and from floats, of every binade where float is
// normal and beyond its ends, zeros of both signs, NaN and infinities.
std::vector<double> telling_values() {
    std::vector<double> values = {0.0, -0.0, 0x1p-126, -0x1p-126, 0x1p-127, 0x1p-1074, 0x1p125,
                                  HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN(), 1.0, -3.0};
    values.push_back(std::nextafter(0x1p-126, 0.0));
    for (int exponent = -150; exponent <= 127; ++exponent) {
        const float f = std::ldexp(1.0f + 0x1p-23f * static_cast<float>(exponent & 7), exponent);
        if (!std::isnormal(f)) {
            continue;
        }
        for (const std::int64_t units : {-16385, -16384, -16383, -9, -8, -7, -1, 0, 1, 7, 8, 9,
                                         16383, 16384, 16385}) {
            values.push_back(moved(midpoint_above(f), units));
            values.push_back(-moved(midpoint_above(f), units));
        }
        values.push_back(static_cast<double>(f));
    }
    return values;
}

TEST(PairCertificate, RefusesExactlyTheStepsTheScalarCertificateRefuses) {
    if (!has_build_instructions()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    const std::vector<double> values = telling_values();
    long compared = 0;
    auto compare_gradient = [&](double term0, double y0, double term1, double y1) {
        const pair::words refused =
            pair::gradient_step_refused(pair::doubles{term0, term1}, pair::doubles{y0, y1});
        ASSERT_EQ(pair::refused(refused, 0), scalar::gradient_step_refused(term0, y0))
            << std::hexfloat << "term " << term0 << ", y " << y0;
        ASSERT_EQ(pair::refused(refused, 1), scalar::gradient_step_refused(term1, y1))
            << std::hexfloat << "term " << term1 << ", y " << y1;
        ASSERT_EQ(pair::any_refused(refused), scalar::gradient_step_refused(term0, y0) ||
                                                  scalar::gradient_step_refused(term1, y1));
        ++compared;
    };
    // Every value as y, with terms from far smaller to past the cancellation
    // limit, lanes paired with a neighbour so that both lanes are exercised.
    for (std::size_t n = 0; n < values.size(); ++n) {
        const double y = values[n];
        const double other = values[(n * 7 + 3) % values.size()];
        for (const double scale : {0.0, 0x1p-30, 1.0, 0x1p10, std::nextafter(0x1p10, 0.0),
                                   std::nextafter(0x1p10, 2048.0), 0x1p11}) {
            ASSERT_NO_FATAL_FAILURE(compare_gradient(y * scale, y, other, other * scale));
        }
        for (const bool check : {false, true}) {
            const pair::words mask = check ? ~pair::words{} : pair::words{};
            const pair::words refused = pair::net_input_step_refused(pair::doubles{y, other}, mask);
            ASSERT_EQ(pair::refused(refused, 0), scalar::net_input_step_refused(y, check))
                << std::hexfloat << y << (check ? ", midpoint checked" : ", waived");
            ASSERT_EQ(pair::refused(refused, 1), scalar::net_input_step_refused(other, check))
                << std::hexfloat << other << (check ? ", midpoint checked" : ", waived");
            // The same step as a row's: alone, after a step that passes and
            // before one, whose tests must keep what this one found.
            for (const int passing_step : {0, 1, 2}) {
                pair::net_input_tests row;
                if (passing_step == 1) {
                    pair::net_input_step(pair::doubles{1.0, 1.0}, mask, row);
                }
                pair::net_input_step(pair::doubles{y, other}, mask, row);
                if (passing_step == 2) {
                    pair::net_input_step(pair::doubles{1.0, -1.0}, mask, row);
                }
                const pair::words row_refused = pair::net_input_refusals(row);
                ASSERT_EQ(pair::refused(row_refused, 0), pair::refused(refused, 0)) << std::hexfloat << y;
                ASSERT_EQ(pair::refused(row_refused, 1), pair::refused(refused, 1)) << std::hexfloat << other;
            }
        }
    }
    // The scalar certificate test's steps near midpoints, under cancellation.
    std::mt19937_64 generator(20261217);
    for (int trial = 0; trial < 200000; ++trial) {
        double terms[2], ys[2];
        for (int lane = 0; lane < 2; ++lane) {
            const test_helpers::near_midpoint_step drawn =
                test_helpers::draw_near_midpoint_step(generator);
            terms[lane] = drawn.y0 - static_cast<double>(drawn.sum);
            ys[lane] = terms[lane] + static_cast<double>(drawn.sum);
        }
        ASSERT_NO_FATAL_FAILURE(compare_gradient(terms[0], ys[0], terms[1], ys[1]));
    }
    EXPECT_GT(compared, 200000);
}

// Wherever a step passes, its rounding on the bits is the scalar cycle's
// float(y): the forward sums' to nearest, ties to even, at every float
// midpoint and next to it (a tie passes where the midpoint test is waived);
// the gradient sums' half away from zero wherever their window passes.
TEST(PairCertificate, RoundsToTheFloatOfEveryStepThatPasses) {
    if (!has_build_instructions()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    const std::vector<double> values = telling_values();
    long ties = 0, rounded = 0;
    // Both lanes of a rounding, y and -y, as the scalar cycle's float(y).
    const auto expect_scalar_float = [](const pair::doubles &held, double y) {
        EXPECT_EQ(test_helpers::bits_of(held[0]), test_helpers::bits_of(scalar::float_held(y)))
            << std::hexfloat << y;
        EXPECT_EQ(test_helpers::bits_of(held[1]), test_helpers::bits_of(scalar::float_held(-y)))
            << std::hexfloat << -y;
    };
    for (const double y : values) {
        const pair::doubles lanes{y, -y};
        const pair::words no_check{};
        if (!pair::refused(pair::net_input_step_refused(lanes, no_check), 0) &&
            std::fabs(y) < 0x1p126) {
            expect_scalar_float(pair::float_held(lanes), y);
            ties += static_cast<long>(scalar::near_midpoint(scalar::size_bits(y), 0));
        }
        if (!pair::refused(pair::gradient_step_refused(pair::doubles{}, lanes), 0) &&
            std::fabs(y) < 0x1p126) {
            expect_scalar_float(pair::float_held_no_tie(lanes), y);
            ++rounded;
        }
    }
    EXPECT_GT(ties, 400);
    EXPECT_GT(rounded, 1000);
    // An odd float's midpoint rounds up, an even one's down.
    const pair::doubles held = pair::float_held(pair::doubles{1.0 + 0x1p-24, 1.0 + 0x1.8p-23});
    EXPECT_EQ(held[0], 1.0);
    EXPECT_EQ(held[1], 1.0 + 0x1p-22);
}

// The step rounded on the bits, on what a row holds (a sum that is a float;
// sums below 2^120): with its range test, the scalar cycle's refusals lane
// by lane; without it, on a row of large terms (each 0 or at least
// 2^-116), the same except a zero term on a subnormal sum, which it passes;
// and the scalar cycle's float(y) wherever the step passes. Steps near
// float midpoints within and just past the window, at the cancellation
// limit, on subnormal sums, of both signs, with terms of every size.
TEST(PairCertificate, StepOnTheBitsRefusesAndRoundsAsTheScalarStep) {
    if (!has_build_instructions()) {
        GTEST_SKIP() << "no SSE4.1";
    }
    long compared = 0, refused_steps = 0, cancelled_steps = 0, subnormal_sums = 0, tiny_sums = 0;
    auto compare_one = [&](const double (&terms)[2], const double (&sums)[2], bool in_range) {
        for (int lane = 0; lane < 2; ++lane) {
            const double y = terms[lane] + sums[lane];
            const bool large_term = terms[lane] == 0.0 || std::fabs(terms[lane]) >= 0x1p-116;
            if (!(in_range || large_term) || !(std::fabs(y) < 0x1p120)) {
                return; // not a step of such a row
            }
        }
        pair::steps_on_bits tests;
        const auto step = [&](pair::doubles term, pair::doubles sum) {
            return in_range ? pair::step_on_bits<true>(term, sum, tests)
                            : pair::step_on_bits<false>(term, sum, tests);
        };
        const pair::doubles held =
            step(pair::doubles{terms[0], terms[1]}, pair::doubles{sums[0], sums[1]});
        // A step of another pair of the row that passes, after it: the row's
        // tests must keep what this step found.
        ASSERT_EQ(step(pair::doubles{}, pair::doubles{1.0, -1.0})[0], 1.0);
        const pair::words refusals = pair::refusals_on_bits(tests);
        for (int lane = 0; lane < 2; ++lane) {
            const double y = terms[lane] + sums[lane];
            const bool zero_on_subnormal = terms[lane] == 0.0 && sums[lane] != 0.0 &&
                                           std::fabs(sums[lane]) < 0x1p-126;
            subnormal_sums += zero_on_subnormal;
            tiny_sums += in_range && y != 0.0 && std::fabs(y) < 0x1p-126;
            const bool refused = scalar::gradient_step_refused(terms[lane], y) &&
                                 (in_range || !zero_on_subnormal);
            ASSERT_EQ(pair::refused(refusals, lane), refused)
                << std::hexfloat << "term " << terms[lane] << ", sum " << sums[lane]
                << (in_range ? ", range tested" : "");
            if (!refused) {
                ASSERT_EQ(test_helpers::bits_of(held[lane]),
                          test_helpers::bits_of(scalar::float_held(y)))
                    << std::hexfloat << "term " << terms[lane] << ", sum " << sums[lane];
            }
            refused_steps += refused;
            cancelled_steps += scalar::cancelled(terms[lane], y);
        }
        ++compared;
    };
    auto compare = [&](double term0, float sum0, double term1, float sum1) {
        const double terms[2] = {term0, term1};
        const double sums[2] = {static_cast<double>(sum0), static_cast<double>(sum1)};
        compare_one(terms, sums, false);
        compare_one(terms, sums, true);
    };
    // Every telling value as y = term + float(y), the term its remainder;
    // and as a term whose sum cancels it to about 2^-9 .. 2^-12 of itself.
    const std::vector<double> values = telling_values();
    for (std::size_t n = 0; n < values.size(); ++n) {
        const double y = values[n], other = values[(n * 7 + 3) % values.size()];
        if (!std::isfinite(y) || !std::isfinite(other)) {
            continue;
        }
        const auto sum = static_cast<float>(y), other_sum = static_cast<float>(other);
        ASSERT_NO_FATAL_FAILURE(
            compare(y - static_cast<double>(sum), sum, other - static_cast<double>(other_sum), other_sum));
        for (const double kept : {0x1p-9, 0x1p-10, 0x1.0001p-10, 0x1p-11, 0x1p-12}) {
            ASSERT_NO_FATAL_FAILURE(compare(y, static_cast<float>(-y * (1.0 - kept)), other,
                                            static_cast<float>(-other * (1.0 - kept))));
        }
    }
    // Zero terms of both signs on subnormal sums, as exact steps leave them;
    // tiny terms on zero and tiny sums, and ones that leave the normal range.
    for (const float sum : {0x1p-149f, -0x1p-149f, 0x1.d78p-137f, -0x1.fffffcp-127f, 0x1p-127f}) {
        ASSERT_NO_FATAL_FAILURE(compare(0.0, sum, -0.0, sum));
        ASSERT_NO_FATAL_FAILURE(compare(0x1p-140, sum, -0x1.8p-130, 0.0f));
    }
    for (const double term : {0x1p-126, std::nextafter(0x1p-126, 0.0), 0x1p-200, -0x1.4p-127}) {
        ASSERT_NO_FATAL_FAILURE(compare(term, 0.0f, -term, 0x1p-126f));
    }
    // The scalar certificate test's steps near midpoints, under cancellation.
    std::mt19937_64 generator(20261218);
    for (int trial = 0; trial < 200000; ++trial) {
        const test_helpers::near_midpoint_step a = test_helpers::draw_near_midpoint_step(generator);
        const test_helpers::near_midpoint_step b = test_helpers::draw_near_midpoint_step(generator);
        ASSERT_NO_FATAL_FAILURE(compare(a.y0 - static_cast<double>(a.sum), a.sum,
                                        b.y0 - static_cast<double>(b.sum), b.sum));
    }
    EXPECT_GT(compared, 200000);
    EXPECT_GT(refused_steps, 1000);
    EXPECT_GT(cancelled_steps, 100);
    EXPECT_GE(subnormal_sums, 10);
    EXPECT_GE(tiny_sums, 10);
}

} // namespace
} // namespace kerno

#endif
