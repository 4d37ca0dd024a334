// The teaching instruments against the program: curve's options, sweep's
// figures against kerno's own runs, show's pictures and test's scores on
// fixtures whose every number is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "engine/forward_pass.h"
#include "engine/network_state.h"
#include "engine/training_loop.h"
#include "fake_platform.h"
#include "run_helpers.h"
#include "tool_io.h"
#include "tool_test_helpers.h"

namespace kerno {
namespace {

using test_helpers::contains;

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

int count_of(const std::string &text, const std::string &part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// --save writes what kerno saves after the same training; several weights
// files give one column and one line each; --log, --cycles and --stop show.
TEST(KernotoolCurveOptions, SaveSeveralStartsLogAndWhatIf) {
    const std::filesystem::path folder = scratch_folder();
    const std::string net = quoted((examples / "xor.net").string());
    const std::string start = quoted((examples / "xor.wts").string());
    ASSERT_EQ(run(kernotool + " curve " + net + " " + start + " --save " +
                  quoted((folder / "trained.wts").string()))
                  .status,
              0);
    test_helpers::run_definition(read_file(examples / "xor.net"), "y start.wts y trained.wts\n", {},
                                 0, {{"start.wts", read_file(examples / "xor.wts")}});
    EXPECT_EQ(read_file(folder / "trained.wts"), fake::file("trained.wts"));

    ASSERT_EQ(run(kernotool + " weights --seed 3 " + net + " > " +
                  quoted((folder / "seed3.wts").string()))
                  .status,
              0);
    const command_result both = run(kernotool + " curve " + net + " " + start + " " +
                                    quoted((folder / "seed3.wts").string()) + " --log --csv " +
                                    quoted((folder / "both.csv").string()) + " --svg " +
                                    quoted((folder / "both.svg").string()));
    ASSERT_EQ(both.status, 0);
    const std::vector<std::string> rows = lines_of(read_file(folder / "both.csv"));
    ASSERT_GT(rows.size(), 2u);
    EXPECT_EQ(rows[0], "cycle,error " + (examples / "xor.wts").string() + ",error " +
                           (folder / "seed3.wts").string());
    EXPECT_EQ(count_of(rows[1], ","), 2);
    const std::string chart = read_file(folder / "both.svg");
    EXPECT_TRUE(well_formed(folder / "both.svg"));
    EXPECT_EQ(count_of(chart, "<polyline "), 2);
    EXPECT_TRUE(contains(chart, "Learning curves of "));
    EXPECT_TRUE(contains(chart, "summed squared error (log scale)"));
    EXPECT_TRUE(contains(chart, ">0.1</text>")); // a decade on the error axis
    EXPECT_EQ(count_of(chart, ": completed at "), 2) << "each run's outcome in the legend";

    const command_result what_if =
        run(kernotool + " curve " + net + " " + start + " --cycles 50 --stop 0.01 --csv - --svg " +
            quoted((folder / "what_if.svg").string()) + " 2>/dev/null");
    const std::vector<std::string> short_rows = lines_of(what_if.output);
    ASSERT_EQ(short_rows.size(), 52u); // the note, the heading, 50 cycles
    EXPECT_EQ(short_rows[0],
              "# not kerno's run: at most 50 cycles (kerno: 10000), stopping error 0.01 (kerno: "
              "0.2)");
    const std::string what_if_chart = read_file(folder / "what_if.svg");
    EXPECT_TRUE(contains(what_if_chart, "not learnt in 50 cycles"));
    EXPECT_TRUE(contains(what_if_chart, "not kerno's run: at most 50 cycles"));
    EXPECT_TRUE(contains(what_if_chart, ">stopping error 0.01<"));
    std::filesystem::remove_all(folder);
}

// --rate and --momentum: a run learns with the float nearest to each typed
// value (its errors are the engine's cycles with those values), its text, CSV
// and chart say so, the program's values give kerno's output byte for byte,
// and every subcommand refuses values outside the admitted range.
TEST(KernotoolLearningParameters, RunsWithTheValuesSaysSoAndRefusesOthers) {
    const std::filesystem::path folder = scratch_folder();
    const std::string net = quoted((examples / "xor.net").string());
    const std::string start = quoted((examples / "xor.wts").string());
    const std::string files = net + " " + start;
    const std::string svg = quoted((folder / "slow.svg").string());
    const command_result slow =
        run(kernotool + " curve " + files +
            " --rate 0.250000001 --momentum 0.5 --cycles 30 --csv - --svg " + svg + " 2>/dev/null");
    ASSERT_EQ(slow.status, 0);
    const std::vector<std::string> rows = lines_of(slow.output);
    ASSERT_EQ(rows.size(), 32u);
    const std::string note = "rate 0.25, momentum 0.5 (kerno trains with 0.5 and 0.9)";
    EXPECT_EQ(rows[0], "# not kerno's run: at most 30 cycles (kerno: 10000), " + note);
    EXPECT_TRUE(
        contains(read_file(folder / "slow.svg"), "not kerno's run: at most 30 cycles (kerno: "
                                                 "10000), " +
                                                     note));
    EXPECT_TRUE(contains(run(kernotool + " curve " + files + " --rate=0.25 --momentum=0.5").output,
                         "Not kerno's run: " + note + ".\n"));
    EXPECT_TRUE(
        contains(run(kernotool + " sweep " + net + " --seeds 1-2 --cycles 5 --rate 2").output,
                 "rate 2, momentum 0.9 (kerno trains with 0.5 and 0.9)"));

    // The same cycles by the engine, in this process, with 0.25f and 0.5f.
    reset_network_state();
    fake::reset();
    fake::set_file("xor.net", read_file(examples / "xor.net"));
    fake::set_file("xor.wts", read_file(examples / "xor.wts"));
    int status = 0;
    ASSERT_TRUE(tool::load_definition("xor.net", status) &&
                tool::load_exact_weights("xor.wts", status));
    learn_rate = 0.25f;
    momentum = 0.5f;
    for (int cycle = 1; cycle <= 30; ++cycle) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%d,%.9g", cycle,
                      static_cast<double>(engine_learning_cycle()));
        EXPECT_EQ(rows[static_cast<std::size_t>(cycle) + 1], expected);
    }
    reset_network_state();
    const std::string kernos = run(kernotool + " curve " + files + " --cycles 30 --csv -").output;
    EXPECT_NE(lines_of(kernos)[3], rows[3]) << "the rate changed the run";
    EXPECT_EQ(run(kernotool + " curve " + files + " --rate 0.5 --momentum 0.9 --cycles 30 --csv -")
                  .output,
              kernos);

