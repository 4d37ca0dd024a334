// Numbers written as digits, turned into the float nearest to them: one
// conversion of the program's own, exact on every platform (no C library's
// strtof, whose ties differ between libraries).
#pragma once

namespace kerno {

// The float nearest to digits × radix^exponent (ties to even), where digits
// holds `count` digit characters of the radix (10, or 16 with a binary
// exponent: digits × 2^exponent), the first of them nonzero, and count is at
// most 201 (decimal) or 41 (hexadecimal). Overflow gives infinity, underflow
// zero or a subnormal, as correct rounding says. Non-negative: the caller
// puts the sign on.
float exact_decimal_to_float(const char *digits, int count, long long exponent);
float exact_hexadecimal_to_float(const char *digits, int count, long long binary_exponent);

} // namespace kerno
