#include "recipes/random.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "korva/routine_state.hpp"

namespace {

constexpr float kLargestUniform = 0.99999988f;  // 1 - 2^-23, pattern 3F7FFFFE

std::string fixed(float v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    return buf;
}

uint32_t bits(float v) {
    uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// First deviates of a fresh process, as 32-bit reals printed to the digits of the model's
// figures (8 decimals for ran1, 7 for gasdev).
struct StreamFigures {
    int32_t seed;
    std::array<const char*, 3> ran1;
};
const StreamFigures kRan1Figures[] = {
    {-1, {"0.41599935", "0.09196489", "0.75641048"}},
    {-123, {"0.17075554", "0.53807181", "0.44412708"}},
};
const std::array<const char*, 4> kGasdevFiguresSeedMinus1 = {"-0.8368538", "-0.1722799",
                                                             "0.1871174", "1.6154398"};

TEST(Ran1, FirstValuesOfAFreshStream) {
    for (const auto& f : kRan1Figures) {
        korva::RandomState state;
        int32_t seed = f.seed;
        for (const char* expected : f.ran1) {
            EXPECT_EQ(fixed(static_cast<float>(korva::ran1(seed, state)), 8), expected)
                << "seed " << f.seed;
        }
    }
}

TEST(Ran1, SeedsMinusOneZeroOneAndAnyFirstPositiveSeedGiveOneStream) {
    std::array<float, 50> reference{};
    {
        korva::RandomState state;
        int32_t seed = -1;
        for (float& v : reference) v = static_cast<float>(korva::ran1(seed, state));
    }
    for (int32_t first : {0, 1, 4711}) {
        korva::RandomState state;
        int32_t seed = first;
        for (float v : reference) {
            EXPECT_EQ(static_cast<float>(korva::ran1(seed, state)), v) << "seed " << first;
        }
    }
}

TEST(Ran1, ReseedingReproducesTheStreamOnTheSameState) {
    korva::RandomState state;
    int32_t seed = -123;
    std::array<long double, 100> first{};
    for (auto& v : first) v = korva::ran1(seed, state);
    seed = -123;
    for (long double v : first) EXPECT_EQ(korva::ran1(seed, state), v);
}

TEST(Ran1, NeverZeroAndNeverAboveTheLargestValue) {
    EXPECT_EQ(bits(kLargestUniform), 0x3F7FFFFEu);
    // Table entries at the top of the generator's range: 2^31 - 2 is its largest value,
    // 2^31 - 256 gives exactly 1 - 2^-23, 2^31 - 257 lies just below and rounds up to it.
    for (int32_t top : {2147483646, 2147483647 - 255, 2147483647 - 256, 2147483647 - 257}) {
        korva::RandomState state;
        state.iv.fill(top);
        state.iy = top;
        int32_t seed = 1;
        const long double u = korva::ran1(seed, state);
        EXPECT_LE(u, static_cast<long double>(kLargestUniform)) << top;
        EXPECT_LE(static_cast<float>(u), kLargestUniform) << top;
    }
    korva::RandomState state;
    int32_t seed = -7;
    for (int i = 0; i < 200000; ++i) {
        const float u = static_cast<float>(korva::ran1(seed, state));
        ASSERT_GT(u, 0.0f);
        ASSERT_LE(u, kLargestUniform);
    }
}

TEST(Gasdev, FirstValuesOfAFreshStream) {
    korva::RandomState state;
    int32_t seed = -1;
    for (const char* expected : kGasdevFiguresSeedMinus1) {
        EXPECT_EQ(fixed(korva::gasdev(seed, state), 7), expected);
    }
}

TEST(Gasdev, NegativeReseedDropsTheSpareAndZeroSeedKeepsIt) {
    std::array<float, 2> pair{};
    {
        korva::RandomState state;
        int32_t seed = -5;
        pair[0] = korva::gasdev(seed, state);
        pair[1] = korva::gasdev(seed, state);
    }
    korva::RandomState state;
    int32_t seed = -5;
    EXPECT_EQ(korva::gasdev(seed, state), pair[0]);  // a spare now waits
    seed = -5;
    EXPECT_EQ(korva::gasdev(seed, state), pair[0]);  // dropped: the stream restarts
    seed = 0;
    // Zero restarts ran1's table but leaves the spare: the next value is the pair's second.
    EXPECT_EQ(korva::gasdev(seed, state), pair[1]);
}

TEST(Gasdev, ReseedingReproducesTheGaussianStream) {
    korva::RandomState state;
    int32_t seed = -42;
    std::array<float, 101> first{};
    for (float& v : first) v = korva::gasdev(seed, state);
    seed = -42;
    for (float v : first) EXPECT_EQ(korva::gasdev(seed, state), v);
}

TEST(Gasdev, SampleMomentsOfALongStream) {
    korva::RandomState state;
    int32_t seed = -9;
    constexpr int kSamples = 200000;
    double sum = 0.0;
    double sumsq = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        const double g = korva::gasdev(seed, state);
        sum += g;
        sumsq += g * g;
    }
    const double mean = sum / kSamples;
    const double variance = sumsq / kSamples - mean * mean;
    // Five standard errors of the mean (1/sqrt(n)) and of the variance (sqrt(2/n)).
    EXPECT_NEAR(mean, 0.0, 5.0 / std::sqrt(double{kSamples}));
    EXPECT_NEAR(variance, 1.0, 5.0 * std::sqrt(2.0 / kSamples));
}

// The polar method written out in extended precision from ran1, as the model states it:
// x, y = 2 ran1 - 1 until x^2 + y^2, stored as a 32-bit real, lies in (0, 1).
void reference_polar_point(int32_t& seed, korva::RandomState& state, long double& x, long double& y,
                           float& rsq) {
    do {
        x = 2.0L * korva::ran1(seed, state) - 1.0L;
        y = 2.0L * korva::ran1(seed, state) - 1.0L;
        rsq = static_cast<float>(x * x + y * y);
    } while (rsq >= 1.0f || rsq == 0.0f);
}

bool same_state(const korva::RandomState& a, const korva::RandomState& b) {
    return a.iv == b.iv && a.iy == b.iy && a.iset == b.iset && bits(a.gset) == bits(b.gset);
}

// polar_point and pass_polar_points against the extended-precision loop: the same point,
// bit for bit, and the same stream after it (one point at a time, and many passed at once), over
// long streams from several seeds and for pairs set up in the shuffle table at the edges of the
// test: just outside and just inside the circle (the rounding of x^2 + y^2 to 32 bits decides), the
// centre (rsq = 0) and the clamped largest deviate.
TEST(PolarPoint, SameBitsAndStreamAsTheExtendedPrecisionLoop) {
    auto check_from = [](int32_t seed0, const korva::RandomState& state0, int points,
                         const std::string& what) {
        int32_t seed_ref = seed0, seed_new = seed0, seed_pass = seed0;
        korva::RandomState ref = state0, mine = state0, passed = state0;
        for (int i = 0; i < points; ++i) {
            long double xr = 0.0L, yr = 0.0L, x = 0.0L, y = 0.0L;
            float rr = 0.0f, r = 0.0f;
            reference_polar_point(seed_ref, ref, xr, yr, rr);
            korva::polar_point(seed_new, mine, x, y, r);
            korva::pass_polar_points(seed_pass, passed, 1);
            ASSERT_TRUE(x == xr && y == yr && std::signbit(x) == std::signbit(xr))
                << what << ", point " << i;
            ASSERT_EQ(bits(r), bits(rr)) << what << ", point " << i;
            ASSERT_EQ(seed_new, seed_ref) << what << ", point " << i;
            ASSERT_EQ(seed_pass, seed_ref) << what << ", point " << i;
            ASSERT_TRUE(same_state(mine, ref) && same_state(passed, ref))
                << what << ", point " << i;
        }
        int32_t seed_bulk = seed0;
        korva::RandomState bulk = state0;
        korva::pass_polar_points(seed_bulk, bulk, points);
        EXPECT_EQ(seed_bulk, seed_ref) << what;
        EXPECT_TRUE(same_state(bulk, ref)) << what;
        korva::pass_polar_points(seed_bulk, bulk, 0);
        korva::pass_polar_points(seed_bulk, bulk, -3);
        EXPECT_EQ(seed_bulk, seed_ref) << what << ": no points passed";
    };
    for (int32_t seed : {-1, -123, 0, 7, INT32_MIN, -2147483647}) {
        check_from(seed, korva::RandomState{}, 200000, "seed " + std::to_string(seed));
    }

    // The table hands out n1, then n2 (the deviates n 2^-31 before the clamp), from a
    // running stream.
    auto primed = [](int32_t n1, int32_t n2) {
        korva::RandomState s;
        int32_t seed = -5;
        korva::ran1(seed, s);
        const int32_t kNdiv = 1 << 26;
        s.iv[s.iy / kNdiv] = n1;
        s.iv[n1 / kNdiv] = n2;
        EXPECT_NE(s.iy / kNdiv, n1 / kNdiv);
        return std::pair{seed, s};
    };
    const int32_t half = 1 << 30;  // x = 0
    struct Pair {
        int32_t n1, n2;
        const char* what;
    };
    const Pair pairs[] = {
        // x = -(1 - 2^-26): x^2 = 1 - 2^-25 + 2^-52 rounds up to 1, outside
        {16, half, "just outside"},
        // x = -(1 - 17 2^-30): x^2 = 1 - 2^-25 - 2^-29 + ... rounds to 1 - 2^-24, inside
        {17, half, "just inside"},
        {half, half, "centre"},
        {2147483647, half + 5, "largest deviate, clamped"},
        {1 << 29, (1 << 30) + (1 << 29), "inside, both non-zero"},
    };
    for (const Pair& pr : pairs) {
        auto [seed, state] = primed(pr.n1, pr.n2);
        check_from(seed, state, 3, pr.what);
    }
}

}  // namespace
