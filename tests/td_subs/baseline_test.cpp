// Baseline corrections (end-point line, least-squares mean or line) and the mean.
#include "td_subs/baseline.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "textio/fatal.hpp"

namespace korva {
namespace {

constexpr float kAbsTolResidual = 2e-5f;  // rounding of values of size ~10 in 32 bits

TEST(Rmvtrend, StraightLineLeavesZerosAndEndsAreZero) {
    std::vector<float> y(11);
    for (int i = 0; i < 11; ++i) y[i] = 3.0f - 0.7f * static_cast<float>(i);
    rmvtrend(y.data(), 11);
    for (float v : y) EXPECT_NEAR(v, 0.0f, kAbsTolResidual);

    // y = i^2 on 1..5: the chord from 1 to 25 is 1 + 6(i-1); the residual is (i-1)(i-5).
    float sq[] = {1, 4, 9, 16, 25};
    rmvtrend(sq, 5);
    const float expected[] = {0, -3, -4, -3, 0};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(sq[i], expected[i], kAbsTolResidual);
}

// y = 2 + 3t at dt = 0.5, t = 0..4.5: the mean over the record is 2 + 3*2.25 = 8.75.
TEST(Dcdt, MeanFlagRemovesOnlyTheMeanEvenWithTheLineFlag) {
    std::vector<float> y(10);
    for (int i = 0; i < 10; ++i) y[i] = 2.0f + 3.0f * 0.5f * static_cast<float>(i);
    dcdt(y.data(), 0.5f, 10, 1, 10, 1, 1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(y[i], 3.0f * 0.5f * static_cast<float>(i) - 6.75f, kAbsTolResidual);
    }
}

// The least-squares line fitted over samples 3..8 of a line plus a symmetric bump outside
// the window is the line itself, and it is removed from every sample.
TEST(Dcdt, LineFittedOverAWindowIsRemovedFromAllSamples) {
    const float dt = 0.1f;
    std::vector<float> y(10);
    for (int i = 0; i < 10; ++i) y[i] = -4.0f + 20.0f * dt * static_cast<float>(i);
    y[0] += 5.0f;
    y[9] += 5.0f;
    dcdt(y.data(), dt, 10, 3, 8, 0, 1);
    for (int i = 1; i < 9; ++i) EXPECT_NEAR(y[i], 0.0f, kAbsTolResidual) << "i = " << i;
    EXPECT_NEAR(y[0], 5.0f, kAbsTolResidual);
    EXPECT_NEAR(y[9], 5.0f, kAbsTolResidual);
}

TEST(Dcdt, NeitherMeanNorLineEndsTheRun) {
    float y[] = {1, 2, 3};
    EXPECT_THROW(dcdt(y, 0.01f, 3, 1, 3, 0, 0), textio::Fatal);
}

TEST(Mean, MeanOfASubrange) {
    const float y[] = {100, 1, 2, 3, 6, -100};
    float avg = 0;
    mean(y, 2, 5, avg);
    EXPECT_EQ(avg, 3.0f);
}

}  // namespace
}  // namespace korva
