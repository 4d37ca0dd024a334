// The wide format of every intermediate product and sum: the x87 80-bit
// format, from the hardware where there is one and from soft_extended
// elsewhere, so that every machine computes the same bits.
#pragma once

#include <cfloat>
#include <cmath>
#include <limits>

#include "soft_extended.h"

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

// Every value the program keeps is rounded to float here, once. A NaN comes
// out as the one quiet NaN 0x7FC00000 (printed "nan"), whatever sign and
// payload the operations gave it: those differ between compilers and
// machines, the stored bits must not.
inline float round_to_float(extended x) {
    const auto rounded = static_cast<float>(x);
    return rounded == rounded ? rounded : std::numeric_limits<float>::quiet_NaN();
}

} // namespace kerno
