// The formatted-input reader against the C library's rules for "%i", "%f" and
// "%s": what a field reads as, what it leaves unread, and when the end-of-file
// indicator is set.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "fake_platform.h"
#include "text/formatted_input.h"

namespace kerno {
namespace {

// Opens `text` as an in-memory text file (DOS text mode applies).
text_input open_text(const std::string &text) {
    fake::reset();
    fake::set_file("input", text);
    return text_input{platform::open_for_reading("input")};
}

std::string rest_of(text_input &in) {
    std::string rest;
    char word[256];
    while (read_word(in, word, sizeof word) >= 0) {
        rest += rest.empty() ? word : std::string(" ") + word;
    }
    return rest;
}

struct integer_case {
    const char *name;
    const char *text;
    bool read;
    int value;
    const char *left; // the words left unread afterwards
};

TEST(FormattedInput, IntegersInEveryForm) {
    const integer_case cases[] = {
        {"decimal", "  42 x", true, 42, "x"},
        {"signed", "-12 +7", true, -12, "+7"},
        {"octal", "010", true, 8, ""},
        {"octal stops at 8", "08", true, 0, "8"},
        {"hexadecimal", "0x1A", true, 26, ""},
        {"upper-case hex", "0X1f", true, 31, ""},
        {"hex prefix without digits", "0xg", false, -1, "g"},
        {"huge saturates", "99999999999", true, INT_MAX, ""},
        {"huge negative saturates", "-99999999999", true, INT_MIN, ""},
        {"letter", "abc 5", false, -1, "abc 5"},
        {"comma", ",5", false, -1, ",5"},
        {"ends at a letter", "12ab", true, 12, "ab"},
        {"empty", "   ", false, -1, ""},
    };
    for (const integer_case &c : cases) {
        SCOPED_TRACE(c.name);
        text_input in = open_text(c.text);
        int value = -1;
        EXPECT_EQ(read_integer(in, value), c.read);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(rest_of(in), c.left);
    }
}

struct real_case {
    const char *name;
    std::string text;
    bool read;
    float value;
    const char *left;
};

std::string repeated(char c, int count) {
    return std::string(static_cast<std::size_t>(count), c);
}

TEST(FormattedInput, RealsRoundToTheNearestFloat) {
    const real_case cases[] = {
        {"integer form", "1", true, 1.0f, ""},
        {"fraction", "0.1", true, 0.1f, ""},
        {"no leading digit", "-.5", true, -0.5f, ""},
        {"exponent", "1.5e3 z", true, 1500.0f, "z"},
        {"exponent without digits fails", "100ergs", false, -1.0f, "rgs"},
        {"point alone fails", ". 1", false, -1.0f, "1"},
        {"comma ends the number", "3,5", true, 3.0f, ",5"},
        {"overflow is infinite", "1e999", true, INFINITY, ""},
        {"underflow is zero", "1e-999", true, 0.0f, ""},
        {"infinity text", "-Infinity", true, -INFINITY, ""},
        {"hexadecimal", "0x1.8p1", true, 3.0f, ""},
        // 2^24 + 1 lies halfway between two floats: ties go to even...
        {"halfway ties to even", "16777217", true, 16777216.0f, ""},
        // ...but any nonzero digit after it, however far out, rounds up.
        {"far digit breaks the tie", "16777217." + repeated('0', 300) + "1", true, 16777218.0f, ""},
        {"very long integer", "1" + repeated('0', 5000), true, INFINITY, ""},
        {"very long fraction", "0." + repeated('0', 5000) + "1", true, 0.0f, ""},
        {"long mantissa, big exponent", "0." + repeated('0', 3000) + "15e3001", true, 1.5f, ""},
    };
    for (const real_case &c : cases) {
        SCOPED_TRACE(c.name);
        text_input in = open_text(c.text);
        float value = -1.0f;
        EXPECT_EQ(read_real(in, value), c.read);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(c.value))
            << std::hexfloat << value << " expected " << c.value;
        EXPECT_EQ(rest_of(in), c.left);
    }
}

// Every NaN reads as the one quiet NaN 0x7FC00000, printed "nan": its sign
// and payload are dropped where it is read, so a saved file is the same
// everywhere.
TEST(FormattedInput, NanTextReadsAsTheOneQuietNan) {
    for (const char *text : {"nan", "NaN(123)", "-nan", "-NAN(ff_1)", "+nan"}) {
        SCOPED_TRACE(text);
        text_input in = open_text(text);
        float value = 0.0f;
        EXPECT_TRUE(read_real(in, value));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0x7FC00000u) << std::hexfloat << value;
    }
}

// The end-of-file indicator is set by a read that runs into the end: one that
// finds no field, or a field that ends at the very last character. A field
// followed by white space leaves it clear.
TEST(FormattedInput, EndOfFileIndicator) {
    float value = 0.0f;
    text_input at_last_character = open_text("1.5");
    read_real(at_last_character, value);
    EXPECT_TRUE(at_last_character.end_reached);

    text_input before_line_break = open_text("1.5\r\n");
    read_real(before_line_break, value);
    EXPECT_FALSE(before_line_break.end_reached);
    EXPECT_FALSE(read_real(before_line_break, value));
    EXPECT_TRUE(before_line_break.end_reached);

    text_input control_z = open_text("7 \x1a 8");
    EXPECT_TRUE(read_real(control_z, value));
    EXPECT_FALSE(read_real(control_z, value));
    EXPECT_TRUE(control_z.end_reached);
    EXPECT_EQ(value, 7.0f);
}

TEST(FormattedInput, WordsOfAnyLength) {
    text_input in = open_text("  train\r\nnext " + repeated('a', 10000));
    char word[8] = "unset";
    EXPECT_EQ(read_word(in, word, sizeof word), 5);
    EXPECT_STREQ(word, "train"); // the carriage return was dropped, not kept
    EXPECT_EQ(read_word(in, word, sizeof word), 4);
    EXPECT_EQ(read_word(in, word, sizeof word), 10000);
    EXPECT_STREQ(word, "aaaaaaa");
    EXPECT_EQ(read_word(in, word, sizeof word), -1);
    EXPECT_STREQ(word, "aaaaaaa");
}

// A word longer than the longest asked for is taken only to one character
// past it; the rest stays unread. A word of exactly the longest is whole.
TEST(FormattedInput, WordsStopOnePastTheLongest) {
    text_input in = open_text(repeated('a', 100) + " " + repeated('b', 10000) + " c");
    char word[8] = "unset";
    EXPECT_EQ(read_word(in, word, sizeof word, 100), 100);
    EXPECT_EQ(read_word(in, word, sizeof word, 100), 101);
    EXPECT_EQ(in.offset, 100 + 1 + 101);
    EXPECT_STREQ(word, "bbbbbbb");
    EXPECT_EQ(read_word(in, word, sizeof word), 10000 - 101);
    EXPECT_EQ(read_word(in, word, sizeof word, 100), 1);
    EXPECT_STREQ(word, "c");
}

} // namespace
} // namespace kerno
