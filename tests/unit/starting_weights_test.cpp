// The random starting weights: the generator's golden sequence, the values a
// draw can take, and the order and seed of the program's draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/generator.h"
#include "engine/network_state.h"
#include "run_helpers.h"
#include "engine/starting_weights.h"

namespace kerno {
namespace {

using test_helpers::bits;
using test_helpers::run_definition;

// The generator is the C standard's example LCG; with seed 1 its first outputs
// are 16838 5758 10113 17515 31051.
TEST(RandomWeights, GeneratorGoldenSequence) {
    seed_generator(1);
    for (int expected : {16838, 5758, 10113, 17515, 31051}) {
        EXPECT_EQ(next_random(), expected);
    }
}

// Every drawn weight is one of the 1000 floats nearest to x / 500.5 - 1, that
// is to (2x - 1001) / 1001. The oracle picks the nearest float by comparing a
// candidate with both neighbours; the products with 1001 are exact in long
// double, so the comparison is exact.
TEST(RandomWeights, EachDrawIsTheNearestFloatToOneOfTheThousandValues) {
    std::set<std::uint32_t> allowed;
    for (int x = 0; x < 1000; ++x) {
        const long double target = 2.0L * x - 1001.0L;
        auto miss = [target](float f) {
            return std::fabs(static_cast<long double>(f) * 1001.0L - target);
        };
        float best = static_cast<float>(target / 1001.0L);
        for (float neighbour : {std::nextafter(best, -2.0f), std::nextafter(best, 2.0f)}) {
            if (miss(neighbour) < miss(best)) {
                best = neighbour;
            }
        }
        ASSERT_NE(best, 0.0f);
        allowed.insert(bits(best));
    }
    ASSERT_EQ(allowed.size(), 1000u);
    std::set<std::uint32_t> drawn;
    for (unsigned seed : {0u, 1u, 12345u, 65535u}) {
        seed_generator(seed);
        for (int k = 0; k < 20000; ++k) {
            const float weight = random_weight();
            ASSERT_EQ(allowed.count(bits(weight)), 1u) << std::hexfloat << weight;
            drawn.insert(bits(weight));
        }
    }
    EXPECT_EQ(drawn.size(), 1000u); // every value can be drawn
}

TEST(RandomWeights, DrawnRowByRowAndRepeatableWithinASecond) {
    const char *definition = "0 1 2 4 5 6 0 train";
    ASSERT_EQ(run_definition(definition, "n n\n", {}, 70000), 0);
    float first_run[node_slots][node_slots];
    std::copy(&w[0][0], &w[0][0] + node_slots * node_slots, &first_run[0][0]);

    // The seed is the low 16 bits of the clock: 70000 and 4464 draw alike.
    ASSERT_EQ(run_definition(definition, "n n\n", {}, 70000 - 65536), 0);
    for (int from = 0; from < node_slots; ++from) {
        for (int to = 0; to < node_slots; ++to) {
            EXPECT_EQ(bits(w[from][to]), bits(first_run[from][to])) << from << "," << to;
        }
    }
    // The order: input rows by hidden columns, then hidden rows by output
    // columns. One learning cycle runs, but with no examples every gradient
    // sum is zero, so that cycle leaves the weights as drawn.
    seed_generator(70000 & 0xFFFF);
    const int order[][2] = {{0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4},
                            {2, 5}, {2, 6}, {3, 5}, {3, 6}, {4, 5}, {4, 6}};
    for (const auto &cell : order) {
        EXPECT_EQ(bits(first_run[cell[0]][cell[1]]), bits(random_weight()))
            << cell[0] << "," << cell[1];
    }
    EXPECT_EQ(first_run[0][0], 0.0f);
    EXPECT_EQ(first_run[2][2], 0.0f);
}

} // namespace
} // namespace kerno
