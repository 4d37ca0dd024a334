// The wide format of every intermediate product and sum: the x87 80-bit
// format, from the hardware where there is one and from soft_extended
// elsewhere, so that every machine computes the same bits.
#pragma once

#include <cfloat>
#include <cmath>
#include <limits>

#include "exact/soft_extended.h"

namespace kerno {

#if !defined(KERNO_SOFT_EXTENDED) && LDBL_MANT_DIG == 64 &&                                        \
    (defined(__x86_64__) || defined(__i386__))
using extended = long double;
inline bool is_finite(extended x) {
    return std::isfinite(x);
}
#else
using extended = soft_extended;
#endif

// A NaN, whatever its sign and payload, as the one quiet NaN 0x7FC00000
// (printed "nan"). Operations give NaNs of either sign, and which one differs
// between compilers and machines; the values the program keeps must not.
inline float canonical(float value) {
    return value == value ? value : std::numeric_limits<float>::quiet_NaN();
}

// Every value the program keeps (activations, weights, changes, the error) is
// rounded to float here, once, its NaN made canonical.
inline float round_to_float(extended x) {
    return canonical(static_cast<float>(x));
}

// A running sum rounded after a term. Its NaN is left as it is: NaN-ness is
// the same everywhere, and the value kept from the sum goes through
// round_to_float or canonical. This keeps a compare off the chain of every
// sum (a quarter of the x87 engine's time).
inline float round_running_sum(extended x) {
    return static_cast<float>(x);
}

} // namespace kerno
