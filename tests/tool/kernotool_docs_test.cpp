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
