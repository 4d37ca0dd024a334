// Reading the network definition file: header forms, the type word, and the
// end-of-file tests of the pattern blocks. Definitions that do not fit the
// state are rows of the refusal table (tests/support/refusals.h).
#include <gtest/gtest.h>

#include "engine/network_state.h"
#include "refusals.h"
#include "run_helpers.h"

namespace kerno {
namespace {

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
        std::string message; // empty: a normal run
    } cases[] = {
        {"exact, no final line break", "0 0 1 1 2 2 1 train 1 0.5", ""},
        {"one target short, line break", "0 0 1 1 2 2 1 train 1\n", ""},
        {"targets missing, ends on a digit", "0 0 1 1 2 2 1 train 1",
         refusals::short_target_patterns("net")},
        {"inputs missing, ends on the type word", "0 1 2 2 3 3 1 test",
         refusals::short_input_patterns("net")},
        {"two inputs short, line break", "0 2 3 3 4 4 1 test 1\n",
         refusals::short_input_patterns("net")},
        {"input shortage shows in the targets", "0 1 2 2 3 3 1 train 1\n",
         refusals::short_target_patterns("net")},
    };
    for (const shortage &c : cases) {
        SCOPED_TRACE(c.name);
        int status = run_definition(c.definition, "n n\n");
        if (c.message.empty()) {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(contains(fake::console_output(), "fi12002\n"));
        } else {
            EXPECT_EQ(status, 1);
            const std::string &out = fake::console_output();
            EXPECT_TRUE(out.ends_with("\n\nERROR: " + c.message)) << out;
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

TEST(DefinitionReader, EmptyLayersAndNoExamplesAreAccepted) {
    // Hidden range empty (5 > 4); a negative example count means no examples.
    ASSERT_EQ(run_definition("0 1 5 4 6 6 -3 train", "n n\n"), 0);
    EXPECT_TRUE(contains(fake::console_output(), "Training completed at 1 cycles."));
}

} // namespace
} // namespace kerno
