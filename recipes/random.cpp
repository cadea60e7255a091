#include "recipes/random.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korva {

namespace {

constexpr int32_t kIa = 16807;                    // multiplier
constexpr int32_t kIm = 2147483647;               // modulus 2^31 - 1
constexpr int32_t kIq = 127773;                   // kIm div kIa (Schrage)
constexpr int32_t kIr = 2836;                     // kIm mod kIa (Schrage)
constexpr int32_t kNtab = 32;                     // shuffle table length
constexpr int32_t kNdiv = 1 + (kIm - 1) / kNtab;  // 2^26
// 1/kIm as a 32-bit real: the modulus rounds to 2^31, so the scale is exactly 2^-31.
constexpr float kAm = 1.0f / static_cast<float>(kIm);
constexpr float kMargin = 1.2e-7f;
constexpr float kRnmx = 1.0f - kMargin;  // 0.99999988, pattern 3F7FFFFE

// seed <- 16807 seed mod (2^31 - 1) without overflow (Schrage's factorisation).
void park_miller_step(int32_t& seed) {
    const int32_t k = seed / kIq;
    seed = kIa * (seed - k * kIq) - kIr * k;
    if (seed < 0) {
        seed += kIm;
    }
}

}  // namespace

long double ran1(int32_t& seed, RandomState& state) {
    if (seed <= 0 || state.iy == 0) {
        // New stream: eight warm-up steps, then fill the table from position 32 down to 1.
        // -seed wraps to itself for the most negative seed, which then gives 1 as well.
        seed = (seed == INT32_MIN) ? int32_t{1} : std::max(-seed, int32_t{1});
        for (int32_t j = kNtab + 8; j >= 1; --j) {
            park_miller_step(seed);
            if (j <= kNtab) {
                state.iv[j - 1] = seed;
            }
        }
        state.iy = state.iv[0];
    }
    park_miller_step(seed);
    const int32_t j = 1 + state.iy / kNdiv;
    state.iy = state.iv[j - 1];
    state.iv[j - 1] = seed;
    // Formed and compared in extended precision: 2^-31 * iy is exact there, and every
    // value that would round to 1 as a float lies above kRnmx.
    return std::min(static_cast<long double>(kAm) * static_cast<long double>(state.iy),
                    static_cast<long double>(kRnmx));
}

void polar_point(int32_t& seed, RandomState& state, long double& x, long double& y, float& rsq) {
    do {
        x = 2.0L * ran1(seed, state) - 1.0L;
        y = 2.0L * ran1(seed, state) - 1.0L;
        rsq = static_cast<float>(x * x + y * y);
    } while (rsq >= 1.0f || rsq == 0.0f);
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
