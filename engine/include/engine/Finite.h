#pragma once
// Numbers that stay numbers.
//
// One frame time, speed or position that comes out NaN or infinite (a stalled clock, a damaged
// value from outside, a division by nothing) spreads into everything computed from it, and a
// float outside int's range (NaN included) turned into an int is undefined behaviour. The
// scheduler and the actions read their frame times through these helpers, and so does every
// per-frame step and every float-to-int conversion of the game: one rule for such values, not
// a guard of its own at each site.

#include <climits>
#include <cmath>
#include <concepts>

namespace engine {

// `x` when it is a finite number, else `fallback`.
template <std::floating_point T>
T finiteOr(T x, T fallback) {
    return std::isfinite(x) ? x : fallback;
}

// Whether `seconds` is a length of time: finite and not negative.
template <std::floating_point T>
bool isUsableSeconds(T seconds) {
    return std::isfinite(seconds) && seconds >= T(0);
}

// `seconds` when it is a length of time, else no time at all: a frame time or a duration that
// is NaN, infinite or negative moves nothing and waits for nothing.
template <std::floating_point T>
T usableSeconds(T seconds) {
    return isUsableSeconds(seconds) ? seconds : T(0);
}

// The integer part of `x` (toward zero), held at int's ends beyond its range; NaN gives 0.
template <std::floating_point T>
int saturatingInt(T x) {
    // 2^31 is exact in float and double; every value strictly inside (-2^31, 2^31) truncates to
    // an int.
    constexpr T kLimit = T(2147483648.0);
    if (std::isnan(x)) {
        return 0;
    }
    if (x >= kLimit) {
        return INT_MAX;
    }
    if (x <= -kLimit) {
        return INT_MIN;
    }
    return static_cast<int>(x);
}

}  // namespace engine
