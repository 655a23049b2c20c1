#pragma once
// Rounding to single precision that no optimiser can take away.
#include <algorithm>
#include <cmath>
#include <limits>

namespace scenes {

// `x` rounded to the nearest single-precision value, ties to even, returned as
// a double; infinities and NaNs pass through, and values beyond the float
// range become infinities, as a conversion to float gives.
//
// Some scenes keep values in single precision and then truncate double
// products of them to integers, so one rounding decides an integer. A cast
// through float is not safe for that: GCC 12's SLP vectorizer at -O2 drops a
// double -> float -> double round trip after a vectorised sin/cos pair. This
// uses only exact steps instead: scaling by a power of two never rounds, and
// nearbyint rounds to the nearest integer, ties to even (the default
// rounding mode, which the show never changes).
inline double round_to_single(double x) {
    if (!std::isfinite(x) || x == 0) {
        return x;
    }
    using single = std::numeric_limits<float>;
    int exponent = 0;
    std::frexp(x, &exponent);  // |x| = m * 2^exponent with 0.5 <= m < 1
    // A float keeps 24 significant bits; below its smallest normal exponent it
    // keeps fewer, down to whole multiples of 2^-149.
    const int scale = single::digits - std::max(exponent, single::min_exponent);
    const double rounded = std::ldexp(std::nearbyint(std::ldexp(x, scale)), -scale);
    if (std::fabs(rounded) > single::max()) {
        return std::copysign(std::numeric_limits<double>::infinity(), x);
    }
    return rounded;
}

}  // namespace scenes
