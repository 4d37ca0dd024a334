// curve's held-out and per-example columns against the engine: the held-out
// error after cycle k is the engine's error measure on the held-out
// definition, read afresh, with the weights after k cycles; an example's
// error is the engine's measure on that example alone, before the cycle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bits.h"
#include "engine/forward_pass.h"
#include "engine/generator.h"
#include "engine/network_state.h"
#include "engine/starting_weights.h"
#include "engine/training_loop.h"
#include "fake_platform.h"
#include "tool_io.h"
#include "tool_test_helpers.h"
#include "weights_check.h"

namespace kerno {
namespace {

using test_helpers::bits;

// The first line goes to `heading`, each later one becomes a row. strtof rounds the decimal text
// straight to float, with no double in between, so a value printed with enough digits comes back
// bit for bit. A field that is not a number reads as 0.
std::vector<std::vector<float>> csv_rows(const std::string &text, std::string &heading) {
    std::istringstream in(text);
    std::getline(in, heading);
    std::vector<std::vector<float>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<float> row;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) {
            row.push_back(std::strtof(field.c_str(), nullptr));
        }
        rows.push_back(row);
    }
    return rows;
}

// The engine's error measure on example k alone, with the current weights.
float error_of_example(int k) {
    // The learning cycle works on the same global patterns and count, so they are set aside here
    // and put back before returning. h and o are left changed: a cycle forms them anew before
    // reading them.
    const int count = num_of_train_egs;
    float inputs[example_rows][node_slots], targets[example_rows][node_slots];
    std::memcpy(inputs, i, sizeof inputs);
    std::memcpy(targets, t, sizeof targets);
    // Examples count from 1, so example k goes to row 1 and a count of 1 leaves it alone in the
    // measure. The source is the copy because, for k = 1, memcpy from i[1] to itself would
    // overlap.
    std::memcpy(i[1], inputs[k], sizeof i[1]);
    std::memcpy(t[1], targets[k], sizeof t[1]);
    num_of_train_egs = 1;
    forward_pass_all_examples();
    const float measured = calc_error();
    num_of_train_egs = count;
    std::memcpy(i, inputs, sizeof inputs);
    std::memcpy(t, targets, sizeof targets);
    return measured;
}

TEST(KernotoolCurveMore, HeldOutAndPerExampleErrorsAreTheEngines) {
    const std::string net = quoted((examples / "char123.net").string());
    const command_result drawn =
        run(kernotool + " curve " + net + " " + quoted((examples / "char123.wts").string()) +
            " --test " + quoted((examples / "char123_heldout.net").string()) +
            " --per-example --csv - 2>/dev/null");
    ASSERT_EQ(drawn.status, 0);
    std::string heading;
    const std::vector<std::vector<float>> rows = csv_rows(drawn.output, heading);
    EXPECT_EQ(heading, "cycle,error,held-out error,error of example 1,error of example 2,error "
                       "of example 3,error of example 4,error of example 5,error of example 6");
    ASSERT_EQ(rows.size(), 25u); // char123 learns in 25 cycles from its shipped weights
    // The engine now repeats the tool's run in this process. The reset comes first because it
    // empties the files that set_file adds.
    fake::reset();
    fake::set_file("char123.net", read_file(examples / "char123.net"));
    fake::set_file("held.net", read_file(examples / "char123_heldout.net"));
    fake::set_file("char123.wts", read_file(examples / "char123.wts"));
    int status = 0;
    ASSERT_TRUE(tool::load_definition("char123.net", status));
    // With no earlier changes, momentum adds nothing to the first cycle.
    std::memset(old_weight_diff, 0, sizeof old_weight_diff);
    seed_generator(0);
    draw_initial_weights();
    ASSERT_TRUE(tool::load_exact_weights("char123.wts", status));
    for (std::size_t cycle = 1; cycle <= rows.size(); ++cycle) {
        SCOPED_TRACE(cycle);
        const std::vector<float> &row = rows[cycle - 1];
        ASSERT_EQ(row.size(), 9u);
        // Measured ahead of engine_learning_cycle, which changes the weights. Columns 0 to 2 are
        // cycle, error and held-out error, so example 1 is row[3] and example 6 is row[8], the
        // last of the 9.
        for (int example = 1; example <= 6; ++example) {
            EXPECT_EQ(bits(row[static_cast<std::size_t>(2 + example)]),
                      bits(error_of_example(example)))
                << "example " << example;
        }
        EXPECT_EQ(bits(row[1]), bits(engine_learning_cycle()));
        // The held-out definition read again over the trained weights.
        float weights[node_slots][node_slots], changes[node_slots][node_slots];
        // The weights go back after each of the two loads below, for the held-out error and for
        // the next cycle. The changes go back only after the second, since a forward pass does not
        // use them.
        std::memcpy(weights, w, sizeof weights);
        std::memcpy(changes, old_weight_diff, sizeof changes);
        ASSERT_TRUE(tool::load_definition("held.net", status));
        std::memcpy(w, weights, sizeof weights);
        forward_pass_all_examples();
        EXPECT_EQ(bits(row[2]), bits(calc_error())) << "held-out";
        // The next cycle must train on the training patterns again, not the held-out ones.
        ASSERT_TRUE(tool::load_definition("char123.net", status));
        std::memcpy(w, weights, sizeof weights);
        std::memcpy(old_weight_diff, changes, sizeof changes);
    }
}

