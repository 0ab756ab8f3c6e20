// The portable maths: the same bits on every machine and in every build (the golden patterns
// below were taken on x86-64 and must come out identical on arm64 and armhf, in Debug and
// Release, folded by the compiler or computed at run time), close to the true values, and the
// right answers at the edges.

#include "engine/PortableMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace portable = engine::portable;

namespace {

struct SinCosGolden {
    double x;
    uint64_t sinBits;
    uint64_t cosBits;
};

// Arguments from the small ones of the easings to far beyond where accuracy holds (the last two),
// whose results are fixed all the same.
constexpr SinCosGolden kSinCosGoldens[] = {
    {0x1p-1, 0x3fdeaee8744b05f0ull, 0x3fec1528065b7d50ull},
    {0x1p+0, 0x3feaed548f090ceeull, 0x3fe14a280fb5068cull},
    {-0x1.4p+1, 0xbfe326af0dcfcab0ull, 0xbfe9a2f7ef858b7dull},
    {0x1.921fb54442d18p-1, 0x3fe6a09e667f3bccull, 0x3fe6a09e667f3bcdull},
    {0x1.8p+1, 0x3fc210386db6d55bull, 0xbfefae04be85e5d2ull},
    {0x1.9p+6, 0xbfe03425b78c4db9ull, 0x3feb981dbf665fdfull},
    {-0x1.34a456d5cfaadp+10, 0xbfb3fa00084ee3ddull, 0xbfefe7053dc31387ull},
    {0x1.6e36p+22, 0xbfeadc7ec899807aull, 0xbfe164443a2a5a02ull},
    {0x1.c9c38p+24, 0x3feeda27c80de102ull, 0xbfd0fccb9ea89a66ull},
    {0x1.7e43c8800759cp+996, 0x3fefafd3c98af188ull, 0xbfc1dd2d67e25e64ull},
};

struct SinCosGoldenFloat {
    float x;
    uint32_t sinBits;
    uint32_t cosBits;
};

// A node turned by 30 degrees (as Transform::rotation computes its angle), a sine easing at a
// quarter, and a few more.
constexpr SinCosGoldenFloat kSinCosGoldensFloat[] = {
    {-0x1.0c1524p-1f, 0xbf000000u, 0x3f5db3d7u}, {0x1.921fb6p-2f, 0x3ec3ef16u, 0x3f6c835eu},
    {0x1.8p+0f, 0x3f7f5bd5u, 0x3d90deaau},       {-0x1.cp+2f, 0xbf283046u, 0x3f40ffbdu},
    {0x1.f4p+9f, 0x3f53ae61u, 0x3f0ff813u},
};

struct Exp2Golden {
    double y;
    uint64_t bits;
};

// Among them a result in the subnormals and one near the top of the range.
constexpr Exp2Golden kExp2Goldens[] = {
    {-0x1.6p+1, 0x3fc306fe0a31b715ull},    {-0x1.999999999999ap-4, 0x3feddb680117ab12ull},
    {0x1p-1, 0x3ff6a09e667f3bccull},       {0x1.499999999999ap+3, 0x4093b2c47bff832cull},
    {-0x1.019p+10, 0x00000d744fccad6aull}, {0x1.ffep+9, 0x7feae89f995ad3aeull},
};

struct Exp2GoldenFloat {
    float y;
    uint32_t bits;
};

constexpr Exp2GoldenFloat kExp2GoldensFloat[] = {
    {-0x1.d9999ap+1f, 0x3d9d9624u},
    {-0x1p-3f, 0x3f6ac0c7u},
    {-0x1.3fae14p+3f, 0x3a80e3edu},
};

constexpr bool goldensHoldWhenFolded() {
    for (const SinCosGolden& g : kSinCosGoldens) {
        if (std::bit_cast<uint64_t>(portable::sin(g.x)) != g.sinBits ||
            std::bit_cast<uint64_t>(portable::cos(g.x)) != g.cosBits) {
            return false;
        }
    }
    for (const SinCosGoldenFloat& g : kSinCosGoldensFloat) {
        if (std::bit_cast<uint32_t>(portable::sin(g.x)) != g.sinBits ||
            std::bit_cast<uint32_t>(portable::cos(g.x)) != g.cosBits) {
            return false;
        }
    }
    for (const Exp2Golden& g : kExp2Goldens) {
        if (std::bit_cast<uint64_t>(portable::exp2(g.y)) != g.bits) {
            return false;
        }
    }
    for (const Exp2GoldenFloat& g : kExp2GoldensFloat) {
        if (std::bit_cast<uint32_t>(portable::exp2(g.y)) != g.bits) {
            return false;
        }
    }
    return true;
}

// What the compiler folds is what the golden patterns say (this fails the build, not a test).
static_assert(goldensHoldWhenFolded());

// The argument through a volatile, so that the call is computed by the processor at run time.
template <typename T>
T atRunTime(T x) {
    volatile T hidden = x;
    return hidden;
}

template <typename T>
auto bitsOf(T x) {
    if constexpr (sizeof(T) == 8) {
        return std::bit_cast<uint64_t>(x);
    } else {
        return std::bit_cast<uint32_t>(x);
    }
}

// How many ulps of `ref` lie between `got` and `ref`.
double ulpsApart(double got, long double ref) {
    const double r = static_cast<double>(ref);
    const double ulp =
        std::nextafter(std::fabs(r), std::numeric_limits<double>::infinity()) - std::fabs(r);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - ref)) / ulp;
}

