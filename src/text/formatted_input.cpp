// The formatted-input reader. A field is read as the longest sequence of
// characters that could begin a valid field; the first character that cannot
// continue it is put back. If that sequence is not a complete field ("1e+",
// "0x", "-") the read fails and the characters taken are gone, as in C.
#include "text/formatted_input.h"

#include <climits>
#include <cmath>
#include <limits>

#include "text/exact_float.h"
#include "text/text_mode.h"

namespace kerno {

namespace {

int take(text_input &in) {
    if (in.pushed_back >= 0) {
        int c = in.pushed_back;
        in.pushed_back = -1;
        ++in.offset;
        return c;
    }
    if (in.end_reached) {
        return platform::end_of_stream;
    }
    int c = in.text_file ? read_text_character(in.source) : platform::read_byte(in.source);
    if (c == platform::read_failed) {
        in.read_failed = true;
        c = platform::end_of_stream;
    }
    if (c == platform::end_of_stream) {
        in.end_reached = true;
    } else {
        ++in.offset;
        if (in.tap != nullptr) {
            in.tap(in.tap_context, c);
        }
    }
    return c;
}

void give_back(text_input &in, int c) {
    if (c >= 0) {
        in.pushed_back = c;
        --in.offset;
    }
}

int skip_to_field(text_input &in) {
    int c = take(in);
    while (is_white_space(c)) {
        c = take(in);
    }
    return c;
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int hex_value(int c) {
    if (is_digit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

int lower(int c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

// Takes the rest of a keyword such as "nf" after "i"; false on a mismatch,
// with the mismatching character given back.
bool take_keyword_rest(text_input &in, const char *rest) {
    for (; *rest != '\0'; ++rest) {
        int c = take(in);
        if (lower(c) != *rest) {
            give_back(in, c);
            return false;
        }
    }
    return true;
}

// Exponents saturate here, far beyond any length of input that can be read,
// so that sums of them never overflow.
constexpr long long exponent_limit = 1000000000000000LL;

long long saturating_add(long long a, long long b) {
    long long sum = a + b; // both operands are within a few times exponent_limit
    if (sum > exponent_limit) {
        return exponent_limit;
    }
    if (sum < -exponent_limit) {
        return -exponent_limit;
    }
    return sum;
}

// Reads the digits of an exponent after 'e' or 'p' (the letter already taken).
// Returns false when no digit follows the letter and its optional sign.
bool read_exponent(text_input &in, long long &exponent) {
    int c = take(in);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = take(in);
    }
    if (!is_digit(c)) {
        give_back(in, c);
        return false;
    }
    long long magnitude = 0;
    while (is_digit(c)) {
        magnitude = magnitude < exponent_limit ? magnitude * 10 + (c - '0') : exponent_limit;
        c = take(in);
    }
    give_back(in, c);
    exponent = negative ? -magnitude : magnitude;
    return true;
}

// Significant digits kept of a long mantissa. Every midpoint between two
// floats has fewer significant decimal digits than this (at most 113), so
// keeping this many and replacing the rest by one nonzero digit when any of
// them is nonzero rounds exactly as the full number would.
constexpr int kept_decimal_digits = 200;
// Likewise for hexadecimal mantissas: 40 digits are 160 bits, far beyond the
// 24 bits of a float plus its rounding bit.
constexpr int kept_hex_digits = 40;

// The float nearest to the digits kept, with a nonzero tail that was dropped
// standing as one more nonzero digit.
float convert(bool hexadecimal, char *digits, int count, bool dropped_nonzero, long long exponent,
              long long digit_weight) {
    if (count == 0) {
        return 0.0f;
    }
    if (dropped_nonzero) {
        digits[count++] = '1'; // stands for the nonzero tail that was dropped
        exponent = saturating_add(exponent, -digit_weight);
    }
    return hexadecimal ? exact_hexadecimal_to_float(digits, count, exponent)
                       : exact_decimal_to_float(digits, count, exponent);
}

} // namespace

bool is_white_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int read_character(text_input &in) {
    return take(in);
}

void skip_white_space(text_input &in) {
    give_back(in, skip_to_field(in));
}

bool read_integer(text_input &in, int &value) {
    int c = skip_to_field(in);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = take(in);
    }
    int radix = 10;
    long long magnitude = 0;
    if (c == '0') {
        c = take(in);
        if (c == 'x' || c == 'X') {
            c = take(in);
            if (hex_value(c) < 0) {
                give_back(in, c);
                return false;
            }
            radix = 16;
        } else {
            radix = 8;
        }
    } else if (!is_digit(c)) {
        give_back(in, c);
        return false;
    }
    // Saturates just above the int range; the exact excess does not matter.
    constexpr long long saturation = static_cast<long long>(INT_MAX) + 1;
    for (;;) {
        int digit = hex_value(c);
        if (digit < 0 || digit >= radix) {
            break;
        }
        magnitude = magnitude * radix + digit;
        if (magnitude > saturation) {
            magnitude = saturation;
        }
        c = take(in);
    }
    give_back(in, c);
    long long signed_value = negative ? -magnitude : magnitude;
    value = static_cast<int>(signed_value > INT_MAX ? INT_MAX : signed_value);
    return true;
}

bool read_real(text_input &in, float &value) {
    int c = skip_to_field(in);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = take(in);
    }
    float magnitude = 0.0f;
    if (lower(c) == 'i') {
        if (!take_keyword_rest(in, "nf")) {
            return false;
        }
        int next = take(in);
        if (lower(next) == 'i') {
            if (!take_keyword_rest(in, "nity")) {
                return false;
            }
        } else {
            give_back(in, next);
        }
        magnitude = INFINITY;
    } else if (lower(c) == 'n') {
        if (!take_keyword_rest(in, "an")) {
            return false;
        }
        int next = take(in);
        if (next == '(') {
            next = take(in);
            while (is_digit(next) || (lower(next) >= 'a' && lower(next) <= 'z') || next == '_') {
                next = take(in);
            }
            if (next != ')') {
                give_back(in, next);
                return false;
            }
        } else {
            give_back(in, next);
        }
        magnitude = std::numeric_limits<float>::quiet_NaN();
    } else {
        bool hexadecimal = false;
        bool any_digit = false;
        if (c == '0') {
            any_digit = true;
            c = take(in);
            if (c == 'x' || c == 'X') {
                hexadecimal = true;
                any_digit = false;
                c = take(in);
            }
        }
        const int radix = hexadecimal ? 16 : 10;
        const int kept = hexadecimal ? kept_hex_digits : kept_decimal_digits;
        const long long digit_weight = hexadecimal ? 4 : 1; // exponent units per digit
        char digits[kept_decimal_digits + 2];
        int count = 0;
        bool dropped_nonzero = false;
        bool seen_point = false;
        long long exponent = 0; // of the last kept digit
        for (;; c = take(in)) {
            int digit = hex_value(c);
            if (digit >= 0 && digit < radix) {
                any_digit = true;
                if (count == 0 && digit == 0) {
                    if (seen_point) {
                        exponent = saturating_add(exponent, -digit_weight);
                    }
                } else if (count < kept) {
                    digits[count++] = static_cast<char>(c);
                    if (seen_point) {
                        exponent = saturating_add(exponent, -digit_weight);
                    }
                } else {
                    dropped_nonzero = dropped_nonzero || digit != 0;
                    if (!seen_point) {
                        exponent = saturating_add(exponent, digit_weight);
                    }
                }
            } else if (c == '.' && !seen_point) {
                seen_point = true;
            } else {
                break;
            }
        }
        if (!any_digit) {
            give_back(in, c);
            return false;
        }
        const char exponent_letter = hexadecimal ? 'p' : 'e';
        if (lower(c) == exponent_letter) {
            long long written_exponent = 0;
            if (!read_exponent(in, written_exponent)) {
                return false;
            }
            exponent = saturating_add(exponent, written_exponent);
        } else {
            give_back(in, c);
        }
        magnitude = convert(hexadecimal, digits, count, dropped_nonzero, exponent, digit_weight);
    }
    // A NaN keeps no sign: every NaN read is the one quiet NaN 0x7FC00000,
    // printed "nan", whatever its sign and payload in the text.
    value = negative && !std::isnan(magnitude) ? -magnitude : magnitude;
    return true;
}

long long read_word(text_input &in, char *buffer, std::size_t capacity, long long longest) {
    int c = skip_to_field(in);
    if (c < 0) {
        return -1;
    }
    long long length = 0;
    for (;;) {
        if (static_cast<std::size_t>(length) + 1 < capacity) {
            buffer[length] = static_cast<char>(c);
        }
        ++length;
        if (length > longest) {
            break; // taken no further: endless input ends here
        }
        c = take(in);
        if (c < 0 || is_white_space(c)) {
            give_back(in, c);
            break;
        }
    }
    std::size_t stored = static_cast<std::size_t>(length) + 1 < capacity
                             ? static_cast<std::size_t>(length)
                             : capacity - 1;
    buffer[stored] = '\0';
    return length;
}

} // namespace kerno
