// The weights file: its exact layout, reading it back in any layout, short
// and malformed files, and saves that fail.
#include <gtest/gtest.h>

#include "engine/network_state.h"
#include "run_helpers.h"

namespace kerno {
namespace {

using test_helpers::bits;
using test_helpers::run_definition;

// Input 1..2, hidden 3..4, output 5; type word "test" so nothing trains.
const char *const small_network = "1 2 3 4 5 5 1 test 0 0\n";

TEST(WeightsFile, LoadsAndSavesInTheFileOrder) {
    ASSERT_EQ(run_definition(small_network, "y in.wts y out.wts\n", {}, 0,
                             {{"in.wts", "0.1 0.2 0.3 0.4 \n\n0.5 0.6 \n"}}),
              0);
    EXPECT_EQ(w[1][3], 0.1f);
    EXPECT_EQ(w[1][4], 0.2f);
    EXPECT_EQ(w[2][3], 0.3f);
    EXPECT_EQ(w[2][4], 0.4f);
    EXPECT_EQ(w[3][5], 0.5f);
    EXPECT_EQ(w[4][5], 0.6f);
    // Three lines with the host's line ends; every value followed by a blank.
    EXPECT_EQ(fake::file("out.wts"),
              "0.100000 0.200000 0.300000 0.400000 \n\n0.500000 0.600000 \n");
}

// A NaN loaded with a sign or a payload is the one quiet NaN: an untrained
// network saves "nan" for it, the same bytes on every platform.
TEST(WeightsFile, LoadedNansAreSavedAsNan) {
    ASSERT_EQ(run_definition(small_network, "y in.wts y out.wts\n", {}, 0,
                             {{"in.wts", "-nan NAN(7) -NaN(0x1) nan \n\n-nan 0.5 \n"}}),
              0);
    EXPECT_EQ(fake::file("out.wts"), "nan nan nan nan \n\nnan 0.500000 \n");
}

TEST(WeightsFile, WritesTheHostsLineEnds) {
    for (const char *line_end : {"\n", "\r\n"}) {
        SCOPED_TRACE(line_end[0] == '\r' ? "CR LF" : "LF");
        fake::reset();
        fake::set_line_end(line_end);
        fake::set_file("net", "1 1 2 2 3 3 1 test 0");
        fake::set_file("in.wts", "0.5 \r\n\r\n-0.25 \r\n");
        fake::set_console_input("net y in.wts y out.wts\n");
        EXPECT_EQ(fake::run_program({}), 0);
        const std::string end = line_end;
        EXPECT_EQ(fake::file("out.wts"), "0.500000 " + end + end + "-0.250000 " + end);
    }
}

TEST(WeightsFile, ReadsTheSameWhateverTheLayout) {
    const char *layouts[] = {
        "0.1\n0.2\n0.3\n0.4\n0.5\n0.6\n",
        "  0.1 0.2 0.3 0.4 0.5 0.6",
        "0.1 0.2 \r\n\r\n 0.3 0.4 \r\n\r\n0.5 0.6 \r\n7 8 9",
    };
    for (const char *layout : layouts) {
        SCOPED_TRACE(layout);
        EXPECT_EQ(run_definition(small_network, "y in.wts n\n", {}, 0, {{"in.wts", layout}}), 0);
        EXPECT_EQ(w[1][3], 0.1f);
        EXPECT_EQ(w[4][5], 0.6f);
    }
}

// Weights with no number to read keep the values drawn by init.
TEST(WeightsFile, ShortOrMalformedFilesLeaveTheRestAsDrawn) {
    struct partial {
        const char *name;
        const char *contents;
        int numbers_read;
    } cases[] = {
        {"three numbers", "0.125 0.25 0.375", 3},
        {"garbage after two", "0.125 0.25 x 0.375 0.5 0.625 0.75", 2},
        {"comma decimal", "0.125,5 0.25", 1},
        {"empty", "", 0},
        {"binary", "\x01\x02\xff", 0},
    };
    const float expected[] = {0.125f, 0.25f, 0.375f};
    for (const partial &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_definition(small_network, "n n\n", {}, 99), 0);
        const float drawn[6] = {w[1][3], w[1][4], w[2][3], w[2][4], w[3][5], w[4][5]};
        EXPECT_EQ(run_definition(small_network, "y in.wts n\n", {}, 99, {{"in.wts", c.contents}}),
                  0);
        const float loaded[6] = {w[1][3], w[1][4], w[2][3], w[2][4], w[3][5], w[4][5]};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(bits(loaded[k]), bits(k < c.numbers_read ? expected[k] : drawn[k])) << k;
        }
    }
}

TEST(WeightsFile, EmptyHiddenRangeWritesThreeLineBreaks) {
    ASSERT_EQ(run_definition("1 2 4 3 5 5 0 test", "n y out.wts\n"), 0);
    EXPECT_EQ(fake::file("out.wts"), "\n\n\n");
}

// A file that cannot be read and saves that fail are rows of the refusal
// table (tests/support/refusals.h); the real-file cases are transcripts.

} // namespace
} // namespace kerno
