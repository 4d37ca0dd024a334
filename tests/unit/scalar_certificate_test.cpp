// The certificates of the scalar learning cycle on their own: the midpoint
// and range test at and around float midpoints, each step's certificate
// against the extended arithmetic near midpoints (and that its window and
// cancellation test are both needed), and the sigmoid on sampled floats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>

#include "bits.h"
#include "engine/rounding_steps.h"
#include "engine/network_state.h"
#include "exact/scalar_cycle.h"
#include "exact/certified_setup.h"
#include "exact/scalar_certificate.h"

namespace kerno {
namespace {

using namespace scalar_certificate;
using certified::power_of_two_or_zero;

using test_helpers::bits_of;
using test_helpers::midpoint_above;
using test_helpers::moved;
using test_helpers::with_bits;

TEST(ScalarCertificate, RefusesExactlyTheWindowAroundMidpointsAndTinySums) {
    const float floats[] = {1.0f, 1.5f, 3.0f, 0x1.fffffcp0f, 0x1p-126f, 0x1.234566p100f};
    for (const float f : floats) {
        SCOPED_TRACE(static_cast<double>(f));
        const double midpoint = midpoint_above(f);
        for (const std::uint32_t ulps : {0u, 8u, sum_window_ulps}) {
            const auto k = static_cast<std::int64_t>(ulps);
            for (const std::int64_t units : {-k - 1, -k, std::int64_t{0}, k, k + 1}) {
                EXPECT_EQ(near_midpoint_or_tiny(moved(midpoint, units), ulps),
                          units >= -k && units <= k)
                    << "window " << ulps << ", " << units << " units away";
            }
        }
        // Rounding to float and back, on either side of the midpoint.
        EXPECT_EQ(float_held(moved(midpoint, -1)), static_cast<double>(f));
        EXPECT_EQ(float_held(moved(midpoint, 1)), static_cast<double>(std::nextafter(f, HUGE_VALF)));
    }
    const struct {
        double y;
        bool tiny;
    } range[] = {{0.0, false},
                 {-0.0, false},
                 {0x1p-126, false},
                 {std::nextafter(0x1p-126, 0.0), true},
                 {-0x1p-140, true},
                 {0x1p-1074, true},
                 {1.0, false}};
    for (const auto &c : range) {
        EXPECT_EQ(below_normal_range(c.y), c.tiny) << std::hexfloat << c.y;
    }
}

// A gradient step near a float midpoint: y0 some units of the double away
// from it, a float sum (up to 2^24 times larger, of either sign, so that
// terms cancel), x a float and p = (y0 - sum) / x; the engine's term is p
// moved by up to 2^-50.5 of itself (its own roundings), times x, in the
// extended format. Where the certificate passes, the step must give the
// float of the extended sum; without the window or without the cancellation
// test some case would differ.
TEST(ScalarCertificate, GradientStepsRoundLikeTheExtendedSum) {
    std::mt19937_64 generator(20261216);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(generator);
    };
    long passed = 0, wrong_without_window = 0, wrong_without_cancellation = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        const test_helpers::near_midpoint_step drawn = test_helpers::draw_near_midpoint_step(generator);
        const double y0 = drawn.y0;
        const float sum = drawn.sum;
        const float x = drawn.x;
        const double p = (y0 - static_cast<double>(sum)) / static_cast<double>(x);
        const extended engine_p =
            static_cast<extended>(p) * static_cast<extended>(1.0 + uniform(-0x1.6ap-51, 0x1.6ap-51));
        const auto expected = static_cast<float>(engine_p * static_cast<extended>(x) +
                                                 static_cast<extended>(sum));

        const double term = p * static_cast<double>(x);
        const double y = term + static_cast<double>(sum);
        const auto rounded = static_cast<float>(y);
        if (!gradient_step_refused(term, y)) {
            ++passed;
            ASSERT_EQ(rounded, expected)
                << std::hexfloat << "sum " << sum << ", p " << p << ", x " << x;
        }
        wrong_without_window += !cancelled(term, y) && !below_normal_range(y) &&
                                rounded != expected;
        wrong_without_cancellation +=
            !near_midpoint_or_tiny(y, sum_window_ulps) && rounded != expected;
    }
    EXPECT_GT(passed, 20000);
    EXPECT_GT(wrong_without_window, 0);
    EXPECT_GT(wrong_without_cancellation, 0);
}

