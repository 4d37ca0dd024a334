// The example library: every row of the manual's table of example networks is
// run from its shipped starting weights and must end as the manual says; then
// its test-only network runs on the trained weights. Every definition in
// examples/ must be covered by the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "fake_platform.h"
#include "run_helpers.h"
#include "test_files.h"

namespace kerno {
namespace {

using test_helpers::contains;

const std::filesystem::path examples_folder(KERNO_EXAMPLES_DIR);

TEST(Examples, EveryNetworkEndsAsTheManualSays) {
    const std::string manual = read_file(examples_folder / ".." / "docs" / "manual.md");
    // | Name | `NAME.net` | `NAME.wts` | learns in N cycles |   or   | not learnt |
    const std::regex row(
        R"(\| `(\w+)\.net` \| `(\w+)\.wts` \| (learns in (\d+) cycles|not learnt) \|)");
    std::set<std::string> listed;
    for (std::sregex_iterator match(manual.begin(), manual.end(), row), end; match != end;
         ++match) {
        const std::string name = (*match)[1];
        SCOPED_TRACE(name);
        EXPECT_EQ((*match)[2], name);
        listed.insert(name);

        fake::reset();
        fake::set_file("net", read_file(examples_folder / (name + ".net")));
        fake::set_file("start.wts", read_file(examples_folder / (name + ".wts")));
        fake::set_console_input("net y start.wts y trained.wts\n");
        EXPECT_EQ(fake::run_program({}), 0);
        const std::string expected =
            (*match)[4].matched
                ? "\nTraining completed at " + std::string((*match)[4]) + " cycles.\n"
                : "\n\nTraining stopped at 10000 learning cycles.\n";
        EXPECT_TRUE(contains(fake::console_output(), expected));
        const std::string trained = fake::file("trained.wts");

        fake::reset();
        fake::set_file("net", read_file(examples_folder / (name + "_test.net")));
        fake::set_file("trained.wts", trained);
        fake::set_console_input("net y trained.wts n\n");
        EXPECT_EQ(fake::run_program({}), 0);
        EXPECT_FALSE(contains(fake::console_output(), "training in progress"));
        EXPECT_TRUE(contains(fake::console_output(), "Training example 1 \n"));
    }
    EXPECT_GE(listed.size(), 6u);
    for (const auto &entry : std::filesystem::directory_iterator(examples_folder)) {
        const std::string file = entry.path().filename().string();
        // Besides the table: a file broken on purpose for the check example
        // and held-out examples, both shown in the manual's kernotool chapter.
        const bool beside_the_table = file == "xor_typo.net" || file == "char123_heldout.net";
        if (entry.path().extension() == ".net" && file.find("_test.net") == std::string::npos &&
            !beside_the_table) {
            EXPECT_EQ(listed.count(entry.path().stem().string()), 1u)
                << file << " is not in the manual's table";
        }
    }
}

} // namespace
} // namespace kerno
