// Extremes of a series, with and without their positions.
#include "td_subs/mnmax.hpp"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(Mnmax, LargestMagnitudeNegativeIsReturnedInAmin) {
    const float a[] = {0.5f, -3.0f, 2.0f, -7.5f, 1.0f};
    float amin = 0, amax = 0;
    mnmax(a, 1, 5, 1, amin, amax);
    EXPECT_EQ(amin, -7.5f);
    EXPECT_EQ(amax, 2.0f);
}

// Step 2 over 1..6 visits 1, 3, 5 only: the extremes at the even positions are skipped.
TEST(Mnmax, StepVisitsEveryStepthSampleFromIFirst) {
    const float a[] = {1.0f, 100.0f, -2.0f, -100.0f, 4.0f, 100.0f};
    float amin = 0, amax = 0;
    mnmax(a, 1, 6, 2, amin, amax);
    EXPECT_EQ(amin, -2.0f);
    EXPECT_EQ(amax, 4.0f);
    int32_t imin = 0, imax = 0;
    mnmaxidx(a, 2, 6, 2, amin, amax, imin, imax);
    EXPECT_EQ(amin, -100.0f);
    EXPECT_EQ(imin, 4);
    EXPECT_EQ(amax, 100.0f);
    EXPECT_EQ(imax, 2);
}

// Strict comparisons: a repeated extreme is reported at its first position.
TEST(Mnmaxidx, RepeatedExtremesReportTheFirstPosition) {
    const float a[] = {0.0f, -1.0f, 9.0f, -4.0f, 2.0f, -4.0f, 9.0f, 3.0f};
    float amin = 0, amax = 0;
    int32_t imin = 0, imax = 0;
    mnmaxidx(a, 1, 8, 1, amin, amax, imin, imax);
    EXPECT_EQ(amax, 9.0f);
    EXPECT_EQ(imax, 3);
    EXPECT_EQ(amin, -4.0f);
    EXPECT_EQ(imin, 4);
}

TEST(Mnmaxidx, SingleSampleIsBothExtremes) {
    const float a[] = {8.0f, -2.5f, 7.0f};
    float amin = 0, amax = 0;
    int32_t imin = 0, imax = 0;
    mnmaxidx(a, 2, 2, 1, amin, amax, imin, imax);
    EXPECT_EQ(amin, -2.5f);
    EXPECT_EQ(amax, -2.5f);
    EXPECT_EQ(imin, 2);
    EXPECT_EQ(imax, 2);
}

}  // namespace
}  // namespace korva
