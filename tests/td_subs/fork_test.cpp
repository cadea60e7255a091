/*
 * Checks the complex Fourier transform fork, which works in place and scales by lx^(-1/2) for
 * either sign of the exponent. Hand-worked values and a direct double-precision sum fix the sign
 * and the scale, and a round trip shows that the two signs undo each other.
 */
#include "td_subs/fork.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Single-precision radix-2 butterflies with float twiddles: a few units of 2^-24 per
// stage relative to the largest amplitude.
constexpr double kRelTolFork = 1e-6;

// Repeatable input: the same seed gives the same values, as the unsigned arithmetic wraps modulo
// 2^32.
std::vector<std::complex<float>> noise(int n, uint32_t seed) {
    std::vector<std::complex<float>> v(n);
    for (auto& z : v) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly, so the parts run from -0.5 to just below 0.5.
        const float re = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        seed = seed * 1664525u + 1013904223u;
        const float im = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        z = {re, im};
    }
    return v;
}

TEST(Fork, FourValuesOneToFour) {
    // Unitary transform with signi = -1: X(k) = 1/2 sum_j x(j) exp(-2 pi i j k / 4).
    std::vector<std::complex<float>> cx{1.0f, 2.0f, 3.0f, 4.0f};
    korva::fork(4, cx.data(), -1.0f);
    // For k = 1 the sum is 1 - 2i - 3 + 4i = -2 + 2i, halved to -1 + i.
    const std::complex<double> expected[] = {{5, 0}, {-1, 1}, {-1, 0}, {-1, -1}};
    constexpr double kTol = 4 * 1.2e-7 * 5;  // a few units of 2^-24 of the sum
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(cx[k].real(), expected[k].real(), kTol) << k;
        EXPECT_NEAR(cx[k].imag(), expected[k].imag(), kTol) << k;
    }
}

TEST(Fork, MatchesTheDirectUnitaryTransformForBothSigns) {
    constexpr int lx = 64;
    const auto input = noise(lx, 11u);
    for (float signi : {-1.0f, 1.0f}) {
        auto cx = input;
        korva::fork(lx, cx.data(), signi);
        for (int k = 0; k < lx; ++k) {
            std::complex<double> sum;
            for (int j = 0; j < lx; ++j) {
                // Whole turns are dropped from the phase to keep the angle small and accurate: j =
                // k = 63 gives 3969 % 64 = 1.
                sum += std::complex<double>(input[j]) *
                       std::polar(1.0, signi * kTwoPi * double(j * k % lx) / lx);
            }
            sum /= std::sqrt(double{lx});
            EXPECT_NEAR(cx[k].real(), sum.real(), kRelTolFork * 10) << k;
            EXPECT_NEAR(cx[k].imag(), sum.imag(), kRelTolFork * 10) << k;
        }
    }
}

TEST(Fork, TransformAndItsOppositeReturnTheInput) {
    // Length 1 is the edge case with no butterfly stage.
    for (int lx : {1, 2, 8, 1024}) {
        const auto input = noise(lx, static_cast<uint32_t>(lx));
        auto cx = input;
        korva::fork(lx, cx.data(), -1.0f);
        korva::fork(lx, cx.data(), 1.0f);
        for (int i = 0; i < lx; ++i) {
            // The allowance grows with the number of stages, and the added 1 keeps it above zero
            // for lx = 1.
            EXPECT_NEAR(cx[i].real(), input[i].real(), kRelTolFork * 2 * (1 + std::log2(lx)))
                << "lx " << lx << " i " << i;
            EXPECT_NEAR(cx[i].imag(), input[i].imag(), kRelTolFork * 2 * (1 + std::log2(lx)))
                << "lx " << lx << " i " << i;
        }
    }
}

TEST(Fork, UnitImpulseAtTheOriginIsFlat) {
    constexpr int lx = 16;
    // The elements start at zero, so only j = 0 adds to the sums, with factor 1 at every k.
    std::vector<std::complex<float>> cx(lx);
    cx[0] = 1.0f;
    korva::fork(lx, cx.data(), -1.0f);
    for (int k = 0; k < lx; ++k) {
        EXPECT_FLOAT_EQ(cx[k].real(), 0.25f) << k;  // lx^(-1/2)
        EXPECT_FLOAT_EQ(cx[k].imag(), 0.0f) << k;
    }
}

}  // namespace
