// Reading the network definition file: header forms, the type word, the
// end-of-file tests of the pattern blocks, the refusals of definitions that do
// not fit, and the random initial weights.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "definition_reader.h"
#include "generator.h"
#include "network_state.h"
#include "platform.h"
#include "run_helpers.h"

namespace kerno {
namespace {

using test_helpers::bits;
using test_helpers::contains;
using test_helpers::run_definition;

TEST(DefinitionReader, HeaderInOctalAndHexadecimalWithLayersInAnyOrder) {
    // Output 1..2, input 010..011 (8..9), hidden 0x3..0x5.
    ASSERT_EQ(run_definition("010 011 0x3 0x5 1 2 2 train\n"
                             "0.5 -1 2 3\n"
                             "0.25 0.75 1 0\n",
                             "n n\n"),
              0);
    EXPECT_EQ(first_node_in_input, 8);
    EXPECT_EQ(last_node_in_input, 9);
    EXPECT_EQ(first_node_in_hidden, 3);
    EXPECT_EQ(last_node_in_hidden, 5);
    EXPECT_EQ(first_node_in_output, 1);
    EXPECT_EQ(last_node_in_output, 2);
    EXPECT_EQ(i[1][8], 0.5f);
    EXPECT_EQ(i[1][9], -1.0f);
    EXPECT_EQ(i[2][8], 2.0f);
    EXPECT_EQ(i[2][9], 3.0f);
    EXPECT_EQ(t[1][1], 0.25f);
    EXPECT_EQ(t[1][2], 0.75f);
    EXPECT_EQ(t[2][1], 1.0f);
    EXPECT_EQ(train, 1);
}

TEST(DefinitionReader, OnlyTheExactTypeWordTrains) {
    for (const char *word : {"Train", "TRAIN", "training", "trai", "test"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(run_definition(std::string("0 0 1 1 2 2 1 ") + word + " 0.5 0.9\n", "n n\n"), 0);
        EXPECT_EQ(train, 0);
        EXPECT_EQ(t[1][2], 0.0f); // no target block is read
        EXPECT_FALSE(contains(fake::console_output(), "training in progress"));
    }
}

// The shortage rule: the indicator is tested before each value, so a file that
// ends in white space is caught one value later than a file that ends on a
// digit, and a file one value short that ends in white space is not caught.
TEST(DefinitionReader, ShortPatternBlocks) {
    struct shortage {
        const char *name;
        const char *definition;
        const char *message; // empty: a normal run
    } cases[] = {
        {"exact, no final line break", "0 0 1 1 2 2 1 train 1 0.5", ""},
        {"one target short, line break", "0 0 1 1 2 2 1 train 1\n", ""},
        {"targets missing, ends on a digit", "0 0 1 1 2 2 1 train 1",
         "\n\nERROR: Wrong number of input or output patterns in file \"net\"\n\n"},
        {"inputs missing, ends on the type word", "0 1 2 2 3 3 1 test",
         "\n\nERROR: Wrong number of input patterns in file \"net\"\n\n"},
        {"two inputs short, line break", "0 2 3 3 4 4 1 test 1\n",
         "\n\nERROR: Wrong number of input patterns in file \"net\"\n\n"},
        {"input shortage shows in the targets", "0 1 2 2 3 3 1 train 1\n",
         "\n\nERROR: Wrong number of input or output patterns in file \"net\"\n\n"},
    };
    for (const shortage &c : cases) {
        SCOPED_TRACE(c.name);
        int status = run_definition(c.definition, "n n\n");
        if (c.message[0] == '\0') {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(contains(fake::console_output(), "fi12002\n"));
        } else {
            EXPECT_EQ(status, 1);
            const std::string &out = fake::console_output();
            EXPECT_TRUE(out.ends_with(c.message)) << out;
            EXPECT_EQ(fake::pauses(), std::vector<int>{5});
        }
    }
}

TEST(DefinitionReader, ANonNumberStopsEveryLaterRead) {
    ASSERT_EQ(run_definition("0 1 2 2 3 3 2 train 1 x 5 6 0.5 0.5", "n n\n"), 0);
    EXPECT_EQ(i[1][0], 1.0f);
    EXPECT_EQ(i[1][1], 0.0f);
    EXPECT_EQ(i[2][0], 0.0f);
    EXPECT_EQ(t[1][3], 0.0f);
}

// Definitions that do not fit the state's slots are refused before any array
// is written; the units check keeps its own message.
TEST(DefinitionReader, RefusesDefinitionsThatDoNotFit) {
    struct refusal {
        const char *name;
        const char *definition;
        const char *message;
    } cases[] = {
        {"last output 30", "0 1 2 3 4 30 1 train", "The number of units cannot exceed 30.\n"},
        {"last output huge", "0 1 2 3 4 99999999999 1 t",
         "The number of units cannot exceed 30.\n"},
        {"input below 0", "-1 1 2 3 4 5 1 t",
         "The input nodes -1 to 1 must lie within the node numbers 0 to 29.\n\n"},
        {"hidden beyond 29", "0 1 2 30 4 5 1 t",
         "The hidden nodes 2 to 30 must lie within the node numbers 0 to 29.\n\n"},
        {"output below 0", "0 1 2 3 -4 5 1 t",
         "The output nodes -4 to 5 must lie within the node numbers 0 to 29.\n\n"},
        {"overlap", "0 3 3 4 5 5 1 t",
         "The input nodes 0 to 3 and the hidden nodes 3 to 4 share node numbers.\n\n"},
        {"empty file", "",
         "The input nodes 0 to 0 and the hidden nodes 0 to 0 share node numbers.\n\n"},
        {"30 examples", "0 1 2 3 4 5 30 t",
         "The number of training examples cannot exceed 29.\n\n"},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_definition(c.definition, "n n\n"), 1);
        const std::string expected = std::string("\n\nERROR: ") + c.message;
        const std::string &out = fake::console_output();
        EXPECT_TRUE(out.ends_with(expected)) << out;
        EXPECT_FALSE(contains(out, "Do you want"));
        EXPECT_EQ(fake::pauses(), std::vector<int>{5});
    }
}

TEST(DefinitionReader, EmptyLayersAndNoExamplesAreAccepted) {
    // Hidden range empty (5 > 4); a negative example count means no examples.
    ASSERT_EQ(run_definition("0 1 5 4 6 6 -3 train", "n n\n"), 0);
    EXPECT_TRUE(contains(fake::console_output(), "Training completed at 1 cycles."));
}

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
