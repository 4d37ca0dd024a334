// The reader's own decimal-to-float conversion: every tie of the subnormal
// range and around each power of two, built digit for digit and rounded by
// hand (ties to even), and a large random sample against glibc's strtof.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "text/formatted_input.h"

namespace kerno {
namespace {

// ---- exact decimals of m × 2^power, by schoolbook arithmetic ----

// Decimal digits, most significant first.
std::string times_small(const std::string &digits, unsigned factor) {
    std::string out(digits.size(), '0');
    unsigned carry = 0;
    for (std::size_t k = digits.size(); k-- > 0;) {
        const unsigned product = static_cast<unsigned>(digits[k] - '0') * factor + carry;
        out[k] = static_cast<char>('0' + product % 10);
        carry = product / 10;
    }
    while (carry != 0) {
        out.insert(out.begin(), static_cast<char>('0' + carry % 10));
        carry /= 10;
    }
    return out;
}

// m × 2^power written out exactly: an integer, or for a negative power
// m × 5^-power digits with the point -power places from the right.
std::string exact_decimal(std::uint64_t m, int power) {
    std::string digits = std::to_string(m);
    if (power >= 0) {
        for (int k = 0; k < power; ++k) {
            digits = times_small(digits, 2);
        }
        return digits;
    }
    for (int k = 0; k < -power; ++k) {
        digits = times_small(digits, 5);
    }
    const std::size_t places = static_cast<std::size_t>(-power);
    if (digits.size() <= places) {
        digits.insert(0, places - digits.size() + 1, '0');
    }
    digits.insert(digits.size() - places, 1, '.');
    return digits;
}

// Reads every number of `text` (blank-separated) with the reader's "%f".
std::vector<std::uint32_t> read_all(const std::string &text, std::size_t expected) {
    fake::reset();
    fake::set_file("numbers", text);
    text_input in{platform::open_for_reading("numbers")};
    std::vector<std::uint32_t> bits;
    float value = 0.0f;
    while (read_real(in, value)) {
        bits.push_back(std::bit_cast<std::uint32_t>(value));
    }
    EXPECT_EQ(bits.size(), expected); // every number was a field
    platform::close_file(in.source);
    return bits;
}

struct tie {
    std::string text;
    std::uint32_t expected; // the bits of the even neighbour
};

// Exact midpoints (2m + 1) × 2^(power - 1) between the floats m × 2^power
// and (m + 1) × 2^power, and each moved by a last digit that breaks the tie.
void add_tie(std::vector<tie> &ties, std::uint64_t m, int power, std::uint32_t below_bits) {
    const std::uint32_t even = (m % 2 == 0) ? below_bits : below_bits + 1;
    std::string midpoint = exact_decimal(2 * m + 1, power - 1);
    ties.push_back({midpoint, even});
    if (midpoint.find('.') == std::string::npos) {
        midpoint += ".";
    }
    ties.push_back({midpoint + "0000001", below_bits + 1}); // above: up
    // Just below: the last digit of an exact midpoint ending in 5 made 4, 9s after.
    std::string below = midpoint.substr(0, midpoint.size() - 1);
    if (!below.empty() && below.back() == '5') {
        below.back() = '4';
        ties.push_back({below + "99999", below_bits});
    }
}

TEST(ExactFloat, EveryTieRoundsToEven) {
    std::vector<tie> ties;
    // (2^k - 1/2) × 2^-149: half-way from the subnormal 2^k - 1 (odd) to
    // 2^k (even), k = 1..23, the last one the smallest normal.
    for (int k = 1; k <= 23; ++k) {
        ties.push_back({exact_decimal((std::uint64_t{1} << (k + 1)) - 1, -150), 1u << k});
    }
    // Every other subnormal sample: the ties next to 0, 1, 2 and to the
    // largest subnormal.
    for (std::uint64_t m : {0ull, 1ull, 2ull, 3ull, 0x7FFFFEull, 0x7FFFFFull}) {
        add_tie(ties, m, -149, static_cast<std::uint32_t>(m));
    }
    // Around each power of two of the normal range: the ties just below 2^e
    // ((2^24 - 1/2) × 2^(e - 24)) and just above it ((2^23 + 1/2) × 2^(e - 23)).
    for (int e = -125; e <= 127; ++e) {
        const std::uint32_t power_bits = static_cast<std::uint32_t>(e + 127) << 23;
        add_tie(ties, (1u << 24) - 1, e - 24, power_bits - 1);
        add_tie(ties, 1u << 23, e - 23, power_bits);
    }
    // The largest float and the tie above it, which overflows to infinity.
    add_tie(ties, (1u << 24) - 1, 104, 0x7F7FFFFFu);
    std::string text;
    for (const tie &each : ties) {
        text += each.text + " ";
    }
    const std::vector<std::uint32_t> bits = read_all(text, ties.size());
    ASSERT_EQ(bits.size(), ties.size());
    int wrong = 0;
    for (std::size_t k = 0; k < ties.size(); ++k) {
        if (bits[k] != ties[k].expected && ++wrong <= 10) {
            ADD_FAILURE() << ties[k].text.substr(0, 60) << "... (" << ties[k].text.size()
                          << " characters) read as 0x" << std::hex << bits[k] << ", expected 0x"
                          << ties[k].expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(ties.size(), 1000u); // the table was built
}

// Against glibc's strtof, which rounds correctly: printed floats and
// doubles at every precision, long digit strings, exponents near the limits
// and hexadecimal numbers.
TEST(ExactFloat, AgreesWithGlibcOnARandomSample) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the reference is glibc's strtof";
#else
    std::mt19937_64 random(20261217);
    auto pick = [&](int low, int high) {
        return static_cast<int>(std::uniform_int_distribution<int>(low, high)(random));
    };
    std::vector<std::string> texts;
    char buffer[512];
    for (int k = 0; k < 60000; ++k) {
        std::string text;
        switch (k % 6) {
        case 0: { // a random float's bits, printed to a random precision
            const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()) & 0x7F7FFFFFu);
            std::snprintf(buffer, sizeof buffer, "%.*e", pick(0, 12), static_cast<double>(f));
            text = buffer;
            break;
        }
        case 1: { // a double near a float's midpoint, all of its digits
            const double d = std::bit_cast<double>(random() & 0x7FEFFFFFFFFFFFFFull);
            std::snprintf(buffer, sizeof buffer, "%.*g", pick(1, 40), d);
            text = buffer;
            break;
        }
        case 2: { // long digit strings with a point somewhere and an exponent near the limits
            const int length = pick(1, 300);
            for (int d = 0; d < length; ++d) {
                text += static_cast<char>('0' + pick(0, 9));
            }
            text.insert(static_cast<std::size_t>(pick(0, length)), 1, '.');
            if (text == ".") {
                text = "0";
            }
            const int exponents[] = {pick(-60, -30), pick(25, 45), pick(-350, -250),
                                     pick(-5, 5)};
            text += "e" + std::to_string(exponents[pick(0, 3)] - (k % 2 == 0 ? 0 : length / 2));
            break;
        }
        case 3: { // "%f"-form as the weights file holds it
            std::snprintf(buffer, sizeof buffer, "%f",
                          static_cast<double>(std::bit_cast<float>(
                              static_cast<std::uint32_t>(random()) & 0x4FFFFFFFu)));
            text = buffer;
            break;
        }
        case 4: { // subnormals and the edge of the normal range
            const std::uint32_t bits = static_cast<std::uint32_t>(random()) & 0x00FFFFFFu;
            std::snprintf(buffer, sizeof buffer, "%.*e", pick(0, 60),
                          static_cast<double>(std::bit_cast<float>(bits)) *
                              (1.0 + std::ldexp(static_cast<double>(pick(-8, 8)), -26)));
            text = buffer;
            break;
        }
        default: { // hexadecimal, long and short
            std::snprintf(buffer, sizeof buffer, "0x%llx.%llxp%d",
                          static_cast<unsigned long long>(random() >> pick(0, 63)),
                          static_cast<unsigned long long>(random()), pick(-220, 140));
            text = buffer;
            break;
        }
        }
        if (k % 7 == 0) {
            text = '-' + text;
        }
        texts.push_back(text);
    }
    std::string all;
    for (const std::string &text : texts) {
        all += text + " ";
    }
    const std::vector<std::uint32_t> bits = read_all(all, texts.size());
    ASSERT_EQ(bits.size(), texts.size());
    int wrong = 0;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const std::uint32_t reference = std::bit_cast<std::uint32_t>(std::strtof(texts[k].c_str(), nullptr));
        if (bits[k] != reference && ++wrong <= 10) {
            ADD_FAILURE() << texts[k] << " read as 0x" << std::hex << bits[k]
                          << ", strtof gives 0x" << reference;
        }
    }
    EXPECT_EQ(wrong, 0);
#endif
}

} // namespace
} // namespace kerno