// Net-input steps: with short significands, whose sums often land exactly on
// float midpoints; and sums a hair short of a midpoint above a float with an
// odd last bit, -(half a unit) (1 - 2^-36) as a w = (1 - 2^-18) times
// (1 + 2^-18) half a unit, which double rounds onto the midpoint and then to
// even, away from the engine's float. A certified step gives the float of the
// extended sum; the midpoint test is needed where a is not a power of two.
TEST(ScalarCertificate, NetInputStepsRoundLikeTheExtendedSum) {
    std::mt19937 generator(7);
    auto short_float = [&](int bits, int exponent_range) {
        const int mantissa = static_cast<int>(generator() % (1u << bits)) - (1 << (bits - 1));
        const int exponent = static_cast<int>(generator() % static_cast<unsigned>(exponent_range));
        return std::ldexp(static_cast<float>(mantissa), exponent - exponent_range / 2);
    };
    long passed = 0, wrong_without_midpoint_test = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        float a, weight, sum;
        if (trial % 2 == 0) {
            a = trial % 8 == 0 ? std::ldexp(1.0f, trial % 7 - 3) : short_float(12, 8);
            weight = short_float(12, 8);
            sum = short_float(12, 40);
        } else {
            const auto odd = static_cast<int>(generator() % (1u << 22)) * 2 + 1 + (1 << 23);
            sum = std::ldexp(static_cast<float>(odd), static_cast<int>(generator() % 40) - 40);
            const float half_unit = (std::nextafter(sum, HUGE_VALF) - sum) / 2;
            a = 1 - 0x1p-18f;
            weight = -half_unit * (1 + 0x1p-18f) * (trial % 4 == 1 ? 1.0f : -1.0f);
        }
        const double y = static_cast<double>(a) * static_cast<double>(weight) +
                         static_cast<double>(sum);
        const auto expected = static_cast<float>(
            static_cast<extended>(weight) * static_cast<extended>(a) + static_cast<extended>(sum));
        if (!net_input_step_refused(y, !power_of_two_or_zero(a))) {
            ++passed;
            ASSERT_EQ(static_cast<float>(y), expected)
                << std::hexfloat << "a " << a << ", w " << weight << ", sum " << sum;
        }
        wrong_without_midpoint_test +=
            !net_input_step_refused(y, false) && static_cast<float>(y) != expected;
    }
    EXPECT_GT(passed, 50000);
    EXPECT_GT(wrong_without_midpoint_test, 0);
}

// Weight changes g r + c m a few units of the double from a float midpoint
// (c m, then g r = the gap to the midpoint rounded to float and moved by a
// few units), exact midpoints included, and weight moves w - d: a certified
// step gives the float of the extended sum.
TEST(ScalarCertificate, UpdateStepsRoundLikeTheExtendedSum) {
    std::mt19937 generator(11);
    auto random_float = [&](int exponents) {
        const auto mantissa = static_cast<int>(generator() % (1u << 23)) + (1 << 23);
        return std::ldexp(static_cast<float>(mantissa),
                          static_cast<int>(generator() % static_cast<unsigned>(exponents)) - 23 -
                              exponents / 2);
    };
    long passed = 0, refused = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        const float previous = random_float(20);
        const double product = static_cast<double>(previous) * static_cast<double>(momentum);
        const double gap = midpoint_above(static_cast<float>(product)) - product;
        std::uint32_t bits;
        const auto gradient_guess = static_cast<float>(gap / static_cast<double>(learn_rate));
        std::memcpy(&bits, &gradient_guess, sizeof bits);
        bits += static_cast<std::uint32_t>(static_cast<int>(generator() % 9) - 4);
        float gradient;
        std::memcpy(&gradient, &bits, sizeof gradient);
        const double change =
            static_cast<double>(gradient) * static_cast<double>(learn_rate) + product;
        const auto expected_change = static_cast<float>(
            static_cast<extended>(gradient) * static_cast<extended>(learn_rate) +
            static_cast<extended>(previous) * static_cast<extended>(momentum));
        const float weight = random_float(40) * (trial % 2 == 0 ? 1.0f : -1.0f);
        const double moved = static_cast<double>(weight) - static_cast<double>(previous);
        const auto expected_move =
            static_cast<float>(static_cast<extended>(weight) - static_cast<extended>(previous));
        for (const auto &[y, expected] : {std::pair{change, expected_change},
                                          std::pair{moved, expected_move}}) {
            if (update_step_refused(y)) {
                ++refused;
                continue;
            }
            ++passed;
            ASSERT_EQ(static_cast<float>(y), expected)
                << std::hexfloat << "gradient " << gradient << ", previous " << previous
                << ", weight " << weight;
        }
    }
    EXPECT_GT(passed, 200000);
    EXPECT_GT(refused, 0); // the exact midpoints
}

