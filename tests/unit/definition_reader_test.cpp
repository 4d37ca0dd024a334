// Reading the network definition file: header forms, the type word, the
// end-of-file tests of the pattern blocks, the refusals of definitions that do
// not fit.
#include <gtest/gtest.h>

#include "network_state.h"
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

} // namespace
} // namespace kerno
