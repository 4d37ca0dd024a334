// Canaries of the extended arithmetic: values recorded on x86-64 with the x87
// (GCC 12, Linux), checked on every machine, compiler and build. A single bit
// changed by a narrower or wider intermediate, a fused multiply-add or a
// different rounding of a NaN makes one of them fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fake_platform.h"
#include "engine/forward_pass.h"
#include "heaviest_network.h"
#include "learning_parameters.h"
#include "engine/network_state.h"
#include "platform/platform.h"
#include "run_helpers.h"
#include "exact/pair_cycle.h"
#include "exact/scalar_cycle.h"
#include "engine/training_loop.h"

namespace kerno {
namespace {

using test_helpers::bits;

// Input nodes 0..1, hidden node 2, one example with both inputs given.
float hidden_activation(float w0, float in0, float w1, float in1) {
    test_helpers::two_inputs_one_hidden(w0, w1, in0, in1);
    forward_pass_all_examples();
    return h[1][2];
}

// The running sum is -16(1 + 2^-23) after the first term; the second term is
// an exact product of two floats a hair smaller than half a float unit of the
// last place, -2^-20 + 2^-20 * 2^-d. The 64-bit sum keeps the hair for d = 36
// and the sum rounds to -16(1 + 2^-23); a 53-bit sum loses it, leaving a tie
// that rounds to even, -16(1 + 2^-22). For d = 46 the 64-bit sum loses the
// hair and rounds to -16(1 + 2^-22), where a 113-bit sum would keep it. The
// sigmoid of -16 tells the two net inputs apart by about 16 float units.
TEST(Canary, ForwardPassNearAFloatRoundingBoundary) {
    const struct {
        const char *name;
        float w1, in1;
        float other_net; // what a narrower or wider intermediate gives
        std::uint32_t expected;
    } cases[] = {
        {"hair at 2^-60, lost in 53 bits", -0x1p-8f * (1 + 0x1p-18f), 0x1p-12f * (1 - 0x1p-18f),
         -16 * (1 + 0x1p-22f), 0x33f1aabeu},
        {"hair at 2^-70, kept in 113 bits", -0x1p-8f * (1 + 0x1p-23f), 0x1p-12f * (1 - 0x1p-23f),
         -16 * (1 + 0x1p-23f), 0x33f1aaa0u},
    };
    const float w0 = -16 * (1 + 0x1p-23f);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const float activation = hidden_activation(w0, 1.0f, c.w1, c.in1);
        EXPECT_EQ(bits(activation), c.expected) << std::hexfloat << activation;
        // The canary can tell: the other rounding gives another activation.
        EXPECT_NE(bits(hidden_activation(c.other_net, 1.0f, 0.0f, 0.0f)), c.expected);
    }
}

// FNV-1a over the bits of every weight, every change and the last error.
std::uint64_t digest_of_state(float last_error) {
    std::uint64_t hash = 14695981039346656037u;
    auto add = [&hash](const float *values, int count) {
        for (int n = 0; n < count; ++n) {
            const std::uint32_t value = bits(values[n]);
            for (int byte = 0; byte < 4; ++byte) {
                hash = (hash ^ ((value >> (8 * byte)) & 0xFFu)) * 1099511628211u;
            }
        }
    };
    add(&w[0][0], node_slots * node_slots);
    add(&old_weight_diff[0][0], node_slots * node_slots);
    add(&last_error, 1);
    return hash;
}

using inputs = test_helpers::heaviest_inputs;
using test_helpers::set_up_heaviest_network;

TEST(Canary, DigestOfTheHeaviestNetworkAfterTraining) {
    const struct {
        const char *name;
        inputs kind;
        int cycles;
        std::uint64_t expected;
        float rate = program_learn_rate;
        float momentum = program_momentum;
    } cases[] = {
        {"real inputs", inputs::real, 300, 0xde1b792810ef86fau},
        {"binary inputs", inputs::binary, 300, 0x21277f4fba34bcd8u},
        // Every weight it reaches becomes the one stored NaN.
        {"one NaN input", inputs::one_nan, 20, 0xab62db49a3ffd498u},
        // The edges of the admitted rates and momenta, and a rate and a
        // momentum that no short binary fraction holds.
        {"real inputs, rate 16, momentum 0", inputs::real, 300, 0x514bc1f2c168338eu, 16.0f, 0.0f},
        {"binary inputs, rate 0.1, largest momentum", inputs::binary, 300, 0x172ec68aeee23356u, 0.1f,
         test_helpers::largest_momentum},
        {"real inputs, rate 3.7, momentum 0.35", inputs::real, 300, 0xf8380a16a2eb0db9u, 3.7f, 0.35f},
    };
    // The cycle this build dispatches to, and the certified cycles that are
    // the dispatched one where there is no vector cycle: the pair cycle where
    // the build has it, else the scalar one.
    const struct {
        const char *name;
        bool runs_here;
        float (*cycle)();
    } cycles[] = {{"dispatched", true, learning_cycle},
                 {"pair certified", pair_cycle_supported(), [] { return pair_learning_cycle(); }},
                 {"scalar certified", true, [] { return scalar_learning_cycle(); }}};
    for (const auto &path : cycles) {
        if (!path.runs_here) {
            continue;
        }
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(path.name) + ": " + c.name);
            set_up_heaviest_network(c.kind);
            learn_rate = c.rate;
            momentum = c.momentum;
            float last_error = 0.0f;
            for (int cycle = 0; cycle < c.cycles; ++cycle) {
                last_error = path.cycle();
            }
            EXPECT_EQ(digest_of_state(last_error), c.expected)
                << std::hex << digest_of_state(last_error);
        }
    }
}

// A NaN kept by the program has one bit pattern, whatever made it: a NaN
// input passed on, or infinity minus infinity (the x87 and SSE give a NaN with
// the sign bit set there, ARM and WebAssembly one without).
TEST(Canary, EveryStoredNanIsTheOneQuietNan) {
    EXPECT_EQ(bits(hidden_activation(HUGE_VALF, 1.0f, -HUGE_VALF, 1.0f)), 0x7FC00000u);
    set_up_heaviest_network(inputs::one_nan);
    learning_cycle();
    const float last_error = learning_cycle();
    EXPECT_EQ(bits(last_error), 0x7FC00000u);
    EXPECT_EQ(bits(h[7][10]), 0x7FC00000u);
    EXPECT_EQ(bits(o[7][20]), 0x7FC00000u);
    EXPECT_EQ(bits(w[3][10]), 0x7FC00000u);
}

} // namespace
} // namespace kerno