// One float in 4093, NaNs included, through the certified sigmoid (with its
// exact fallback) against the literal 1 / (1 + exp(-x)).
// An error step, (o - t)^2 added to the sum in double, against the engine's
// step in the extended format, where o - t is inexact in double, the term is
// most of the sum (so that the roundings of o - t and of the square count
// most) and the sum lands a few units from a float midpoint. Every step the
// window of 8 units passes rounds like the engine's, and with no window (an
// exact midpoint refused only) some would not. Both certified cycles take
// their error steps here.
TEST(ScalarCertificate, ErrorStepsRoundLikeTheExtendedSum) {
    std::mt19937 generator(13);
    // A float of 24 bits below 2^-shift; o - t of a large and a tiny one is
    // inexact in double (so is its square), exact in the extended format.
    auto random_float = [&](int shift) {
        return std::ldexp(static_cast<float>((generator() % (1u << 23)) | (1u << 23)), -24 - shift);
    };
    long passed = 0, refused = 0, wrong_with_narrower_window = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        const float out = random_float(0);
        const float target = random_float(30 + static_cast<int>(generator() % 10));
        const double difference = static_cast<double>(out) - static_cast<double>(target);
        const double square = difference * difference;
        // A float sum that brings the square to a float midpoint, give or take
        // a few of its own units.
        const auto gap = static_cast<float>(midpoint_above(static_cast<float>(square)) - square);
        std::uint32_t sum_bits;
        std::memcpy(&sum_bits, &gap, sizeof sum_bits);
        sum_bits += static_cast<std::uint32_t>(generator() % 9) - 4u;
        float sum;
        std::memcpy(&sum, &sum_bits, sizeof sum);
        const double y = square + static_cast<double>(sum);
        const float expected = steps::add_error_term(sum, out, target);
        wrong_with_narrower_window +=
            !near_midpoint_or_tiny(y, 0) && static_cast<float>(y) != expected ? 1 : 0;
        if (error_step_refused(y)) {
            ++refused;
            continue;
        }
        ++passed;
        ASSERT_EQ(static_cast<float>(y), expected)
            << std::hexfloat << "out " << out << ", target " << target << ", sum " << sum;
    }
    EXPECT_GT(passed, 1000);
    EXPECT_GT(refused, 0);
    EXPECT_GT(wrong_with_narrower_window, 0);
}

TEST(ScalarCertificate, SigmoidMatchesTheLiteralOneOnSampledFloats) {
    constexpr std::uint64_t stride = 4093;
    constexpr long chunk = 4096;
    static float inputs[chunk], outputs[chunk];
    long differences = 0, refused = 0, count = 0;
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32);) {
        long n = 0;
        for (; n < chunk && bits < (std::uint64_t{1} << 32); ++n, bits += stride) {
            const auto pattern = static_cast<std::uint32_t>(bits);
            std::memcpy(&inputs[n], &pattern, sizeof pattern);
        }
        refused += scalar_sigmoids(inputs, outputs, n);
        count += n;
        for (long k = 0; k < n; ++k) {
            const double e = std::exp(-static_cast<double>(inputs[k]));
            const float literal = round_to_float(extended{1} / (extended{1} + static_cast<extended>(e)));
            if (std::memcmp(&literal, &outputs[k], sizeof literal) != 0 && ++differences <= 5) {
                ADD_FAILURE() << "x = " << std::hexfloat << inputs[k] << ": certified "
                              << outputs[k] << ", literal " << literal;
            }
        }
    }
    EXPECT_EQ(differences, 0);
    // Only NaNs and the rare net input near a rounding boundary are refused.
    EXPECT_LT(refused, count / 100);
    RecordProperty("refused", std::to_string(refused));
}

} // namespace
} // namespace kerno
