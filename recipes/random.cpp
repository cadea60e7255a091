#include "recipes/random.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace korva {

namespace {

constexpr int32_t kIa = 16807;                    // multiplier
constexpr int32_t kIm = 2147483647;               // modulus 2^31 - 1
constexpr int32_t kNtab = 32;                     // shuffle table length
constexpr int32_t kNdiv = 1 + (kIm - 1) / kNtab;  // 2^26
static_assert(kNdiv == int32_t{1} << 26);
// 1/kIm as a 32-bit real: the modulus rounds to 2^31, so the scale is exactly 2^-31.
constexpr float kAm = 1.0f / static_cast<float>(kIm);
constexpr float kMargin = 1.2e-7f;
constexpr float kRnmx = 1.0f - kMargin;  // 0.99999988, pattern 3F7FFFFE

// ran1's deviate is n 2^-31 for the integer n = min(iy, 2^31 - 256) (kRnmx is
// (2^31 - 256) 2^-31), so the polar method's x = 2 ran1 - 1 is X 2^-30 with X = n - 2^30,
// and x^2 + y^2 is S 2^-60 for the integer S = X^2 + Y^2, all exact in extended precision.
// S 2^-60 rounds to a 32-bit real of 1 or more exactly when S >= 2^60 - 2^35 (the
// midpoint between 1 - 2^-24 and 1 rounds to 1, the even neighbour), and to 0 only when
// S = 0: the unit-circle test is an integer comparison.
constexpr int32_t kLargestNumerator = 2147483392;  // 2^31 - 256
constexpr int64_t kHalfNumerator = int64_t{1} << 30;
constexpr int64_t kCircle = (int64_t{1} << 60) - (int64_t{1} << 35);
constexpr long double kTwoToMinus30 = 0x1p-30L;
constexpr float kTwoToMinus60 = 0x1p-60f;

// seed <- 16807 seed mod (2^31 - 1), for seeds 0 to 2^31 - 1. The product is formed in 64
// bits and reduced with 2^31 = 1 (mod 2^31 - 1): the same values as Schrage's
// factorisation, seed = 16807 (seed mod 127773) - 2836 (seed div 127773) (+ 2^31 - 1 when
// negative), for every such seed, with a shorter chain from one step to the next.
void park_miller_step(int32_t& seed) {
    const uint64_t product = uint64_t{kIa} * static_cast<uint32_t>(seed);
    uint32_t r = static_cast<uint32_t>(product & uint64_t{0x7FFFFFFF}) +
                 static_cast<uint32_t>(product >> 31);
    if (r >= static_cast<uint32_t>(kIm)) r -= static_cast<uint32_t>(kIm);
    seed = static_cast<int32_t>(r);
}

// A new stream from seed <= 0 (or the first draw of a run): eight warm-up steps, then
// the table filled from position 32 down to 1. -seed wraps to itself for the most negative
// seed, which then gives 1 as well.
[[gnu::noinline]] void start_stream(int32_t& seed, int32_t& iy, std::array<int32_t, kNtab>& iv) {
    seed = (seed == INT32_MIN) ? int32_t{1} : std::max(-seed, int32_t{1});
    for (int32_t j = kNtab + 8; j >= 1; --j) {
        park_miller_step(seed);
        if (j <= kNtab) {
            iv[j - 1] = seed;
        }
    }
    iy = iv[0];
}

// The next value of the shuffle table, iy, as ran1 draws it; seed and iy are the stream's
// (the caller may hold them in locals, apart from the table).
inline int32_t next_iy(int32_t& seed, int32_t& iy, std::array<int32_t, kNtab>& iv) {
    if (seed <= 0 || iy == 0) [[unlikely]] {
        start_stream(seed, iy, iv);
    }
    park_miller_step(seed);
    // iy is a value of the table, 0 to 2^31 - 1: iy div 2^26 is its top five bits.
    const uint32_t j = static_cast<uint32_t>(iy) >> 26;
    iy = iv[j];
    iv[j] = seed;
    return iy;
}

// The integers X, Y of the next point inside the unit circle, and S = X^2 + Y^2, drawn
// from the stream (sd, iy, iv).
inline void next_polar_integers(int32_t& sd, int32_t& iy, std::array<int32_t, kNtab>& iv,
                                int64_t& xi, int64_t& yi, int64_t& s) {
    // X = 2^30 (2 ran1 - 1) for the next ran1 value.
    const auto coordinate = [&] {
        return static_cast<int64_t>(std::min(next_iy(sd, iy, iv), kLargestNumerator)) -
               kHalfNumerator;
    };
    do {
        xi = coordinate();
        yi = coordinate();
        s = xi * xi + yi * yi;
    } while (s >= kCircle || s == 0);
}

}  // namespace

