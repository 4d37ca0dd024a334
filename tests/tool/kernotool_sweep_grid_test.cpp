// The sweep over rate and momentum: each cell's figures are those of single
// training runs (the engine's own cycle, started as kerno starts) at that
// seed, rate and momentum; the heat map holds a cell per pair where its
// figures say; the values are parsed as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "csv.h"
#include "engine/generator.h"
#include "engine/network_state.h"
#include "engine/starting_weights.h"
#include "engine/training_loop.h"
#include "fake_platform.h"
#include "sweep.h"
#include "tool_io.h"
#include "tool_test_helpers.h"

namespace kerno {
namespace {

// One run as kerno makes it: weights drawn from the seed, then cycles until
// one's error is below 0.2, at most 10000. Returns the cycle, or 0.
int single_run(int seed, float rate, float momentum_value) {
    learn_rate = rate;
    momentum = momentum_value;
    std::memset(old_weight_diff, 0, sizeof old_weight_diff);
    seed_generator(static_cast<unsigned>(seed));
    draw_initial_weights();
    for (int cycle = 1; cycle <= num_of_learn_cycles; ++cycle) {
        if (engine_learning_cycle() < stopping_error) {
            return cycle;
        }
    }
    return 0;
}

TEST(KernotoolSweepGrid, CellsAreSingleRunsAndTheMapShowsThem) {
    const std::string net = quoted((examples / "xor.net").string());
    const std::filesystem::path folder = scratch_folder();
    const std::string svg = (folder / "map.svg").string();
    // A rate of 8 with momentum 0.95 fails for some seeds: both outcomes show.
    const command_result swept =
        run(kernotool + " sweep " + net + " --seeds 3-7 --rate 0.3,2,8 --momentum 0:0.95:3" +
            " --jobs 2 --csv - --svg " + quoted(svg) + " 2>/dev/null");
    ASSERT_EQ(swept.status, 0);
    fake::reset();
    fake::set_file("xor.net", read_file(examples / "xor.net"));
    int status = 0;
    ASSERT_TRUE(tool::load_definition("xor.net", status));
    const float rates[] = {0.3f, 2.0f, 8.0f};
    const float momenta[] = {0.0f, 0.475f, 0.95f};
    std::string expected = "rate,momentum,seeds,learnt,fraction learnt,median cycles to learn\n";
    int cells_with_failures = 0;
    for (float m : momenta) {
        for (float r : rates) {
            std::vector<int> cycles;
            for (int seed = 3; seed <= 7; ++seed) {
                const int at = single_run(seed, r, m);
                if (at > 0) {
                    cycles.push_back(at);
                }
            }
            std::sort(cycles.begin(), cycles.end());
            const std::size_t n = cycles.size();
            char row[128];
            std::snprintf(row, sizeof row, "%g,%g,5,%zu,%g,", static_cast<double>(r),
                          static_cast<double>(m), n, static_cast<double>(n) / 5);
            expected += row;
            if (n > 0) {
                std::snprintf(row, sizeof row, "%g",
                              n % 2 == 1 ? cycles[n / 2]
                                         : (cycles[n / 2 - 1] + cycles[n / 2]) / 2.0);
                expected += row;
            }
            expected += "\n";
            cells_with_failures += n < 5 ? 1 : 0;
        }
    }
    EXPECT_EQ(swept.output, expected);
    EXPECT_GT(cells_with_failures, 0) << "every cell learnt: the test shows too little";
    EXPECT_LT(cells_with_failures, 9);

    // The heat map: one cell per pair, its figures in its attributes and
    // tooltip, the lowest momentum at the bottom.
    const std::string map = read_file(svg);
    EXPECT_EQ(run("xmllint --noout " + quoted(svg) + " 2>&1 && echo ok").output, "ok\n");
    const std::regex cell("<rect class=\"cell\" data-rate=\"([^\"]+)\" data-momentum=\"([^\"]+)\" "
                          "data-learnt=\"(\\d+)\" data-median=\"([^\"]*)\" x=\"([^\"]+)\" "
                          "y=\"([^\"]+)\"");
    std::string from_map = "rate,momentum,seeds,learnt,fraction learnt,median cycles to learn\n";
    double last_y = 1e9;
    int cells = 0;
    for (auto it = std::sregex_iterator(map.begin(), map.end(), cell); it != std::sregex_iterator();
         ++it, ++cells) {
        const int learnt = std::stoi((*it)[3]);
        from_map += std::string((*it)[1]) + "," + std::string((*it)[2]) + ",5," +
                    std::to_string(learnt) + "," + tool::format("%g", learnt / 5.0) + "," +
                    std::string((*it)[4]) + "\n";
        const double y = std::stod((*it)[6]);
        if (cells % 3 == 0) { // a new momentum row starts higher up
            EXPECT_LT(y, last_y);
            last_y = y;
        }
    }
    EXPECT_EQ(cells, 9);
    EXPECT_EQ(from_map, expected);
    EXPECT_TRUE(map.find("learning rate</text>") != std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(KernotoolSweepGrid, GatheredCellByCellItIsTheToolsCsvAndThePagesGolden) {
    // The page's heat map gathers a head and then each cell's row from its
    // workers, and web/browser_test.js compares it with this golden file:
    // both must be the tool's own CSV for that network and grid.
    const std::filesystem::path tests(KERNO_TESTS_DIR);
    const std::string golden = read_file(tests / "tool" / "sweep_xor_page.csv");
    std::istringstream words(read_file(tests / "tool" / "sweep_xor_page.args"));
    std::string seeds_option, seeds, rates_option, rates, momenta_option, momenta;
    words >> seeds_option >> seeds >> rates_option >> rates >> momenta_option >> momenta;
    ASSERT_EQ(seeds_option + rates_option + momenta_option, "--seeds--rate--momentum");
    const command_result swept =
        run(kernotool + " sweep " + quoted((examples / "xor.net").string()) + " --seeds " + seeds +
            " --rate " + rates + " --momentum " + momenta + " --jobs 2 --csv - 2>/dev/null");
    ASSERT_EQ(swept.status, 0);
    EXPECT_EQ(swept.output, golden);

    fake::reset();
    fake::set_file("xor.net", read_file(examples / "xor.net"));
    int status = 0;
    ASSERT_TRUE(tool::load_definition_with_targets("xor.net", "", status));
    tool::sweep_plan plan;
    plan.rule = tool::kernos_stop_rule();
    std::string why;
    ASSERT_TRUE(tool::read_sweep_plan(seeds, &rates, &momenta, plan, why)) << why;
    const std::string head = tool::grid_csv_head(plan);
    // The last cell first, as a worker may finish it first; each row alone.
    std::vector<std::string> rows(static_cast<std::size_t>(plan.cells()));
    for (int cell = plan.cells() - 1; cell >= 0; --cell) {
        std::vector<tool::seed_run> runs;
        for (int seed = 0; seed < plan.seeds(); ++seed) {
            runs.push_back(tool::run_of_plan(plan, cell * plan.seeds() + seed));
        }
        rows[static_cast<std::size_t>(cell)] = tool::grid_csv_rows(runs, plan, cell, cell + 1);
    }
    learn_rate = program_learn_rate;
    momentum = program_momentum;
    std::string gathered = head;
    for (const std::string &row : rows) {
        gathered += row;
    }
    EXPECT_EQ(gathered, golden);
    // The grid shows what it is for: kerno's own pair, cells where some seeds
    // fail, and a median between two seeds' cycles.
    EXPECT_NE(golden.find("\n0.5,0.9,"), std::string::npos);
    EXPECT_TRUE(std::regex_search(golden, std::regex(",[0-9]+,0\\.[0-9]+,[0-9]*\n")));
    EXPECT_TRUE(std::regex_search(golden, std::regex("\\.5\n")));
}

TEST(KernotoolSweepGrid, ParameterValuesAsWritten) {
    const struct {
        const char *text;
        bool accepted;
        std::vector<float> values;
    } cases[] = {
        {"0.5", true, {0.5f}},
        {"0.1,0.5,1", true, {0.1f, 0.5f, 1.0f}},
        {"0:1:5", true, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"0.1:0.1:1", true, {0.1f}},
        {"0.1:0.2:1", false, {}},
        {"0:1:0", false, {}},
        {"0:1:201", false, {}},
        {"0:1", false, {}},
        {"1,,2", false, {}},
        {"x", false, {}},
        {"", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<float> values;
        EXPECT_EQ(tool::parameter_values(c.text, values), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(values, c.values);
        }
    }
    // Out of the admitted range: refused before any training, as usage.
    const std::string net = quoted((examples / "xor.net").string());
    for (const char *given : {"--rate 0,1", "--rate 17", "--momentum 0.5,1", "--momentum -0.1"}) {
        SCOPED_TRACE(given);
        EXPECT_EQ(run(kernotool + " sweep " + net + " --seeds 1 " + given + " 2>/dev/null").status,
                  2);
    }
    // One rate and momentum: a seed sweep at those values, told as not kerno's.
    const command_result one =
        run(kernotool + " sweep " + net + " --seeds 3 --rate 2 --momentum 0.5");
    EXPECT_TRUE(one.output.find("not kerno's run: rate 2, momentum 0.5 (kerno trains with 0.5 "
                                "and 0.9)\n") != std::string::npos)
        << one.output;
}

} // namespace
} // namespace kerno
