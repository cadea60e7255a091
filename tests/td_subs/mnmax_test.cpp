// Extremes of a series, with and without their positions.
#include "td_subs/mnmax.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

// The scan of the model, one sample at a time with strict comparisons.
void reference_mnmax(const float* a, int32_t i_first, int32_t i_last, int32_t i_step, float& amin,
                     float& amax) {
    amin = a[i_first - 1];
    amax = a[i_first - 1];
    for (int32_t i = i_first; i <= i_last; i += i_step) {
        const float v = a[i - 1];
        if (v > amax) {
            amax = v;
        } else if (v < amin) {
            amin = v;
        }
    }
}

// Whole records are scanned in lanes: the same bits as the one-sample scan for every
// length and start, with extremes of either sign, zeros of both signs as extremes (which of
// them is first decides), infinities and values that are not numbers, first or inside.
TEST(Mnmax, SameBitsAsTheScanOneSampleAtATime) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    uint32_t state = 99u;
    auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
    };
    struct Kind {
        const char* what;
        float first, inside;  // a[0]; a value put at a few places inside (0: none)
        bool nonnegative, nonpositive;
    };
    const Kind kinds[] = {
        {"mixed signs", 0.25f, 0.0f, false, false},
        {"non-negative with zeros", 0.4f, 0.0f, true, false},
        {"non-negative from a zero", -0.0f, 0.0f, true, false},
        {"non-positive with zeros", -0.4f, 0.0f, false, true},
        {"infinity inside", 0.1f, inf, false, false},
        {"not a number first", nan, 0.0f, false, false},
        {"not a number inside", 0.3f, nan, false, false},
    };
    for (const Kind& k : kinds) {
        for (int32_t count = 1; count <= 70; ++count) {
            std::vector<float> a(static_cast<size_t>(count) + 3);
            for (float& v : a) {
                v = uniform();
                if (k.nonnegative) v = std::fabs(v);
                if (k.nonpositive) v = -std::fabs(v);
            }
            if (k.nonnegative || k.nonpositive) {
                // +0 in the second sample and -0 in the ninth: the scan keeps the +0, which a
                // join of eight lanes from the first lane would not.
                a[3] = 0.0f;
                if (a.size() > 10) a[10] = -0.0f;
            }
            a[2] = k.first;
            if (k.inside != 0.0f || std::isnan(k.inside)) {
                for (size_t i = 5; i < a.size(); i += 11) a[i] = k.inside;
            }
            for (int32_t step : {1, 2}) {
                const int32_t i_first = 3;
                const int32_t i_last = i_first + count - 1;
                float mn = 1.0f, mx = 1.0f, rmn = 2.0f, rmx = 2.0f;
                mnmax(a.data(), i_first, i_last, step, mn, mx);
                reference_mnmax(a.data(), i_first, i_last, step, rmn, rmx);
                ASSERT_EQ(std::bit_cast<uint32_t>(mn), std::bit_cast<uint32_t>(rmn))
                    << k.what << ", count " << count << ", step " << step;
                ASSERT_EQ(std::bit_cast<uint32_t>(mx), std::bit_cast<uint32_t>(rmx))
                    << k.what << ", count " << count << ", step " << step;
            }
        }
    }
}

}  // namespace
}  // namespace korva