    const char *const subcommands[] = {"curve ", "sweep --seeds 1-1 ", "show ", "test ", "trace "};
    const struct {
        const char *option;
        const char *message;
        std::string option_name() const { return std::string(option).substr(0, std::string(option).find(' ')); }
    } refused[] = {
        // sweep's messages name its lists and ranges too; the range is the same.
        {"--rate 0", "above 0 and at most 16"},
        {"--rate -0.5", "above 0 and at most 16"},
        {"--rate 16.001", "above 0 and at most 16"},
        {"--rate nan", "above 0 and at most 16"},
        {"--rate 0.5x", "above 0 and at most 16"},
        {"--momentum 1", "from 0 up to, not including, 1"},
        {"--momentum -0.1", "from 0 up to, not including, 1"},
        {"--momentum inf", "from 0 up to, not including, 1"},
    };
    for (const char *subcommand : subcommands) {
        for (const auto &each : refused) {
            SCOPED_TRACE(std::string(subcommand) + each.option);
            const std::string arguments =
                std::string(subcommand) +
                (subcommand[0] == 's' && subcommand[1] == 'w' ? net : files);
            const command_result result =
                run(kernotool + " " + arguments + " " + each.option + " 2>&1 >/dev/null");
            EXPECT_EQ(result.status, 2);
            EXPECT_TRUE(contains(result.output, std::string("kernotool: ") +
                                                    each.option_name() + " takes"))
                << result.output;
            EXPECT_TRUE(contains(result.output, each.message)) << result.output;
        }
    }
    // The bounds themselves are admitted.
    EXPECT_EQ(run(kernotool + " curve " + files + " --rate 16 --momentum 0 --cycles 2").status, 0);
    EXPECT_EQ(run(kernotool + " curve " + files + " --rate 1e-30 --momentum 0.99999994 --cycles 2")
                  .status,
              0);
    std::filesystem::remove_all(folder);
}

// Each seed's run is the run kerno makes when its clock's low 16 bits are
// the seed; the figures do not depend on the number of worker processes.
TEST(KernotoolSweep, SeedsAreKernosRunsWhateverTheWorkers) {
    const std::string net = quoted((examples / "xor.net").string());
    const command_result one = run(kernotool + " sweep " + net + " --seeds 10-17 --jobs 1");
    const command_result three = run(kernotool + " sweep " + net + " --seeds 10-17 --jobs 3");
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(one.output, three.output);
    std::vector<int> kerno_cycles;
    for (int seed = 10; seed <= 17; ++seed) {
        test_helpers::run_definition(read_file(examples / "xor.net"), "n n\n", {},
                                     65536LL * 9 + seed);
        std::smatch found;
        const std::string said = fake::console_output();
        const bool completed =
            std::regex_search(said, found, std::regex("completed at (\\d+) cycles"));
        EXPECT_TRUE(completed) << "seed " << seed;
        kerno_cycles.push_back(completed ? std::stoi(found[1]) : -1);
    }
    const auto sorted = [&] {
        std::vector<int> copy = kerno_cycles;
        std::sort(copy.begin(), copy.end());
        return copy;
    }();
    char median_text[32];
    std::snprintf(median_text, sizeof median_text, "%g", (sorted[3] + sorted[4]) / 2.0);
    const std::string expected =
        "learnt: 8 of 8\ncycles to learn: min " + std::to_string(sorted.front()) + ", median " +
        std::string(median_text) + ", max " + std::to_string(sorted.back()) + "\n";
    EXPECT_TRUE(contains(one.output, expected)) << one.output << "\nexpected:\n" << expected;
}

// show: the text holds every weight and the activations kerno reports; in
// the picture every weight is a square of area proportional to its size
// (the largest of both blocks fills 0.92 of its cell's side) in its sign's colour, and
// every activation a cell whose tooltip holds its value.
TEST(KernotoolShow, WeightsAndActivationsLandWhereTheyShould) {
    const std::filesystem::path folder = scratch_folder();
    // 2 inputs, 1 hidden, 2 outputs; weights chosen so the largest is -2.
    write_file(folder / "small.net", "0 1 2 2 3 4 2 train\n1 0\n0 1\n\n0.9 0.1\n0.1 0.9\n");
    write_file(folder / "small.wts", "0.5 -2\n\n1 -0.125\n");
    const std::string files =
        quoted((folder / "small.net").string()) + " " + quoted((folder / "small.wts").string());
    const command_result text =
        run(kernotool + " show " + files + " --svg " + quoted((folder / "small.svg").string()));
    ASSERT_EQ(text.status, 0);
    // Activations from kerno's forward pass on the same files.
    test_helpers::run_definition(read_file(folder / "small.net"), "y small.wts n\n", {}, 0,
                                 {{"small.wts", read_file(folder / "small.wts")}});
    EXPECT_TRUE(contains(fake::console_output(), "Training"));
    for (const char *row : {"   0     0.500", "   1    -2.000", "   2     1.000  -0.125"}) {
        EXPECT_TRUE(contains(text.output, row)) << row << "\n" << text.output;
    }
    // Example 1: hidden = sigmoid(0.5), outputs sigmoid(1 h), sigmoid(-0.125 h).
    const double hidden = 1 / (1 + std::exp(-0.5));
    char row[160];
    std::snprintf(row, sizeof row, "      1 |  %.3f |  %.3f  %.3f |  0.900  0.100", hidden,
                  1 / (1 + std::exp(-hidden)), 1 / (1 + std::exp(0.125 * hidden)));
    EXPECT_TRUE(contains(text.output, row)) << row << "\n" << text.output;

    const std::string svg = read_file(folder / "small.svg");
    EXPECT_TRUE(well_formed(folder / "small.svg"));
    EXPECT_FALSE(contains(svg, "href")) << "self-contained";
    const std::regex square(
        "<rect x=\"[^\"]+\" y=\"[^\"]+\" width=\"([^\"]+)\" height=\"[^\"]+\" "
        "fill=\"(white|black)\"><title>w\\[(\\d+)\\]\\[(\\d+)\\] = ([^<]+)</title>");
    std::vector<double> area_per_weight;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), square);
         it != std::sregex_iterator(); ++it) {
        const double side = std::stod((*it)[1]);
        const double weight = std::stod((*it)[5]);
        EXPECT_EQ((*it)[2], weight >= 0 ? "white" : "black") << (*it)[0];
        area_per_weight.push_back(side * side / std::fabs(weight));
    }
    // Area in proportion to magnitude, on one scale for both blocks: the
    // largest weight (-2) fills 0.92 of a 36-unit cell's side.
    ASSERT_EQ(area_per_weight.size(), 4u);
    for (double each : area_per_weight) {
        EXPECT_NEAR(each, 0.92 * 36 * 0.92 * 36 / 2, 0.5);
    }
    EXPECT_EQ(count_of(svg, "<title>example "), 2 * (1 + 2 + 2)); // hidden, output, target
    // Every value to nine digits, and the one shading of every picture: an
    // activation of 1 white, 0 black. The value as the engine stores it:
    fake::reset();
    fake::set_file("small.net", read_file(folder / "small.net"));
    fake::set_file("small.wts", read_file(folder / "small.wts"));
    int status = 0;
    ASSERT_TRUE(tool::load_definition("small.net", status) &&
                tool::load_exact_weights("small.wts", status));
    forward_pass_all_examples();
    char tooltip[96];
    std::snprintf(tooltip, sizeof tooltip, "<title>example 1, hidden 2 = %.9g</title>",
                  static_cast<double>(h[1][2]));
    EXPECT_TRUE(contains(svg, tooltip)) << tooltip;
    const int shade = static_cast<int>(std::lround(255 * static_cast<double>(h[1][2])));
    char cell[192];
    std::snprintf(cell, sizeof cell, "fill=\"rgb(%d,%d,%d)\" stroke=\"#c0c0c0\">%s", shade, shade,
                  shade, tooltip);
    EXPECT_TRUE(contains(svg, cell)) << cell;
    EXPECT_TRUE(contains(svg, "<title>example 2, target 4 = 0.899999976</title>"));
    EXPECT_TRUE(contains(svg, "shades: white 1 or positive, black 0 or negative"));
    std::filesystem::remove_all(folder);
}

