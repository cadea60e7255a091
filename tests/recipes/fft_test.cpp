/*
 * Tests the transforms and the sort on small arrays built in memory. Repeatable noise from
 * ramp_noise goes through four1 and realft and is compared with direct_dft, a slow
 * double-precision sum over the same samples; the constant, ramp and single-value inputs have
 * known results instead. A round trip checks that the inverse undoes the forward transform up to a
 * factor. The sort is held against std::sort, and its failure is caught as textio::Fatal with the
 * console text captured.
 */
#include "recipes/fft.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "support/console.hpp"
#include "textio/fatal.hpp"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A radix-2 transform of length n in single precision: errors of order
// log2(n) * 2^-24 times the largest amplitude.
constexpr double kRelTolFft = 1e-6;

// The seed wraps modulo 2^32, so a given seed repeats the same values. The shift leaves 24 bits,
// which a float holds exactly; dividing by 2^24 and subtracting 0.5 gives values from -0.5 up to
// but not including 0.5.
std::vector<float> ramp_noise(int n, uint32_t seed) {
    std::vector<float> v(n);
    for (auto& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}

// Direct transform in double precision: F(k) = sum_j x(j) exp(isign 2 pi i j k / n).
std::vector<std::complex<double>> direct_dft(const std::vector<std::complex<double>>& x,
                                             int isign) {
    const size_t n = x.size();
    std::vector<std::complex<double>> f(n);
    for (size_t k = 0; k < n; ++k) {
        for (size_t j = 0; j < n; ++j) {
            // Reducing j k modulo n in integers keeps the angle within one turn without rounding:
            // for n = 32 and j = k = 31, 961 % 32 = 1.
            f[k] += x[j] * std::polar(1.0, isign * kTwoPi * double(j * k % n) / double(n));
        }
    }
    return f;
}

TEST(Four1, MatchesTheDirectTransformForBothSigns) {
    constexpr int nn = 32;
    const auto samples = ramp_noise(2 * nn, 17u);
    std::vector<std::complex<double>> x(nn);
    for (int k = 0; k < nn; ++k) x[k] = {samples[2 * k], samples[2 * k + 1]};
    for (int isign : {+1, -1}) {
        std::vector<float> data = samples;
        korva::four1(data.data(), nn, isign);
        const auto f = direct_dft(x, isign);
        for (int k = 0; k < nn; ++k) {
            // The 5 is log2(32), and nn bounds a sum of 32 terms each below 1 in size, so the
            // tolerance is 1.6e-4.
            EXPECT_NEAR(data[2 * k], f[k].real(), kRelTolFft * 5 * nn) << k;
            EXPECT_NEAR(data[2 * k + 1], f[k].imag(), kRelTolFft * 5 * nn) << k;
        }
    }
}

TEST(Four1, SingleValueIsLeftUnchanged) {
    std::array<float, 2> data{3.25f, -1.5f};
    korva::four1(data.data(), 1, 1);
    EXPECT_EQ(data[0], 3.25f);
    EXPECT_EQ(data[1], -1.5f);
}

TEST(Realft, ConstantSamplesGiveOnlyAZeroFrequencyValue) {
    std::vector<float> data(16, 1.0f);
    korva::realft(data.data(), 16, 1);
    EXPECT_FLOAT_EQ(data[0], 16.0f);
    for (int i = 1; i < 16; ++i) EXPECT_NEAR(data[i], 0.0f, 16 * kRelTolFft) << i;
}

TEST(Realft, RampOneToEight) {
    // Packed half spectrum of 1..8: F(0), F(4), then re, im of F(1..3), with the closed
    // form F(1) = -4 - 4i (1 + sqrt 2), F(2) = -4 - 4i, F(3) = -4 - 4i (sqrt 2 - 1).
    const double r2 = std::sqrt(2.0);
    // F(0) is the sum 36 and F(4) the alternating sum 1 - 2 + ... - 8 = -4. Both are real, so they
    // share the first pair.
    const std::array<double, 8> expected{36, -4, -4, -4 * (1 + r2), -4, -4, -4, -4 * (r2 - 1)};
    // The model's figures print these as 36, -4, -4, -9.656854, -4, -4, -4, -1.656854.
    std::array<float, 8> data{1, 2, 3, 4, 5, 6, 7, 8};
    korva::realft(data.data(), 8, 1);
    constexpr double kTolRamp = 36 * 4 * 1.2e-7;  // a few units of 2^-24 of the sum
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(data[i], expected[i], kTolRamp) << i;
}

TEST(Realft, MatchesTheDirectTransformInPackedForm) {
    constexpr int n = 64;
    const auto samples = ramp_noise(n, 5u);
    std::vector<std::complex<double>> x(samples.begin(), samples.end());
    const auto f = direct_dft(x, +1);
    std::vector<float> data = samples;
    korva::realft(data.data(), n, 1);
    const double tol = kRelTolFft * 5 * n;
    EXPECT_NEAR(data[0], f[0].real(), tol);
    EXPECT_NEAR(data[1], f[n / 2].real(), tol);
    for (int k = 1; k < n / 2; ++k) {
        EXPECT_NEAR(data[2 * k], f[k].real(), tol) << k;
        EXPECT_NEAR(data[2 * k + 1], f[k].imag(), tol) << k;
    }
}

TEST(Realft, ForwardInverseAndTwoOverNReturnTheSamples) {
    for (int n : {2, 4, 8, 1024}) {
        const auto samples = ramp_noise(n, 99u);
        std::vector<float> data = samples;
        korva::realft(data.data(), n, 1);
        korva::realft(data.data(), n, -1);
        for (int i = 0; i < n; ++i) {
            // Forward then inverse multiplies the samples by n/2, hence the factor 2/n: 1 for n =
            // 2, 1/512 for n = 1024.
            EXPECT_NEAR(data[i] * (2.0f / n), samples[i], kRelTolFft * 2 * std::log2(2.0 * n))
                << "n " << n << " i " << i;
        }
    }
}

TEST(Sort, SortedReversedConstantAndShuffledArrays) {
    std::vector<std::vector<float>> inputs;
    for (int n : {1, 2, 6, 7, 8, 50, 1000}) {
        std::vector<float> up(n);
        std::iota(up.begin(), up.end(), -3.0f);
        inputs.push_back(up);
        inputs.emplace_back(up.rbegin(), up.rend());
        inputs.emplace_back(n, 2.5f);
        inputs.push_back(ramp_noise(n, static_cast<uint32_t>(n)));
    }
    for (auto v : inputs) {
        std::vector<float> expected = v;
        std::sort(expected.begin(), expected.end());
        korva::sort(static_cast<int32_t>(v.size()), v.data());
        // Exact equality holds because sorting moves values without computing new ones.
        EXPECT_EQ(v, expected) << "n " << v.size();
    }
}

TEST(Sort, OverflowOfThePendingRangeStackEndsTheRun) {
    auto v = ramp_noise(200, 3u);
    test_support::ConsoleCapture capture;
    EXPECT_THROW(korva::detail::sort_with_stack(200, v.data(), 2), textio::Fatal);
    EXPECT_EQ(capture.text(), "NSTACK too small in sort\n");
}

}  // namespace
