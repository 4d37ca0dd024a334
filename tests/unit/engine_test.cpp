// The forward pass, the gradients, the weight update and the training loop,
// on small states set up by hand: worked examples, exact limits of the
// activation, the strict stop test and the shapes with nothing to sum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/backprop.h"
#include "engine/forward_pass.h"
#include "engine/network_state.h"
#include "run_helpers.h"
#include "engine/training_loop.h"

namespace kerno {
namespace {

using test_helpers::bits;
using test_helpers::contains;
using test_helpers::run_definition;
using test_helpers::two_inputs_one_hidden;

// The activation of hidden node 2 for example 1 of two_inputs_one_hidden.
float hidden_activation() {
    forward_pass_all_examples();
    return h[1][2];
}

TEST(ForwardPass, WorkedExampleGivesALittleAbovePointFiveSixTwo) {
    two_inputs_one_hidden(0.5f, -0.25f, 1.0f, 1.0f);
    const float activation = hidden_activation();
    // 1 / (1 + e^-0.25) = 0.562176500885798...; its nearest float:
    EXPECT_EQ(bits(activation), bits(0.5621765f)) << std::hexfloat << activation;
}

TEST(ForwardPass, ExactLimitsOfTheActivation) {
    struct limit {
        const char *name;
        float weight;
        float expected;
    } cases[] = {
        {"net input 0", 0.0f, 0.5f}, {"just above 25 ln 2", 17.33f, 1.0f},
        {"far above", 1e30f, 1.0f},  {"just below -150 ln 2", -104.0f, 0.0f},
        {"far below", -1e30f, 0.0f},
    };
    for (const limit &c : cases) {
        SCOPED_TRACE(c.name);
        two_inputs_one_hidden(c.weight, 0.0f, 1.0f, 0.0f);
        EXPECT_EQ(bits(hidden_activation()), bits(c.expected));
    }
    // Between about -104 and -87.3 the activation is below the smallest
    // normal float, but not zero.
    two_inputs_one_hidden(-95.0f, 0.0f, 1.0f, 0.0f);
    const float subnormal = hidden_activation();
    EXPECT_GT(subnormal, 0.0f);
    EXPECT_LT(subnormal, 1.17549435e-38f);
}

TEST(ForwardPass, EmptyLowerLayerGivesOneHalf) {
    two_inputs_one_hidden(3.0f, 4.0f, 1.0f, 1.0f);
    first_node_in_input = 2;
    last_node_in_input = 1;
    EXPECT_EQ(hidden_activation(), 0.5f);
}

// h = 1, o = 0.5, t = 1: the term is 0.5 * 0.5 * 1 * 0.5, so the gradient is
// -0.125 and the first change half of it. Powers of two keep the first
// update exact; the second carries momentum.
TEST(Backprop, WorkedExampleOfTheHiddenToOutputGradient) {
    fake::reset();
    first_node_in_input = 5; // an empty input layer: only the second block moves
    last_node_in_input = 4;
    first_node_in_hidden = last_node_in_hidden = 1;
    first_node_in_output = last_node_in_output = 2;
    num_of_train_egs = 1;
    h[1][1] = 1.0f;
    o[1][2] = 0.5f;
    t[1][2] = 1.0f;
    w[1][2] = 0.25f;

    alterweight();
    EXPECT_EQ(old_weight_diff[1][2], -0.0625f);
    EXPECT_EQ(w[1][2], 0.3125f);

    alterweight(); // the same gradient again: the change is 1.9 times the first
    // Both exact in double: a float times a power of two, plus a power of two.
    const float second_change =
        static_cast<float>(-0.0625 + -0.0625 * static_cast<double>(momentum));
    EXPECT_EQ(bits(old_weight_diff[1][2]), bits(second_change));
    EXPECT_NEAR(second_change, 1.9f * -0.0625f, 1e-7f);
    EXPECT_EQ(bits(w[1][2]), bits(static_cast<float>(0.3125 - static_cast<double>(second_change))));
}

TEST(Backprop, NoExamplesMovesWeightsByMomentumAlone) {
    fake::reset();
    first_node_in_input = 0;
    last_node_in_input = 0;
    first_node_in_hidden = last_node_in_hidden = 1;
    first_node_in_output = last_node_in_output = 2;
    w[0][1] = 0.5f;
    w[1][2] = -0.5f;
    alterweight();
    EXPECT_EQ(w[0][1], 0.5f);
    EXPECT_EQ(w[1][2], -0.5f);
    old_weight_diff[0][1] = 0.25f;
    alterweight();
    EXPECT_EQ(bits(old_weight_diff[0][1]),
              bits(static_cast<float>(0.25 * static_cast<double>(momentum))));
}

// A network with an empty hidden layer has output 0.5 whatever happens, so its
// error is (0.5 - t)^2 in every cycle. Choosing t so that the error is exactly
// the float 0.2f shows that only a smaller error stops training.
TEST(TrainingLoop, StopsOnlyStrictlyBelowTheThreshold) {
    // As the error sum forms it: the square of a 28-bit difference needs the
    // extended format to be exact.
    auto error_of = [](float target) {
        const extended difference = static_cast<extended>(0.5f) - static_cast<extended>(target);
        return round_to_float(difference * difference);
    };
    float exact_target = 0.0f;
    for (float target = 0.0527f; target < 0.0529f; target = std::nextafter(target, 1.0f)) {
        if (error_of(target) == stopping_error) {
            exact_target = target;
            break;
        }
    }
    ASSERT_NE(exact_target, 0.0f);
    char definition[128];
    std::snprintf(definition, sizeof definition, "1 0 5 4 0 0 1 train %.9g",
                  static_cast<double>(exact_target));
    ASSERT_EQ(run_definition(definition, "n n\n"), 0);
    EXPECT_TRUE(contains(fake::console_output(),
                         "Number of Cycles = 10000 Error = 0.200000\n\n\n"
                         "Training stopped at 10000 learning cycles.\n"
                         "Training set NOT learnt.\n\n"
                         "Please refer to the manual for help on getting a network to\n"));

    float lower_target = exact_target; // the first target whose error rounds below 0.2f
    while (error_of(lower_target) >= stopping_error) {
        lower_target = std::nextafter(lower_target, 1.0f);
    }
    std::snprintf(definition, sizeof definition, "1 0 5 4 0 0 1 train %.9g",
                  static_cast<double>(lower_target));
    ASSERT_EQ(run_definition(definition, "n n\n"), 0);
    EXPECT_TRUE(contains(fake::console_output(),
                         "\nTraining completed at 1 cycles.\nLeast squared error = 0.200000.\n\n"));
}

// A NaN error is never below the threshold: training runs to the end and
// every hundredth cycle still reports its progress.
TEST(TrainingLoop, NanErrorRunsAllCyclesWithProgressLines) {
    ASSERT_EQ(run_definition("0 0 1 1 2 2 1 train nan 0.5", "n n\n"), 0);
    const std::string &out = fake::console_output();
    int progress_lines = 0;
    for (std::size_t at = out.find("Number of Cycles = "); at != std::string::npos;
         at = out.find("Number of Cycles = ", at + 1)) {
        ++progress_lines;
    }
    EXPECT_EQ(progress_lines, 100);
    EXPECT_TRUE(contains(out, "Number of Cycles = 10000 Error = nan\n\n\nTraining stopped at "
                              "10000 learning cycles.\n"));
}

TEST(TrainingLoop, NothingToSumCompletesAtCycleOne) {
    for (const char *definition : {"0 0 1 1 2 2 0 train", "0 0 1 1 3 2 2 train 1 1"}) {
        SCOPED_TRACE(definition);
        ASSERT_EQ(run_definition(definition, "n n\n"), 0);
        EXPECT_TRUE(contains(fake::console_output(),
                             "Training completed at 1 cycles.\nLeast squared error = 0.000000.\n"));
        EXPECT_EQ(error, 0.0f);
    }
}

// The demonstration network learns from most starting weights well within the
// cycle limit; the seeds stand for twenty different clocks.
TEST(TrainingLoop, DemonstrationNetworkLearns) {
    std::ifstream file(KERNO_EXAMPLES_DIR "/char123.net");
    std::stringstream definition;
    definition << file.rdbuf();
    ASSERT_FALSE(definition.str().empty());
    int learnt = 0;
    for (long long clock = 0; clock < 20; ++clock) {
        run_definition(definition.str(), "n n\n", {}, clock * 7919);
        learnt += contains(fake::console_output(), "Training completed at") ? 1 : 0;
    }
    EXPECT_GE(learnt, 18);
}

} // namespace
} // namespace kerno