// test: with every weight 0 every output is exactly 0.5, so each example's
// squared error, the winner (the first of equal outputs) and the confusion
// table are known.
TEST(KernotoolTest, HeldOutScoresOnAKnownNetwork) {
    const std::filesystem::path folder = scratch_folder();
    write_file(folder / "held.net",
               "0 1 2 2 3 5 4 train\n1 0\n0 1\n1 1\n0 0\n\n1 0 0\n0 1 0\n0 0 1\n1 0 0\n");
    write_file(folder / "zero.wts", "0 0\n\n0 0 0\n");
    const command_result scored =
        run(kernotool + " test " + quoted((folder / "held.net").string()) + " " +
            quoted((folder / "zero.wts").string()));
    ASSERT_EQ(scored.status, 0) << scored.output;
    EXPECT_TRUE(contains(scored.output,
                         "example 2: outputs 0.500000 0.500000 0.500000 | targets 0 1 0 | squared "
                         "error 0.750000 | winner 3 WRONG\n"))
        << scored.output;
    EXPECT_TRUE(contains(scored.output, "summed squared error: 3.000000\n"));
    EXPECT_TRUE(contains(scored.output, "accuracy: 2 of 4 (50.0%)\n"));
    EXPECT_TRUE(contains(scored.output, "      3    2    0    0\n"
                                        "      4    1    0    0\n"
                                        "      5    1    0    0\n"))
        << scored.output;

    write_file(folder / "soft.net", "0 1 2 2 3 4 1 train\n1 0\n0.9 0.9\n");
    const command_result soft = run(kernotool + " test " + quoted((folder / "soft.net").string()) +
                                    " " + quoted((folder / "zero.wts").string()) + " 2>&1");
    EXPECT_EQ(soft.status, 1) << "zero.wts holds 5 weights, soft.net needs 4";
    write_file(folder / "soft.wts", "0 0\n\n0 0\n");
    const command_result unscored =
        run(kernotool + " test " + quoted((folder / "soft.net").string()) + " " +
            quoted((folder / "soft.wts").string()));
    EXPECT_EQ(unscored.status, 0);
    EXPECT_TRUE(contains(unscored.output, "the targets are not one-hot"));
    EXPECT_FALSE(contains(unscored.output, "accuracy"));
    std::filesystem::remove_all(folder);
}