long double ran1(int32_t& seed, RandomState& state) {
    const int32_t iy = next_iy(seed, state.iy, state.iv);
    // Formed and compared in extended precision: 2^-31 * iy is exact there, and every
    // value that would round to 1 as a float lies above kRnmx.
    return std::min(static_cast<long double>(kAm) * static_cast<long double>(iy),
                    static_cast<long double>(kRnmx));
}

void polar_point(int32_t& seed, RandomState& state, long double& x, long double& y, float& rsq) {
    int32_t sd = seed;
    int32_t iy = state.iy;
    int64_t xi = 0;
    int64_t yi = 0;
    int64_t s = 0;
    next_polar_integers(sd, iy, state.iv, xi, yi, s);
    seed = sd;
    state.iy = iy;
    x = static_cast<long double>(xi) * kTwoToMinus30;
    y = static_cast<long double>(yi) * kTwoToMinus30;
    // S below 2^60 rounds to a 32-bit real as S 2^-60 does: the scale is a power of two.
    rsq = static_cast<float>(s) * kTwoToMinus60;
}

void pass_polar_points(int32_t& seed, RandomState& state, int32_t count) {
    int32_t sd = seed;
    int32_t iy = state.iy;
    // One pair of deviates per try, counting the points inside the circle: the same draws
    // as count calls of polar_point, without a branch on the test.
    const auto coordinate = [&] {
        return static_cast<int64_t>(std::min(next_iy(sd, iy, state.iv), kLargestNumerator)) -
               kHalfNumerator;
    };
    for (int32_t inside = 0; inside < count;) {
        const int64_t xi = coordinate();
        const int64_t yi = coordinate();
        const int64_t s = xi * xi + yi * yi;
        inside += static_cast<int32_t>(s < kCircle) & static_cast<int32_t>(s != 0);
    }
    seed = sd;
    state.iy = iy;
}

// Rounding points of the polar method: x and y (2 ran1 - 1) stay in extended precision,
// as ran1 returns its deviate; rsq = x^2 + y^2 is formed in extended precision and stored
// as a 32-bit real, which is the value tested against the unit circle; ln(rsq) is stored
// as a 32-bit real; fac = sqrt(-2 ln(rsq) / rsq) is formed in extended precision and
// stored as a 32-bit real; the pair x fac, y fac are formed in extended precision and
// stored as 32-bit reals. (Rounding x and y to 32 bits first moves the first deviate of
// seed -1 by one unit in the last place: -0.8368537 instead of -0.8368538.)
float gasdev(int32_t& seed, RandomState& state) {
    if (seed < 0) {
        state.iset = 0;
    }
    if (state.iset != 0) {
        state.iset = 0;
        return state.gset;
    }
    long double x = 0.0L;
    long double y = 0.0L;
    float rsq = 0.0f;
    polar_point(seed, state, x, y, rsq);
    const float ln_rsq = static_cast<float>(std::log(static_cast<long double>(rsq)));
    const float fac = static_cast<float>(
        std::sqrt(-(2.0L * static_cast<long double>(ln_rsq)) / static_cast<long double>(rsq)));
    state.gset = static_cast<float>(x * static_cast<long double>(fac));
    state.iset = 1;
    return static_cast<float>(y * static_cast<long double>(fac));
}

}  // namespace korva