// Evenly spread arguments over [-range, range], with no random source.
std::vector<double> spread(double range, int count) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i) {
        // An irrational step keeps the points from landing on multiples of pi/2 together.
        const double u = static_cast<double>(i) * 0.6180339887498949;
        out.push_back((2.0 * (u - std::floor(u)) - 1.0) * range);
    }
    return out;
}

}  // namespace

TEST(PortableMathTest, GoldenBitsComeOutAtRunTimeAsWhenFolded) {
    for (const SinCosGolden& g : kSinCosGoldens) {
        SCOPED_TRACE(g.x);
        EXPECT_EQ(bitsOf(portable::sin(atRunTime(g.x))), g.sinBits);
        EXPECT_EQ(bitsOf(portable::cos(atRunTime(g.x))), g.cosBits);
    }
    for (const SinCosGoldenFloat& g : kSinCosGoldensFloat) {
        SCOPED_TRACE(g.x);
        EXPECT_EQ(bitsOf(portable::sin(atRunTime(g.x))), g.sinBits);
        EXPECT_EQ(bitsOf(portable::cos(atRunTime(g.x))), g.cosBits);
    }
    for (const Exp2Golden& g : kExp2Goldens) {
        SCOPED_TRACE(g.y);
        EXPECT_EQ(bitsOf(portable::exp2(atRunTime(g.y))), g.bits);
    }
    for (const Exp2GoldenFloat& g : kExp2GoldensFloat) {
        SCOPED_TRACE(g.y);
        EXPECT_EQ(bitsOf(portable::exp2(atRunTime(g.y))), g.bits);
    }
}

// Against the C library in long double where that is wider than double (x86-64, arm64); where it
// is not (armhf) the reference itself may be an ulp off.
TEST(PortableMathTest, SinAndCosStayWithinThreeUlpsWhereAccuracyHolds) {
    const double tolerance = sizeof(long double) > sizeof(double) ? 3.0 : 4.0;
    for (const double range : {1.0, 10.0, 1.0e3, 1.0e6, 0x1p23 * std::numbers::pi / 2.0}) {
        SCOPED_TRACE(range);
        double worstSin = 0.0;
        double worstCos = 0.0;
        for (const double x : spread(range, 20000)) {
            const long double lx = x;
            worstSin = std::max(worstSin, ulpsApart(portable::sin(x), std::sin(lx)));
            worstCos = std::max(worstCos, ulpsApart(portable::cos(x), std::cos(lx)));
        }
        EXPECT_LE(worstSin, tolerance);
        EXPECT_LE(worstCos, tolerance);
    }
}

