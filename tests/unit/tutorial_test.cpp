// The tutorial quotes real sessions: every screen it shows (lines that start
// with "    |") must appear, line for line, on the screen of the sessions it
// describes, run here with the files shipped in examples/, and its last
// screen is the whole second session. The tutorial must
// also stay plain ASCII with lines under 80 columns.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "test_files.h"

namespace kerno {
namespace {

std::string read_example(const std::string &name) {
    return read_file(std::filesystem::path(KERNO_EXAMPLES_DIR) / name);
}

// One session as the user sees it: the program's output with what was typed
// echoed where it was typed.
std::string screen_of(const std::vector<std::string> &arguments, const std::string &typed) {
    fake::set_echo(true);
    fake::set_console_input(typed);
    const int status = fake::run_program(arguments);
    EXPECT_EQ(status, 0);
    return fake::console_output();
}

// The quoted screens of the tutorial, each a block of consecutive "    |"
// lines with the gutter removed.
std::vector<std::string> quoted_screens(const std::string &tutorial) {
    std::vector<std::string> screens;
    std::istringstream lines(tutorial);
    std::string line;
    std::string block;
    bool in_block = false;
    while (std::getline(lines, line)) {
        if (line.rfind("    |", 0) == 0) {
            block += line.substr(5) + "\n";
            in_block = true;
        } else if (in_block) {
            screens.push_back(block);
            block.clear();
            in_block = false;
        }
    }
    if (in_block) {
        screens.push_back(block);
    }
    return screens;
}

TEST(Tutorial, EveryQuotedScreenIsWhatTheProgramShows) {
    fake::reset();
    for (const char *name : {"char123.net", "char123.wts", "char123_test.net"}) {
        fake::set_file(name, read_example(name));
    }
    // The first session trains the demonstration from the shipped starting
    // weights and saves the result; the second tests it on damaged numerals.
    const std::string first =
        screen_of({"beginner"}, "char123.net\ny\nchar123.wts\ny\ntrained.wts\n");
    ASSERT_TRUE(fake::has_file("trained.wts"));
    const std::string trained = fake::file("trained.wts");
    fake::reset();
    fake::set_file("char123_test.net", read_example("char123_test.net"));
    fake::set_file("trained.wts", trained);
    const std::string second = screen_of({}, "char123_test.net\ny\ntrained.wts\nn\n");

    const std::string tutorial = read_example("kerno12s.doc");
    const std::vector<std::string> screens = quoted_screens(tutorial);
    EXPECT_GE(screens.size(), 4u);
    for (const std::string &screen : screens) {
        EXPECT_TRUE(first.find(screen) != std::string::npos ||
                    second.find(screen) != std::string::npos)
            << "not on the screen of either session:\n"
            << screen;
    }
    // The second session is quoted whole, from the banner to the closing
    // line (the blank lines above the banner are not part of a box).
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back(), second.substr(second.find_first_not_of('\n')));
}

TEST(Tutorial, PlainAsciiUnderEightyColumns) {
    const std::string tutorial = read_example("kerno12s.doc");
    ASSERT_FALSE(tutorial.empty());
    std::istringstream lines(tutorial);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        EXPECT_LT(line.size(), 80u) << "line " << number;
        for (char c : line) {
            EXPECT_TRUE(c >= 32 && c < 127) << "line " << number;
        }
    }
}

} // namespace
} // namespace kerno
