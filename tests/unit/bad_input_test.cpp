// Bad input of every kind a student may produce: each case ends either with a
// message that begins "ERROR:" and exit status 1, or as a defined normal run
// that ends with the closing line. The refusals and their exact messages are
// the table in tests/support/refusals.h. The sanitizer build runs the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refusals.h"
#include "run_helpers.h"

namespace kerno {
namespace {

using refusals::save_target;
using refusals::stage;
using test_helpers::contains;

// A refused run: status 1, the message exactly at the end of the output and
// directly after the prompt it answers, no closing line, the 5-second pause;
// the old file as it was, nothing new left behind, no file left open.
void expect_refused(int status, stage at, const std::string &message) {
    const std::string &out = fake::console_output();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(out.ends_with(refusals::prompt(at) + std::string("\n\nERROR: ") + message))
        << out.substr(out.size() > 300 ? out.size() - 300 : 0);
    EXPECT_FALSE(contains(out, "fi12002"));
    EXPECT_EQ(fake::pauses(), std::vector<int>{5});
    EXPECT_EQ(fake::file("out.wts"), "earlier weights");
    EXPECT_EQ(fake::file_names(), refusals::scripted_file_names);
    EXPECT_EQ(fake::open_files(), 0);
}

void expect_normal_run(int status) {
    const std::string &out = fake::console_output();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(out.ends_with("fi12002\n")) << out;
    EXPECT_FALSE(contains(out, "ERROR"));
    EXPECT_EQ(fake::open_files(), 0);
}

TEST(Refusals, EachEndsWithItsMessageAfterItsPrompt) {
    for (const refusals::refusal &c : refusals::table()) {
        SCOPED_TRACE(c.name);
        refusals::set_up(c.definition, c.weights, c.answers, c.save);
        expect_refused(fake::run_program({}), c.at, c.message);
    }
}

// Input that looks wrong but is no refusal: the run is defined and normal.
TEST(BadInput, EveryOtherCaseEndsAsANormalRun) {
    const std::string good = refusals::good_definition;
    const std::string zeros = "0 0 0 0 0 0 0 0";
    const struct {
        const char *name;
        std::string definition;
        std::string answers; // all of standard input, the definition's name first
        std::string weights; // the file "in.wts"
    } cases[] = {
        {"commas as decimal separators", "0 1 2 2 3 3 1 train 0,5 1,0 0,9", "net n n", ""},
        {"letter inside a pattern", "0 1 2 2 3 3 1 train 1 O 1", "net n n", ""},
        {"value too large for a float", "0 0 1 1 2 2 1 train 1e999 0.5", "net n n", ""},
        {"inputs that overflow the weights", "0 0 1 1 2 2 2 train 3e38 -3e38 0.9 0.1", "net n n",
         ""},
        {"input ends at the first question", good, "net", ""},
        {"input ends at the second question", good, "net y in.wts", zeros},
        {"weights of garbage", good, "net y in.wts n", "\x01garbage"},
        {"too few weights", good, "net y in.wts n", "0.5 0.5"},
        {"too many weights", good, "net y in.wts n", "1 2 3 4 5 6 7 8 9 10 11 12"},
        {"NaN and infinity weights", good, "net y in.wts n", "nan -inf infinity NAN 1e999 0 0 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        refusals::set_up(c.definition, c.weights, c.answers, save_target::writable);
        expect_normal_run(fake::run_program({}));
    }
}

// Each header field set to -1, 30 and 99999 in turn: the refusal it must give,
// or an empty layer and a normal run.
TEST(BadInput, EachHeaderFieldOutsideTheNodeNumbers) {
    const std::string none; // the layer becomes empty: a normal run
    const std::string units = refusals::too_many_units();
    auto outside = [](const char *layer, long long first, long long last) {
        return refusals::outside_node_numbers(layer, first, last);
    };
    const char *const values[3] = {"-1", "30", "99999"};
    // Rows: the six fields in header order; columns: the three values.
    const std::string expected[6][3] = {
        {outside("input", -1, 1), none, none}, // first input: above the last empties it
        {none, outside("input", 0, 30), outside("input", 0, 99999)},
        {outside("hidden", -1, 3), none, none},
        {none, outside("hidden", 2, 30), outside("hidden", 2, 99999)},
        {outside("output", -1, 5), none, none},
        {none, units, units}, // last output: the units check comes first
    };
    for (int field = 0; field < 6; ++field) {
        for (int value = 0; value < 3; ++value) {
            std::string fields[6] = {"0", "1", "2", "3", "4", "5"};
            fields[field] = values[value];
            std::string definition;
            for (const std::string &each : fields) {
                definition += each + " ";
            }
            SCOPED_TRACE("field " + std::to_string(field + 1) + " = " + values[value]);
            refusals::set_up(definition + "1 train 1 1 1 1", "", "net n n", save_target::writable);
            const int status = fake::run_program({});
            if (expected[field][value].empty()) {
                expect_normal_run(status);
            } else {
                expect_refused(status, stage::definition_prompt, expected[field][value]);
            }
        }
    }
}

} // namespace
} // namespace kerno
