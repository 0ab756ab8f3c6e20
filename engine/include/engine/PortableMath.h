#pragma once
// Sine, cosine and powers of two that give the same bits on every machine and in every build.
//
// The C library's sin, cos, pow and exp are not the same everywhere: glibc and the phone's
// libm differ in the last bits, versions of one library differ, and a compiler folds a call
// with constant arguments at build time with arithmetic of its own, so one expression can come
// out differently in a Debug and a Release build. Whatever feeds the game's state (positions and
// collisions, action easings, node transforms) uses these forms instead. They are built only
// from additions, subtractions, multiplications and divisions of doubles, each rounded on its
// own (the build keeps the compiler from fusing a multiply and an add), which IEEE 754 defines
// to the bit; and they are constexpr, so what the compiler folds is what the processor computes.
//
// Accuracy: sin and cos are within 3 ulps (of a double) of the true value for |x| up to
// 2^23 * pi/2 (13 million radians); further out they lose accuracy (some 1e-7 at a billion
// radians), yet stay deterministic and within [-1, 1]. exp2 is within 2 ulps over its whole
// range and exact at whole numbers. The float forms round the double result once, which is the
// correctly rounded float but in rare cases. A NaN gives a NaN, and so does sin or cos of an
// infinity.
//
// lerp is here too: std::lerp is the same rule in every standard library, but each writes it
// out in its own way, and the phone's library is not the desktop's.
//
// Square root, floor, fmod, lround and the like need no forms of their own: IEEE 754 makes
// their results exact or correctly rounded on every machine.

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace engine::portable {

namespace detail {

inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in four parts: the first three of 30 significant bits, so that k * part is exact for
// every |k| < 2^23, and the rest rounded to a double.
inline constexpr double kHalfPi1 = 0x1.921fb548p+0;
inline constexpr double kHalfPi2 = -0x1.de973dc8p-31;
inline constexpr double kHalfPi3 = -0x1.9d9cceb8p-62;
inline constexpr double kHalfPi4 = -0x1.1fc8f8cbb5bf7p-93;
inline constexpr double kLn2 = 0x1.62e42fefa39efp-1;
// From here on every double is a whole number.
inline constexpr double kAllWhole = 0x1p52;

constexpr bool isNumber(double x) {
    return x == x;
}

constexpr bool isFinite(double x) {
    return x - x == 0.0;
}

// The whole number nearest to finite `v`; halves go away from zero.
constexpr double nearestWhole(double v) {
    if (!(v > -kAllWhole && v < kAllWhole)) {
        return v;
    }
    const double cut = static_cast<double>(static_cast<int64_t>(v));
    const double rest = v - cut;  // exact
    if (rest >= 0.5) {
        return cut + 1.0;
    }
    if (rest <= -0.5) {
        return cut - 1.0;
    }
    return cut;
}

// k mod 4 (0 to 3) for a whole number k; every step is exact.
constexpr int quarterTurns(double k) {
    const double quarter = k / 4.0;
    double below = nearestWhole(quarter);
    if (below > quarter) {
        below -= 1.0;
    }
    return static_cast<int>(k - below * 4.0);
}

// c[0] z^(N-1) + c[1] z^(N-2) + ... + c[N-1], by Horner's rule.
template <std::size_t N>
constexpr double horner(double z, const double (&c)[N]) {
    double p = c[0];
    for (std::size_t i = 1; i < N; ++i) {
        p = p * z + c[i];
    }
    return p;
}

// Taylor series, highest power first. sin r = r + r z S(z) and cos r = 1 - z/2 + z^2 C(z) with
// z = r^2: for |r| <= 0.8 the first term left out is below 2^-60 of the result. e^z = E(z): for
// |z| <= ln(2)/2 the first term left out is below 2^-57.
// S: 1/17!, -1/15!, ..., -1/3!
inline constexpr double kSinSeries[] = {
    1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0, -1.0 / 39916800.0,
    1.0 / 362880.0,          -1.0 / 5040.0,          1.0 / 120.0,        -1.0 / 6.0};
// C: -1/18!, 1/16!, ..., 1/4!
inline constexpr double kCosSeries[] = {
    -1.0 / 6402373705728000.0, 1.0 / 20922789888000.0, -1.0 / 87178291200.0, 1.0 / 479001600.0,
    -1.0 / 3628800.0,          1.0 / 40320.0,          -1.0 / 720.0,         1.0 / 24.0};
// E: 1/13!, 1/12!, ..., 1/1!, 1/0!
inline constexpr double kExpSeries[] = {1.0 / 6227020800.0,
                                        1.0 / 479001600.0,
                                        1.0 / 39916800.0,
                                        1.0 / 3628800.0,
                                        1.0 / 362880.0,
                                        1.0 / 40320.0,
                                        1.0 / 5040.0,
                                        1.0 / 720.0,
                                        1.0 / 120.0,
                                        1.0 / 24.0,
                                        1.0 / 6.0,
                                        0.5,
                                        1.0,
                                        1.0};

constexpr double sinNear(double r) {
    const double z = r * r;
    return r + r * z * horner(z, kSinSeries);
}

constexpr double cosNear(double r) {
    const double z = r * r;
    return 1.0 - z * 0.5 + z * z * horner(z, kCosSeries);
}

// x = turns * pi/2 + reduced, with |reduced| <= 0.8 and turns mod 4.
struct Reduced {
    double reduced = 0.0;
    int turns = 0;
};

constexpr Reduced reduce(double x) {
    Reduced out{x, 0};
    // Within 2^23 * pi/2 one pass leaves |reduced| <= pi/4 and loses next to nothing. Further out
    // the rounding of k * pi/2 leaves a rest some 2^-50 of x, which the next pass takes on, so even
    // the largest double needs about twenty passes; the bound only makes the end plain.
    for (int pass = 0; pass < 32 && !(out.reduced >= -0.8 && out.reduced <= 0.8); ++pass) {
        const double k = nearestWhole(out.reduced * kTwoOverPi);
        // Taken in halves, which rounds exactly as the whole would but cannot overflow for
        // the largest doubles, where k * pi/2 may round past the top of the range.
        const double half = out.reduced * 0.5 - k * (kHalfPi1 * 0.5);
        out.reduced = half * 2.0 - k * kHalfPi2 - k * kHalfPi3 - k * kHalfPi4;
        out.turns = (out.turns + quarterTurns(k)) % 4;
    }
    return out;
}

// sin(x + quarters * pi/2) for x reduced to r.
constexpr double sinOfReduced(const Reduced& r, int quarters) {
    switch ((r.turns + quarters) % 4) {
        case 0:
            return sinNear(r.reduced);
        case 1:
            return cosNear(r.reduced);
        case 2:
            return -sinNear(r.reduced);
        default:
            return -cosNear(r.reduced);
    }
}

// 2^e as a double, for e in [-1022, 1023].
constexpr double powerOfTwo(int e) {
    return std::bit_cast<double>(static_cast<uint64_t>(e + 1023) << 52);
}

}  // namespace detail

constexpr double sin(double x) {
    if (x == 0.0 || !detail::isNumber(x)) {
        return x;  // keeps the sign of a zero
    }
    if (!detail::isFinite(x)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return detail::sinOfReduced(detail::reduce(x), 0);
}

constexpr double cos(double x) {
    if (!detail::isFinite(x)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // cos x = sin(x + pi/2): one quarter turn on.
    return detail::sinOfReduced(detail::reduce(x), 1);
}

// 2 to the power y; for pow(2, y).
constexpr double exp2(double y) {
    if (!detail::isNumber(y)) {
        return y;
    }
    if (y >= 1024.0) {
        return std::numeric_limits<double>::infinity();
    }
    if (y < -1075.0) {
        return 0.0;
    }
    const double n = detail::nearestWhole(y);
    const double z = (y - n) * detail::kLn2;                 // y - n is exact, |z| <= ln(2)/2
    const double p = detail::horner(z, detail::kExpSeries);  // e^z
    const int e = static_cast<int>(n);
    if (e > 1023) {
        return p * detail::powerOfTwo(1023) * 2.0;  // overflows to infinity where it must
    }
    if (e < -1022) {
        // Scaled in two steps, so that only the last, into the subnormals, rounds.
        return p * detail::powerOfTwo(e + 64) * detail::powerOfTwo(-64);
    }
    return p * detail::powerOfTwo(e);
}

// a + t * (b - a), as std::lerp: exactly a at t = 0 and b at t = 1, within [a, b] for t in
// [0, 1], and monotonic in t.
template <std::floating_point T>
constexpr T lerp(T a, T b, T t) {
    if ((a <= 0 && b >= 0) || (a >= 0 && b <= 0)) {
        return t * b + (1 - t) * a;
    }
    if (t == 1) {
        return b;
    }
    const T x = a + t * (b - a);
    // Past t = 1 (or, going down, before it) rounding could step back; hold at b.
    return (t > 1) == (b > a) ? (b < x ? x : b) : (b > x ? x : b);
}

constexpr float sin(float x) {
    return static_cast<float>(sin(static_cast<double>(x)));
}

constexpr float cos(float x) {
    return static_cast<float>(cos(static_cast<double>(x)));
}

constexpr float exp2(float y) {
    return static_cast<float>(exp2(static_cast<double>(y)));
}

}  // namespace engine::portable