TEST(PortableMathTest, Exp2StaysWithinTwoUlpsAndIsExactAtWholeNumbers) {
    const double tolerance = sizeof(long double) > sizeof(double) ? 2.0 : 3.0;
    double worst = 0.0;
    for (const double y : spread(1020.0, 20000)) {
        worst =
            std::max(worst, ulpsApart(portable::exp2(y), std::exp2(static_cast<long double>(y))));
    }
    EXPECT_LE(worst, tolerance);
    for (int e = -1074; e <= 1023; ++e) {
        ASSERT_EQ(portable::exp2(static_cast<double>(e)), std::ldexp(1.0, e)) << e;
    }
}

// The float forms are the float nearest to the true value in all but rare halfway cases; over
// these arguments, in every one.
TEST(PortableMathTest, FloatFormsAreTheNearestFloat) {
    for (const double wide : spread(200.0, 20000)) {
        const auto x = static_cast<float>(wide);
        const long double lx = x;
        ASSERT_EQ(portable::sin(x), static_cast<float>(std::sin(lx))) << x;
        ASSERT_EQ(portable::cos(x), static_cast<float>(std::cos(lx))) << x;
    }
    for (const double wide : spread(30.0, 20000)) {
        const auto y = static_cast<float>(wide);
        ASSERT_EQ(portable::exp2(y), static_cast<float>(std::exp2(static_cast<long double>(y))))
            << y;
    }
}

TEST(PortableMathTest, EdgesOfTheRange) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // The sign of a zero survives sin, as in the C library.
    EXPECT_TRUE(std::signbit(portable::sin(-0.0)));
    EXPECT_FALSE(std::signbit(portable::sin(0.0)));
    EXPECT_TRUE(std::signbit(portable::sin(-0.0f)));
    EXPECT_EQ(portable::cos(-0.0), 1.0);
    for (const double x : {inf, -inf, nan}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(std::isnan(portable::sin(x)));
        EXPECT_TRUE(std::isnan(portable::cos(x)));
        EXPECT_TRUE(std::isnan(portable::sin(static_cast<float>(x))));
    }
    // Far beyond accuracy, still a sine's value: the largest doubles included.
    for (const double x : {1.0e15, -3.0e200, std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::lowest()}) {
        SCOPED_TRACE(x);
        EXPECT_LE(std::fabs(portable::sin(x)), 1.0);
        EXPECT_LE(std::fabs(portable::cos(x)), 1.0);
    }
    EXPECT_TRUE(std::isnan(portable::exp2(nan)));
    EXPECT_EQ(portable::exp2(1024.0), inf);
    EXPECT_EQ(portable::exp2(inf), inf);
    EXPECT_EQ(portable::exp2(-1076.0), 0.0);
    EXPECT_EQ(portable::exp2(-inf), 0.0);
    EXPECT_EQ(portable::exp2(200.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(portable::exp2(-200.0f), 0.0f);
}

// The engine's lerp is std::lerp's rule: on this machine's standard library the same bits, exact
// ends, and never past b for t in [0, 1].
TEST(PortableMathTest, LerpIsTheStandardRule) {
    struct Ends {
        float a, b;
    };
    const Ends ends[] = {{0.0f, 255.0f},    {-3.5f, 7.25f}, {120.0f, 40.0f},
                         {1.0e-3f, 1.0e7f}, {-8.0f, -8.0f}, {-1.0e6f, -2.0f}};
    for (const Ends& e : ends) {
        SCOPED_TRACE(testing::Message() << e.a << " to " << e.b);
        EXPECT_EQ(portable::lerp(e.a, e.b, 0.0f), e.a);
        EXPECT_EQ(portable::lerp(e.a, e.b, 1.0f), e.b);
        float previous = e.a;
        for (int i = 0; i <= 1100; ++i) {
            const float t = static_cast<float>(i) / 1000.0f;
            const float v = portable::lerp(e.a, e.b, t);
            ASSERT_EQ(bitsOf(v), bitsOf(std::lerp(e.a, e.b, t))) << t;
            ASSERT_TRUE(e.b >= e.a ? v >= previous : v <= previous) << t;
            if (t <= 1.0f) {
                ASSERT_TRUE(e.b >= e.a ? v <= e.b : v >= e.b) << t;
            }
            previous = v;
        }
    }
}