// The chart: a dashed held-out line, one thin line per example, a legend
// naming each, the threshold at the stopping error; a held-out definition
// of other layers is refused.
TEST(KernotoolCurveMore, ChartDrawsEveryLineAndTheThreshold) {
    const std::filesystem::path folder = scratch_folder();
    const std::string svg = (folder / "c.svg").string();
    const std::string net = quoted((examples / "char123.net").string());
    const command_result drawn =
        run(kernotool + " curve " + net + " " + quoted((examples / "char123.wts").string()) +
            " --test " + quoted((examples / "char123_heldout.net").string()) +
            " --per-example --svg " + quoted(svg));
    EXPECT_EQ(drawn.status, 0);
    EXPECT_NE(drawn.output.find("Held-out error after the last cycle (" +
                                (examples / "char123_heldout.net").string() + ") = 0.100276.\n"),
              std::string::npos)
        << drawn.output;
    const std::string chart = read_file(svg);
    // xmllint --noout prints nothing for well-formed XML, so any complaint, merged in by 2>&1,
    // breaks the exact match.
    EXPECT_EQ(run("xmllint --noout " + quoted(svg) + " 2>&1 && echo ok").output, "ok\n");
    auto count = [&](const std::string &part) {
        int n = 0;
        for (std::size_t at = chart.find(part); at != std::string::npos;
             at = chart.find(part, at + 1)) {
            ++n;
        }
        return n;
    };
    // One line for training, one for held-out, six for the examples.
    EXPECT_EQ(count("<polyline "), 1 + 1 + 6);
    // Matching up to `points=` counts only dashed lines drawn from a point list, and relies on
    // this order of attributes.
    EXPECT_EQ(count("stroke-dasharray=\"5 3\" points="), 1);
    EXPECT_EQ(count(">training error</text>"), 1);
    EXPECT_EQ(count("char123_heldout.net)</text>"), 1);
    EXPECT_EQ(count(">example 6</text>"), 1);
    EXPECT_EQ(count(">stopping error 0.2</text>"), 1);
    const command_result other =
        run(kernotool + " curve " + net + " " + quoted((examples / "char123.wts").string()) +
            " --test " + quoted((examples / "xor.net").string()) + " 2>&1");
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.output.find("has other layers than"), std::string::npos) << other.output;
    // Every check above is an EXPECT, which does not leave the test, so the folder is removed even
    // after a failed one.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kerno
