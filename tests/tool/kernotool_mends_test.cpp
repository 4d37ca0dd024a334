// The tool's faults, each as it was met: options taken as values, file names
// breaking CSV rows, reports mixed into a chart on standard output, charts of
// a million points, a wrong blame for the example count, endless weights
// files, a sweep whose workers wait on their pipes or outlive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "csv.h"
#include "curve.h"
#include "tool_test_helpers.h"

namespace kerno {
namespace {

bool holds(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

const std::string xor_net = quoted((examples / "xor.net").string());
const std::string xor_wts = quoted((examples / "xor.wts").string());

TEST(KernotoolMends, AnOptionIsNeverTakenAsAValue) {
    const std::filesystem::path folder = scratch_folder();
    const struct {
        std::string arguments;
        std::string option;
    } cases[] = {
        {"curve " + xor_net + " " + xor_wts + " --csv --log", "--csv"},
        {"curve " + xor_net + " " + xor_wts + " --svg --log", "--svg"},
        {"show " + xor_net + " " + xor_wts + " --svg --log", "--svg"},
        {"sweep " + xor_net + " --seeds 1-2 --svg --jobs 1", "--svg"},
        {"check " + xor_net + " --weights --log", "--weights"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        const command_result result = run("cd " + quoted(folder.string()) + " && " + kernotool +
                                          " " + c.arguments + " 2>&1; echo status $?; ls -A");
        EXPECT_TRUE(holds(result.output, "kernotool: " + c.option + " needs a value, and \"--"))
            << result.output;
        EXPECT_TRUE(holds(result.output, "status 2\n")) << result.output;
        EXPECT_FALSE(holds(result.output, "\n--log\n") || holds(result.output, "\n--jobs\n"))
            << "a file named after the option was written";
    }
    const command_result named = run("cd " + quoted(folder.string()) + " && " + kernotool +
                                     " curve " + xor_net + " " + xor_wts + " --csv=--log && ls -A");
    EXPECT_EQ(named.status, 0);
    EXPECT_TRUE(holds(named.output, "\n--log\n")) << named.output;
    std::filesystem::remove_all(folder);
}

TEST(KernotoolMends, HelpSaysWhatIsWrong) {
    const command_result extra = run(kernotool + " help curve extra 2>&1");
    EXPECT_EQ(extra.status, 2);
    EXPECT_TRUE(holds(extra.output, "kernotool: help takes one subcommand, and \"extra\" is one "
                                    "word too many"))
        << extra.output;
    const command_result unknown = run(kernotool + " help frobnicate 2>&1");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(holds(unknown.output, "kernotool: no help on \"frobnicate\"")) << unknown.output;
}

TEST(KernotoolMends, SweepOfOneSeed) {
    const command_result one = run(kernotool + " sweep " + xor_net + " --seeds 5");
    EXPECT_EQ(one.status, 0);
    const std::string first_line = one.output.substr(0, one.output.find('\n') + 1);
    EXPECT_EQ(first_line, (examples / "xor.net").string() + ": seed 5, 1 run\n") << one.output;
    EXPECT_TRUE(holds(one.output, "learnt: 1 of 1\n")) << one.output;
    EXPECT_EQ(one.output, run(kernotool + " sweep " + xor_net + " --seeds 5-5").output);
    EXPECT_EQ(run(kernotool + " sweep " + xor_net + " --seeds 7-5 2>/dev/null").status, 2);
}

} // namespace
} // namespace kerno
