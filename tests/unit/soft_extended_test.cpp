// The software extended format against the x87, bit for bit: hard cases whose
// results were recorded on x86-64 hardware (checked on every machine, and
// against the hardware itself where there is one), then a large random sample
// of every operation where the x87 is at hand.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "bits.h"
#include "exact/soft_extended.h"

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
// Both conditions matter: an x86 target whose long double has another width, such as a plain
// 64-bit double, must not act as the reference. Defining this brings in the hardware helpers, the
// second check of each recorded row and the random tests.
#define KERNO_HAVE_X87 1
#endif

namespace kerno {
namespace {

// The 80 value bits of an x87 number. The significand keeps its integer bit explicit in bit 63.
// sign_exponent holds the sign in bit 15 and the exponent, biased by 16383, below it. A normal
// value is significand * 2^(field - 16383 - 63), so 1.0 is {0x8000000000000000, 0x3fff}. A field
// of 0 scales like a field of 1, which makes {1, 0} equal to 2^-16445.
struct encoding {
    std::uint64_t significand;
    std::uint16_t sign_exponent;
};

soft_extended soft(encoding e) {
    return soft_extended::from_encoding(e.significand, e.sign_exponent);
}

// The left shift drops the explicit integer bit, which infinity also has set. Infinity,
// 0x8000000000000000, shifts to 0 and is no NaN; 0xc000000000000000 leaves a fraction bit and is
// one. The mask makes the sign irrelevant.
bool is_nan(encoding e) {
    return (e.sign_exponent & 0x7FFF) == 0x7FFF && (e.significand << 1) != 0;
}

// Shares its name with the long double overload below, so a test reads either format's result
// through the same expression.
encoding encoding_of(soft_extended x) {
    return {x.significand, x.sign_exponent};
}

// Equal encodings, or two NaNs: the sign and payload of a NaN are not part of
// any result (every rounding to float gives the one quiet NaN).
::testing::AssertionResult same(encoding expected, encoding actual) {
    // Compares bits, not values, so +0 and -0 count as different here although operator== calls
    // them equal. That is what lets the signed-zero rows fail on a wrong sign.
    if ((is_nan(expected) && is_nan(actual)) || (expected.significand == actual.significand &&
                                                 expected.sign_exponent == actual.sign_exponent)) {
        return ::testing::AssertionSuccess();
    }
    // The message prints the sign and exponent first, then the significand: the reverse of the
    // order in the tables' rows.
    return ::testing::AssertionFailure()
           << std::hex << "expected " << expected.sign_exponent << ':' << expected.significand
           << ", got " << actual.sign_exponent << ':' << actual.significand;
}

// One of the four operations, in the software format or on the x87.
template <typename Extended> Extended apply(char operation, Extended a, Extended b) {
    // One template for both formats, so an operation character cannot mean different things to the
    // two sides. Every character other than '+', '-' and '*' divides, so a new operation needs its
    // own case.
    switch (operation) {
    case '+':
        return a + b;
    case '-':
        return a - b;
    case '*':
        return a * b;
    default:
        return a / b;
    }
}

#ifdef KERNO_HAVE_X87
// Builds the long double from its little-endian layout: the significand in bytes 0 to 7, sign and
// exponent in bytes 8 and 9. The type is larger than these ten bytes; the rest is padding and
// carries no value.
long double hardware(encoding e) {
    long double x = 0;
    std::memcpy(&x, &e.significand, sizeof e.significand);
    std::memcpy(reinterpret_cast<char *>(&x) + sizeof e.significand, &e.sign_exponent,
                sizeof e.sign_exponent);
    return x;
}

// Reads back just the ten value bytes. Comparing whole long doubles with memcmp would also compare
// padding, which may differ between equal values.
encoding encoding_of(long double x) {
    encoding e{};
    std::memcpy(&e.significand, &x, sizeof e.significand);
    std::memcpy(&e.sign_exponent, reinterpret_cast<const char *>(&x) + sizeof e.significand,
                sizeof e.sign_exponent);
    return e;
}

// The x87's rounding to float, with the NaN rule of round_to_float.
float hardware_to_float(long double x) {
    // A NaN is the one value unequal to itself. Replacing it drops the sign and payload the
    // conversion would carry over, so the negative NaN row can expect 0x7fc00000. This relies on
    // IEEE comparisons, which options like -ffast-math give up.
    const auto rounded = static_cast<float>(x);
    return rounded == rounded ? rounded : std::numeric_limits<float>::quiet_NaN();
}

#endif

// Results recorded on x86-64 with the x87 (GCC 12, Linux).
TEST(SoftExtended, HardCasesOfTheArithmetic) {
    // Each row is a, b and the recorded result of a operation b. In the first, 0x3fbf is 16383 -
    // 64, so b is 2^-64, half of the last bit of 1.0 (2^-63): a tie, and the even significand
    // stays. In the second, a ends in an odd bit, so the same tie moves up to ...02. For the
    // subnormal divisor, 2^40 * 2^-16445 = 2^-16405, whose inverse 2^16405 is beyond the largest
    // exponent, 16383, and gives infinity.
    const struct {
        const char *name;
        char operation;
        encoding a, b, expected;
    } cases[] = {
        {"tie at 64 bits to even, down",
         '+',
         {0x8000000000000000u, 0x3fff},
         {0x8000000000000000u, 0x3fbf},
         {0x8000000000000000u, 0x3fff}},
        {"tie at 64 bits to even, up",
         '+',
         {0x8000000000000001u, 0x3fff},
         {0x8000000000000000u, 0x3fbf},
         {0x8000000000000002u, 0x3fff}},
        {"just above a tie",
         '+',
         {0x8000000000000001u, 0x3fff},
         {0x8000000000000080u, 0x3fbf},
         {0x8000000000000002u, 0x3fff}},
        {"product a tie",
         '*',
         {0x8000000000000001u, 0x3fff},
         {0xc000000000000000u, 0x3fff},
         {0xc000000000000002u, 0x3fff}},
        {"product just below a tie",
         '*',
         {0x8000000000000001u, 0x3fff},
         {0xbfffffffffffffffu, 0x3fff},
         {0xc000000000000000u, 0x3fff}},
        {"cancellation to one bit",
         '-',
         {0x8000000000000001u, 0x3fff},
         {0x8000000000000000u, 0x3fff},
         {0x8000000000000000u, 0x3fc0}},
        {"subtraction borrowing below the last bit",
         '-',
         {0x8000000000000000u, 0x3fff},
         {0x8000000000000000u, 0x3fb9},
         {0x8000000000000000u, 0x3fff}},
        {"one third",
         '/',
         {0x8000000000000000u, 0x3fff},
         {0xc000000000000000u, 0x4000},
         {0xaaaaaaaaaaaaaaabu, 0x3ffd}},
        {"two thirds",
         '/',
         {0x8000000000000000u, 0x4000},
         {0xc000000000000000u, 0x4000},
         {0xaaaaaaaaaaaaaaabu, 0x3ffe}},
        {"quotient of largest significands",
         '/',
         {0xffffffffffffffffu, 0x3fff},
         {0xfffffffffffffffeu, 0x3fff},
         {0x8000000000000001u, 0x3fff}},
        {"subnormal sum carries into normal",
         '+',
         {0x7fffffffffffffffu, 0x0000},
         {0x0000000000000001u, 0x0000},
         {0x8000000000000000u, 0x0001}},
        {"half the smallest normal",
         '*',
         {0x8000000000000000u, 0x0001},
         {0x8000000000000000u, 0x3ffe},
         {0x4000000000000000u, 0x0000}},
        {"half the smallest subnormal ties to zero",
         '*',
         {0x0000000000000001u, 0x0000},
         {0x8000000000000000u, 0x3ffe},
         {0x0000000000000000u, 0x0000}},
        {"three halves of the smallest subnormal",
         '*',
         {0x0000000000000003u, 0x0000},
         {0x8000000000000000u, 0x3ffe},
         {0x0000000000000002u, 0x0000}},
        {"subnormal operands",
         '*',
         {0x7fffffffffffffffu, 0x0000},
         {0x8000000000000000u, 0x4009},
         {0xfffffffffffffffeu, 0x000a}},
        {"subnormal divisor",
         '/',
         {0x8000000000000000u, 0x3fff},
         {0x0000010000000000u, 0x0000},
         {0x8000000000000000u, 0x7fff}},
        {"underflow of a product to -0",
         '*',
         {0x0000000000000001u, 0x8000},
         {0x0000000000000001u, 0x0000},
         {0x0000000000000000u, 0x8000}},
        {"overflow of a product",
         '*',
         {0xffffffffffffffffu, 0x7ffe},
         {0x8000000000000000u, 0x4000},
         {0x8000000000000000u, 0x7fff}},
        {"overflow of a sum",
         '+',
         {0xffffffffffffffffu, 0x7ffe},
         {0xffffffffffffffffu, 0x7ffe},
         {0x8000000000000000u, 0x7fff}},
        {"overflow of a quotient",
         '/',
         {0x8000000000000000u, 0x3fff},
         {0x0000000000000001u, 0x0000},
         {0x8000000000000000u, 0x7fff}},
        {"largest rounds up to infinity",
         '+',
         {0xffffffffffffffffu, 0x7ffe},
         {0x8000000000000000u, 0x7fbe},
         {0x8000000000000000u, 0x7fff}},
        {"-0 plus -0",
         '+',
         {0x0000000000000000u, 0x8000},
         {0x0000000000000000u, 0x8000},
         {0x0000000000000000u, 0x8000}},
        {"-0 plus +0",
         '+',
         {0x0000000000000000u, 0x8000},
         {0x0000000000000000u, 0x0000},
         {0x0000000000000000u, 0x0000}},
        {"-0 minus +0",
         '-',
         {0x0000000000000000u, 0x8000},
         {0x0000000000000000u, 0x0000},
         {0x0000000000000000u, 0x8000}},
        {"x minus x",
         '-',
         {0xa000000000000000u, 0xc000},
         {0xa000000000000000u, 0xc000},
         {0x0000000000000000u, 0x0000}},
        {"-0 times 5",
         '*',
         {0x0000000000000000u, 0x8000},
         {0xa000000000000000u, 0x4001},
         {0x0000000000000000u, 0x8000}},
        {"0 over -3",
         '/',
         {0x0000000000000000u, 0x0000},
         {0xc000000000000000u, 0xc000},
         {0x0000000000000000u, 0x8000}},
        {"infinity minus infinity",
         '-',
         {0x8000000000000000u, 0x7fff},
         {0x8000000000000000u, 0x7fff},
         {0xc000000000000000u, 0xffff}},
        {"infinity plus -infinity",
         '+',
         {0x8000000000000000u, 0x7fff},
         {0x8000000000000000u, 0xffff},
         {0xc000000000000000u, 0xffff}},
        {"infinity times 0",
         '*',
         {0x8000000000000000u, 0x7fff},
         {0x0000000000000000u, 0x0000},
         {0xc000000000000000u, 0xffff}},
        {"infinity over infinity",
         '/',
         {0x8000000000000000u, 0xffff},
         {0x8000000000000000u, 0x7fff},
         {0xc000000000000000u, 0xffff}},
        {"0 over 0",
         '/',
         {0x0000000000000000u, 0x0000},
         {0x0000000000000000u, 0x8000},
         {0xc000000000000000u, 0xffff}},
        {"1 over -0",
         '/',
         {0x8000000000000000u, 0x3fff},
         {0x0000000000000000u, 0x8000},
         {0x8000000000000000u, 0xffff}},
        {"-1 over infinity",
         '/',
         {0x8000000000000000u, 0xbfff},
         {0x8000000000000000u, 0x7fff},
         {0x0000000000000000u, 0x8000}},
        {"infinity plus 1",
         '+',
         {0x8000000000000000u, 0x7fff},
         {0x8000000000000000u, 0x3fff},
         {0x8000000000000000u, 0x7fff}},
        {"NaN plus 1",
         '+',
         {0xc000000000000000u, 0x7fff},
         {0x8000000000000000u, 0x3fff},
         {0xc000000000000000u, 0x7fff}},
        {"1 times NaN",
         '*',
         {0x8000000000000000u, 0x3fff},
         {0xc000000000000000u, 0xffff},
         {0xc000000000000000u, 0xffff}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(same(c.expected, encoding_of(apply(c.operation, soft(c.a), soft(c.b)))));
#ifdef KERNO_HAVE_X87
        // Checks the recorded row itself: if this fails too, the table or the machine's
        // floating-point setup is in doubt, not just the software format.
        EXPECT_TRUE(
            same(c.expected, encoding_of(apply(c.operation, hardware(c.a), hardware(c.b)))));
#endif
    }
}

// Rounding to float, recorded the same way; a NaN gives 0x7FC00000.
TEST(SoftExtended, HardCasesOfRoundingToFloat) {
    // A float keeps 24 of the 64 significand bits, so the low 40 are rounded off and 0x8000000000
    // (2^39) is exactly half. 0x8000018000000000 is 0x800001 followed by that half: a tie with an
    // odd last bit, so it goes up to 0x800002, float bits 0x3f800002. Below 2^-126 fewer bits are
    // kept: 0x3f69 stands for 2^-150, half the smallest subnormal float, and ties to 0.
    const struct {
        const char *name;
        encoding value;
        std::uint32_t expected;
    } cases[] = {
        {"tie at 24 bits to even, down", {0x8000008000000000u, 0x3fff}, 0x3f800000u},
        {"tie at 24 bits to even, up", {0x8000018000000000u, 0x3fff}, 0x3f800002u},
        {"a hair above a tie", {0x8000008000000001u, 0x3fff}, 0x3f800001u},
        {"a hair below a tie", {0x8000017fffffffffu, 0x3fff}, 0x3f800001u},
        {"tie between 0 and the smallest subnormal float",
         {0x8000000000000000u, 0x3f69},
         0x00000000u},
        {"tie between two subnormal floats", {0xc000000000000000u, 0x3f6a}, 0x00000002u},
        {"above the tie to the smallest subnormal float",
         {0x8000000000000001u, 0x3f69},
         0x00000001u},
        {"largest subnormal float rounds up to the smallest normal",
         {0xffffffffffffffffu, 0x3f80},
         0x00800000u},
        {"tie above the largest float", {0xffffff8000000000u, 0x407e}, 0x7f800000u},
        {"just below the tie above the largest float", {0xffffff7fffffffffu, 0x407e}, 0x7f7fffffu},
        {"far below the float range", {0x8000000000000000u, 0xbc17}, 0x80000000u},
        {"subnormal extended", {0x0000000000003039u, 0x0000}, 0x00000000u},
        {"-0", {0x0000000000000000u, 0x8000}, 0x80000000u},
        {"-infinity", {0x8000000000000000u, 0xffff}, 0xff800000u},
        {"negative NaN", {0xc000000000000000u, 0xffff}, 0x7fc00000u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Bit patterns are compared because float equality would accept 0 for -0 and would reject
        // even the right NaN.
        EXPECT_EQ(test_helpers::bits(static_cast<float>(soft(c.value))), c.expected);
#ifdef KERNO_HAVE_X87
        EXPECT_EQ(test_helpers::bits(hardware_to_float(hardware(c.value))), c.expected);
#endif
    }
}

// Conversions into the format are exact; worked out by hand.
TEST(SoftExtended, ConversionsAreExact) {
    // Floats have 24 significant bits, doubles 53 and ints at most 32, so all fit in 64 bits and
    // within the wider exponent range. Even the smallest subnormal float becomes normal: 2^-149
    // has the field 16383 - 149 = 0x3f6a. INT_MAX is 31 ones, left-aligned to 0xfffffffe00000000
    // with exponent 30, field 0x401d.
    const struct {
        const char *name;
        soft_extended value;
        encoding expected;
    } cases[] = {
        {"smallest subnormal float", soft_extended(0x1p-149f), {0x8000000000000000u, 0x3f6a}},
        {"largest float", soft_extended(FLT_MAX), {0xffffff0000000000u, 0x407e}},
        {"-0.0f", soft_extended(-0.0f), {0, 0x8000}},
        {"float infinity", soft_extended(-HUGE_VALF), {0x8000000000000000u, 0xffff}},
        {"smallest subnormal double", soft_extended(0x1p-1074), {0x8000000000000000u, 0x3bcd}},
        {"double 1/3", soft_extended(1.0 / 3.0), {0xaaaaaaaaaaaaa800u, 0x3ffd}},
        {"int minimum", soft_extended(INT_MIN), {0x8000000000000000u, 0xc01e}},
        {"int maximum", soft_extended(INT_MAX), {0xfffffffe00000000u, 0x401d}},
        {"int -1", soft_extended(-1), {0x8000000000000000u, 0xbfff}},
        {"int 0", soft_extended(0), {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(same(c.expected, encoding_of(c.value)));
    }
    EXPECT_TRUE(is_nan(encoding_of(soft_extended(std::numeric_limits<float>::quiet_NaN()))));
}

TEST(SoftExtended, ComparisonsFollowIeee) {
    const soft_extended nan = soft_extended(std::numeric_limits<double>::quiet_NaN());
    const soft_extended minus_zero(-0.0f), zero(0), one(1), minus_one(-1);
    // 2^-16445, the smallest positive value. Its exponent field is 0 like that of zero, so only
    // the significand tells the two apart.
    const soft_extended smallest = soft_extended::from_encoding(1, 0);
    const soft_extended infinity(HUGE_VALF), minus_infinity(-HUGE_VALF);
    EXPECT_TRUE(minus_zero == zero);
    EXPECT_FALSE(minus_zero < zero);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    // Joined with ||, so a single comparison that wrongly holds for a NaN is enough to fail.
    EXPECT_FALSE(nan < one || one < nan || nan <= nan || nan >= one);
    EXPECT_TRUE(zero < smallest && smallest < one && one < infinity);
    // Among negative values the larger magnitude is the smaller number, so the order of the
    // encodings has to be reversed for them.
    EXPECT_TRUE(minus_infinity < minus_one && minus_one < minus_zero);
    EXPECT_TRUE(one <= one && one >= one && !(one > one));
    EXPECT_TRUE(is_finite(smallest));
    EXPECT_FALSE(is_finite(infinity) || is_finite(nan));
}

#ifdef KERNO_HAVE_X87
// Operands from several families, each with a random sign: floats as the
// engine widens them, values near 1, subnormals and tiny normals, values near
// the overflow threshold, special values, and neighbours of the first operand
// (cancellation, ties).
struct operand_source {
    // The fixed seed gives every new source the same sequence, so a failure can be reproduced.
    // Adding or removing a draw anywhere changes all operands after it.
    std::mt19937_64 bits{20261216};

    // `near` matters only to the default family, which derives its result from it. Families 0 and
    // 4 return early with encodings that are already valid; the others fall through to the
    // adjustments at the end, which make the integer bit agree with the exponent field.
    encoding any_encoding(int family, encoding near) {
        // One draw serves several choices: bit 0 is the sign, while the exponent, shift or special
        // value comes from higher bits, so that the sign does not depend on them.
        const std::uint64_t r = bits();
        const int sign = (r & 1) != 0 ? 0x8000 : 0;
        const std::uint64_t top = std::uint64_t{1} << 63;
        std::uint64_t significand = bits() | top;
        int field = 0;
        switch (family) {
        case 0: {
            // Any 32-bit pattern, so infinities, NaNs and subnormal floats occur as well. The sign
            // comes from the pattern itself, not from `sign`.
            const auto value = static_cast<std::uint32_t>(bits());
            float f = 0;
            std::memcpy(&f, &value, sizeof f);
            return encoding_of(static_cast<long double>(f));
        }
        case 1:
            // r >> 58 is 0 to 63, which gives exponents -32 to 31. Two such operands are at most
            // 63 places apart, so their significands overlap in a sum and the rounding depends on
            // both.
            field = 16383 + static_cast<int>(r >> 58) - 32;
            break;
        case 2:
            // Fields 0 to 69; a 0 becomes a subnormal below.
            field = static_cast<int>((r >> 57) % 70);
            break;
        case 3:
            field = 0x7FFE - static_cast<int>((r >> 57) % 70);
            break;
        case 4: {
            // In order: zero, infinity, a quiet NaN, the smallest subnormal, the largest finite
            // value and the smallest normal one.
            const encoding specials[] = {{0, 0},
                                         {top, 0x7FFF},
                                         {top | (top >> 1), 0x7FFF},
                                         {1, 0},
                                         {~std::uint64_t{0}, 0x7FFE},
                                         {top, 1}};
            encoding e = specials[(r >> 1) % 6];
            e.sign_exponent = static_cast<std::uint16_t>(e.sign_exponent | sign);
            return e;
        }
        default:
            // A shift by k leaves the top k bits of `near` unchanged, so k = 63 can alter only the
            // last bit and a subtraction cancels almost everything. The field moves by -1, 0 or 1.
            significand = near.significand ^ (bits() >> (r >> 58));
            field = (near.sign_exponent & 0x7FFF) + static_cast<int>((r >> 1) % 3) - 1;
            break;
        }
        // The integer bit must match the field. A nonzero field without it is an encoding the x87
        // rejects as an invalid operand, and a zero field with it is a pseudo-denormal, not a
        // subnormal.
        if (field <= 0) {
            field = 0;
            significand &= ~top; // subnormal
        } else {
            significand |= top; // normal: the integer bit is explicit
        }
        if (field >= 0x7FFF) {
            // Reached when `near` is infinite, a NaN or close to overflow. With the field left at
            // 0x7FFF, a random significand would nearly always make a NaN, so the largest finite
            // exponent is used.
            field = 0x7FFE;
        }
        return {significand, static_cast<std::uint16_t>(field | sign)};
    }
};

TEST(SoftExtended, RandomSampleMatchesTheX87) {
    constexpr int sample = 1 << 20; // per operation
    // Shared by the four operations, so each of them gets different operands.
    operand_source source;
    for (const char operation : {'+', '-', '*', '/'}) {
        SCOPED_TRACE(operation);
        int failures = 0;
        for (int n = 0; n < sample && failures < 5; ++n) {
            // n % 5 leaves out the neighbour family, as there is no earlier operand to be near.
            // With (n / 5) % 6 for b, every 30 successive n cover all pairs of families once: n =
            // 27 takes family 2 for a and a neighbour of it for b.
            const encoding a = source.any_encoding(static_cast<int>(n % 5), {});
            const encoding b = source.any_encoding(static_cast<int>((n / 5) % 6), a);
            const encoding expected = encoding_of(apply(operation, hardware(a), hardware(b)));
            const ::testing::AssertionResult result =
                same(expected, encoding_of(apply(operation, soft(a), soft(b))));
            if (!result) {
                ++failures;
                ADD_FAILURE() << std::hex << a.sign_exponent << ':' << a.significand << ' '
                              << operation << ' ' << b.sign_exponent << ':' << b.significand << ": "
                              << result.message();
            }
            // The operands include NaNs and both zeros, so these also cover unordered pairs and -0
            // == +0. Unlike the arithmetic failures, of which up to five are reported per
            // operation, a mismatch here ends the test.
            ASSERT_EQ(hardware(a) == hardware(b), soft(a) == soft(b));
            ASSERT_EQ(hardware(a) < hardware(b), soft(a) < soft(b));
        }
    }
}

// Rounding to float near float ties: a float's significand with the 40 bits
// below it set to one half, give or take a few units of the last place.
TEST(SoftExtended, RandomRoundingToFloatMatchesTheX87) {
    constexpr int sample = 1 << 20;
    constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
    operand_source source;
    for (int n = 0; n < sample; ++n) {
        encoding e = source.any_encoding(n % 5, {});
        // Odd n keep the operand as drawn, so NaNs, infinities and extreme exponents are rounded
        // too.
        if (n % 2 == 0) {
            const std::uint64_t offset = source.bits() % 5;
            // The offset is 0 to 4, so the low 40 bits become 2^39 - 2 to 2^39 + 2: two values
            // below the tie, the tie itself and two above.
            e.significand = (e.significand & ~((std::uint64_t{1} << 40) - 1)) | top_bit |
                            ((std::uint64_t{1} << 39) + offset - 2);
            // Exponents run from -160 to 139, past both ends of the float range (2^-149 and
            // 2^128), so underflow to zero and overflow to infinity are included. n / 2 is used
            // because n is even here; n itself would reach only half of the 300 exponents.
            e.sign_exponent = static_cast<std::uint16_t>((e.sign_exponent & 0x8000) |
                                                         (16383 - 160 + (n / 2) % 300));
        }
        ASSERT_EQ(test_helpers::bits(hardware_to_float(hardware(e))),
                  test_helpers::bits(static_cast<float>(soft(e))))
            << std::hex << e.sign_exponent << ':' << e.significand;
        // The shift leaves a 53-bit integer, which a double holds exactly, and scaling by a power
        // of two loses nothing. The conversion is thus tried with the full width of a double's
        // significand.
        const double d = static_cast<double>(source.bits() >> 11) * 0x1p-20;
        ASSERT_TRUE(same(encoding_of(static_cast<long double>(d)), encoding_of(soft_extended(d))));
        // Going through uint32_t keeps the low 32 bits, so negative ints come up as often as the
        // others.
        const auto i = static_cast<int>(static_cast<std::uint32_t>(source.bits()));
        ASSERT_TRUE(same(encoding_of(static_cast<long double>(i)), encoding_of(soft_extended(i))));
    }
}
#endif

} // namespace
} // namespace kerno
