// The dialogue: beginner mode, how answers are read, standard input that ends,
// long file names, and the pauses at each end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/network_state.h"
#include "refusals.h"
#include "run_helpers.h"

namespace kerno {
namespace {

using test_helpers::contains;
using test_helpers::run_definition;

const char *const untrained = "0 0 1 1 2 2 1 test 1\n";
const char *const first_time_hint =
    "\nIf this is the first time enter \"n\" at this prompt and press enter.\n";

TEST(Dialogue, OnlyTheExactFirstArgumentSelectsBeginnerMode) {
    struct mode {
        std::vector<std::string> arguments;
        bool beginner;
    } cases[] = {
        {{"beginner"}, true},       {{}, false},
        {{"Beginner"}, false},      {{"BEGINNER"}, false},
        {{"beginners"}, false},     {{"begin"}, false},
        {{"x", "beginner"}, false}, {{"beginner", "extra"}, true},
    };
    for (const mode &c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments[0]);
        EXPECT_EQ(run_definition(untrained, "n n\n", c.arguments), 0);
        const std::string &out = fake::console_output();
        const std::string banner = "\n\nThe Kerno V1.2\n==================\n\n";
        if (c.beginner) {
            EXPECT_EQ(out.rfind(banner + "Welcome to \"The Kerno\"\n\nIf this is the first time "
                                         "you have run this",
                                0),
                      0u);
            EXPECT_TRUE(contains(out, std::string(first_time_hint) +
                                          "Do you want to read in the weights(y or n)? "));
            EXPECT_TRUE(contains(out, std::string(first_time_hint) +
                                          "Do you want to save the current weights(y or n)? "));
        } else {
            EXPECT_EQ(out.rfind(banner + "Please enter the filename where the data is stored: ", 0),
                      0u);
            EXPECT_FALSE(contains(out, "Welcome"));
            EXPECT_FALSE(contains(out, "first time"));
        }
    }
}

TEST(Dialogue, AnswersMeanYesExactlyWhenTheyStartWithY) {
    for (const char *yes : {"y", "Y", "yes", "Yes", "yellow"}) {
        SCOPED_TRACE(yes);
        run_definition(untrained, std::string(yes) + "\n");
        EXPECT_TRUE(contains(fake::console_output(), "read weights from"));
    }
    for (const char *no : {"n", "N", "no", "x", "1"}) {
        SCOPED_TRACE(no);
        run_definition(untrained, std::string(no) + " " + no + "\n");
        EXPECT_FALSE(contains(fake::console_output(), "read weights from"));
        EXPECT_FALSE(contains(fake::console_output(), "write weights to"));
    }
}

TEST(Dialogue, EmptyLinesAreSkippedAndLaterWordsAnswerLaterQuestions) {
    fake::reset();
    fake::set_file("net", untrained);
    fake::set_file("w.wts", "0.5 0.5");
    fake::set_console_input("\n\nnet\n\n\ny w.wts y out.wts\n");
    ASSERT_EQ(fake::run_program({}), 0);
    EXPECT_TRUE(fake::has_file("out.wts"));
    EXPECT_EQ(fake::pauses(), std::vector<int>{2});
    const std::string &out = fake::console_output();
    EXPECT_TRUE(out.ends_with("fi12002\n")) << out;
}

// Standard input that ends at a question counts as no and the run ends
// normally. (At a file-name prompt it is fatal: rows of the bad-input table.)
TEST(Dialogue, StandardInputThatEndsAtAQuestionCountsAsNo) {
    ASSERT_EQ(run_definition(untrained, ""), 0);
    EXPECT_TRUE(contains(fake::console_output(),
                         "Do you want to read in the weights(y or n)? \nNetwork Output"));
    EXPECT_TRUE(contains(fake::console_output(),
                         "Do you want to save the current weights(y or n)? fi12002\n"));
}

// A name of the longest length is used whole. (Longer ones are refused at
// each prompt: rows of the bad-input table.)
TEST(Dialogue, LongestFileNameIsUsedWhole) {
    const std::string accepted(4095, 'a');
    fake::reset();
    fake::set_file(accepted, untrained);
    fake::set_console_input(accepted + " n n\n");
    EXPECT_EQ(fake::run_program({}), 0);
    EXPECT_TRUE(contains(fake::console_output(), "fi12002\n"));
}

// KERNO_NO_PAUSE skips the pauses when it is set to 1, and only then; the
// same rule as KERNO_NO_VECTOR's (the dispatch tests).
TEST(Dialogue, NoPauseSwitchIsOnOnlyWhenSetToOne) {
    struct row {
        const char *value; // nullptr: unset
        bool paused;
    };
    for (const row &r : {row{"1", false}, row{nullptr, true}, row{"0", true}, row{"", true},
                         row{"yes", true}, row{"10", true}, row{"2", true}}) {
        SCOPED_TRACE(r.value == nullptr ? "unset" : r.value);
        if (r.value == nullptr) {
            unsetenv("KERNO_NO_PAUSE");
        } else {
            setenv("KERNO_NO_PAUSE", r.value, 1);
        }
        ASSERT_EQ(run_definition(untrained, "n n\n"), 0);
        EXPECT_EQ(fake::pauses(), r.paused ? std::vector<int>{2} : std::vector<int>{});
    }
    unsetenv("KERNO_NO_PAUSE");
}

// Output that never arrived (standard output on a full disk) ends every run
// with status 1 and a message on the error stream: the normal end neither
// claims success nor waits, and a fatal end keeps its status.
TEST(Dialogue, StandardOutputThatCannotBeWrittenEndsWithStatusOne) {
    struct lost_output {
        const char *name;
        const char *answers;
        std::vector<int> pauses;
    };
    const lost_output cases[] = {
        {"normal run", "n n\n", {}},
        {"fatal error", "y missing.wts\n", {5}},
    };
    for (const lost_output &c : cases) {
        SCOPED_TRACE(c.name);
        fake::reset();
        fake::set_file("net", untrained);
        fake::set_console_input(std::string("net ") + c.answers);
        fake::fail_console_output();
        EXPECT_EQ(fake::run_program({}), 1);
        EXPECT_EQ(fake::error_output(), "\n\nERROR: " + refusals::output_not_written());
        EXPECT_EQ(fake::pauses(), c.pauses);
    }
}

} // namespace
} // namespace kerno