// test scores a single output node by the side of 0.5, and never counts an
// example whose output is NaN as right, single output or one-hot (all the
// outputs NaN once made the first node the winner).
TEST(KernotoolTest, SingleOutputBySideAndNaNNeverRight) {
    const std::filesystem::path folder = scratch_folder();
    // Output = sigmoid(4 h) with 0 < h < 1: above 0.5 for every example.
    write_file(folder / "one.net",
               "0 1 2 2 3 3 4 train\n1 0\n0 1\n1 1\n0 0\n\n0.9\n0.1\n0.9\n0.1\n");
    write_file(folder / "high.wts", "1 1\n\n4\n");
    write_file(folder / "nan.wts", "nan 1\n\n4\n");
    const std::string one = quoted((folder / "one.net").string());
    const command_result high =
        run(kernotool + " test " + one + " " + quoted((folder / "high.wts").string()));
    ASSERT_EQ(high.status, 0) << high.output;
    EXPECT_EQ(count_of(high.output, " | target above 0.5, output above right\n"), 2) << high.output;
    EXPECT_EQ(count_of(high.output, " | target below 0.5, output above WRONG\n"), 2);
    EXPECT_TRUE(contains(high.output, "accuracy: 2 of 4 (50.0%)\n"
                                      "confusion (rows: target, columns: output, by the side of "
                                      "0.5)\n"
                                      "          below  above\n"
                                      "  below      0      2\n"
                                      "  above      0      2\n"))
        << high.output;
    const command_result lost =
        run(kernotool + " test " + one + " " + quoted((folder / "nan.wts").string()));
    ASSERT_EQ(lost.status, 0) << lost.output;
    EXPECT_EQ(count_of(lost.output, ", output NaN WRONG\n"), 4) << lost.output;
    EXPECT_TRUE(contains(lost.output, "accuracy: 0 of 4 (0.0%)\n"));
    EXPECT_TRUE(contains(lost.output, "  below      0      0      2\n"));

    write_file(folder / "held.net",
               "0 1 2 2 3 5 4 train\n1 0\n0 1\n1 1\n0 0\n\n1 0 0\n0 1 0\n0 0 1\n1 0 0\n");
    write_file(folder / "held_nan.wts", "nan 0\n\n0 0 0\n");
    const command_result one_hot =
        run(kernotool + " test " + quoted((folder / "held.net").string()) + " " +
            quoted((folder / "held_nan.wts").string()));
    ASSERT_EQ(one_hot.status, 0) << one_hot.output;
    EXPECT_EQ(count_of(one_hot.output, " | winner none (an output is NaN) WRONG\n"), 4)
        << one_hot.output;
    EXPECT_TRUE(contains(one_hot.output, "accuracy: 0 of 4 (0.0%)\n"));
    EXPECT_TRUE(contains(one_hot.output, "        3    4    5 none\n      3    0    0    0    2\n"))
        << one_hot.output;
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kerno
