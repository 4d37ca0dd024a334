// The manual's kernotool sessions are true: each "$ kernotool" line runs, in
// order, in a copy of examples/, and prints exactly the lines under it. The
// XOR figures it quotes are sweep's, and the committed pictures are what
// the docs' build draws.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tool_test_helpers.h"

namespace kerno {
namespace {

struct session {
    std::string command; // after "$ "
    std::string expected;
};

// Every "$ kernotool ..." line inside a ``` block of the manual, with the
// lines after it up to the next command or the end of the block.
std::vector<session> sessions_of(const std::string &manual) {
    std::vector<session> found;
    std::istringstream in(manual);
    bool in_block = false;
    bool in_session = false; // inside a block, after a command
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            in_block = !in_block;
            in_session = false;
        } else if (in_block && line.rfind("$ kernotool ", 0) == 0) {
            found.push_back({line.substr(2), ""});
            in_session = true;
        } else if (in_session) {
            found.back().expected += line + "\n";
        }
    }
    return found;
}

const std::filesystem::path manual_path = examples / ".." / "docs" / "manual.md";

TEST(ManualSessions, EveryKernotoolSessionPrintsWhatTheManualShows) {
    const std::filesystem::path folder = scratch_folder();
    std::filesystem::copy(examples, folder / "examples");
    const std::vector<session> sessions = sessions_of(read_file(manual_path));
    EXPECT_GE(sessions.size(), 9u);
    for (const session &each : sessions) {
        SCOPED_TRACE(each.command);
        const command_result result =
            run("cd " + quoted((folder / "examples").string()) + " && " + kernotool +
                each.command.substr(std::string("kernotool").size()) + " 2>&1");
        EXPECT_EQ(result.output, each.expected);
    }
    std::filesystem::remove_all(folder);
}

TEST(ManualSessions, XorFiguresAreSweeps) {
    const command_result swept =
        run(kernotool + " sweep " + quoted((examples / "xor.net").string()) + " --seeds 1-100");
    std::smatch figures;
    ASSERT_TRUE(std::regex_search(swept.output, figures,
                                  std::regex("learnt: 100 of 100\ncycles to learn: min (\\d+), "
                                             "median ([0-9.]+), max (\\d+)\n")))
        << swept.output;
    const std::string manual = read_file(manual_path);
    const std::string claim = "it learnt every time, in " + std::string(figures[1]) + " to " +
                              std::string(figures[3]) + " cycles, median " +
                              std::string(figures[2]);
    std::string flowed = std::regex_replace(manual, std::regex("\\s+"), " ");
    EXPECT_NE(flowed.find(claim), std::string::npos) << claim;
}

// The teaching chapter's table of rates and momenta: every row is what
// curve reports for exclusive or from its shipped weights with those values.
TEST(ManualTeaching, RateAndMomentumTableIsWhatCurveReports) {
    const std::string manual = read_file(manual_path);
    const std::size_t from = manual.find("\n### Rate and momentum\n");
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = manual.find("\n#", from + 1);
    const std::string section = manual.substr(from, to == std::string::npos ? to : to - from);
    const std::regex row("\n\\| ([0-9.]+) \\| ([0-9.]+) \\| (\\d+) \\|");
    int rows = 0;
    for (auto it = std::sregex_iterator(section.begin(), section.end(), row);
         it != std::sregex_iterator(); ++it, ++rows) {
        const std::smatch &each = *it;
        SCOPED_TRACE(each[0].str());
        const command_result trained =
            run(kernotool + " curve " + quoted((examples / "xor.net").string()) + " " +
                quoted((examples / "xor.wts").string()) + " --rate " + each[1].str() +
                " --momentum " + each[2].str());
        EXPECT_EQ(trained.status, 0);
        EXPECT_TRUE(holds(trained.output, "Training completed at " + each[3].str() + " cycles.\n"))
            << trained.output;
    }
    EXPECT_GE(rows, 6);
}

// The teaching chapter's worked example: the sessions are checked with the
// others; every number its prose quotes must be one the sessions print.
TEST(ManualTeaching, TracedNumbersInTheProseAreTheTraces) {
    const std::string manual = read_file(manual_path);
    const std::size_t from = manual.find("\n### Tracing one cycle\n");
    ASSERT_NE(from, std::string::npos);
    const std::string section = manual.substr(from, manual.find("\n#", from + 1) - from);
    std::string printed, prose;
    bool in_block = false;
    std::istringstream in(section);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            in_block = !in_block;
        } else {
            (in_block ? printed : prose) += line + "\n";
        }
    }
    const std::regex number("\\d+\\.\\d{3,}");
    int quoted = 0;
    for (auto it = std::sregex_iterator(prose.begin(), prose.end(), number);
         it != std::sregex_iterator(); ++it, ++quoted) {
        EXPECT_TRUE(holds(printed, it->str())) << it->str();
    }
    EXPECT_GE(quoted, 6);
}

TEST(ManualPictures, CommittedPicturesAreWhatTheToolDraws) {
    const std::filesystem::path folder = scratch_folder();
    const std::filesystem::path pictures = examples / ".." / "docs" / "pictures";
    const command_result drawn = run(quoted((pictures / "make_pictures.sh").string()) + " " +
                                     kernotool + " " + quoted(folder.string()) + " 2>&1");
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    int compared = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_TRUE(read_file(entry.path()) == read_file(pictures / entry.path().filename()))
            << "the committed picture differs: run make docs and commit the pictures";
        EXPECT_EQ(run("xmllint --noout " + quoted(entry.path().string()) + " && echo ok").output,
                  "ok\n");
        ++compared;
    }
    EXPECT_EQ(compared, 9);
    const std::string manual = read_file(manual_path);
    for (const char *picture :
         {"pictures/show_char123.svg", "pictures/sweep_xor.svg",
          "pictures/sweep_rate_momentum.svg", "pictures/curve_heldout_char123.svg",
          "pictures/xor_diagram.svg", "pictures/xor_surface.svg", "pictures/xor_snapshots.svg",
          "pictures/xor_surface_snapshots.svg", "pictures/char123_grid.svg"}) {
        EXPECT_NE(manual.find(picture), std::string::npos) << picture;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kerno
