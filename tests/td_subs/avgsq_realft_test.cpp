// Mean squared amplitude of a packed half spectrum.
#include "td_subs/avgsq_realft.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace korva {
namespace {

// npts = 8: frequencies 1..3 at positions 3..8; the zero-frequency and Nyquist values at
// positions 1 and 2 do not count. (3^2 + 4^2 + 1^2 + 0^2 + 2^2 + 2^2) / 3 = 34/3.
TEST(AvgsqRealft, LeavesOutZeroFrequencyAndNyquist) {
    const float y[] = {1e6f, -1e6f, 3, 4, 1, 0, 2, 2};
    float avgsq = 0;
    avgsq_realft(y, 8, avgsq);
    EXPECT_FLOAT_EQ(avgsq, 34.0f / 3.0f);
}

// Extended-precision sum: 2^24 unit amplitudes plus one large one would lose the units in
// a 32-bit running sum.
TEST(AvgsqRealft, LongSumKeepsSmallTerms) {
    const int32_t npts = 1 << 20;
    std::vector<float> y(npts, 1.0f);
    y[2] = 4096.0f;  // 4096^2 = 2^24: adding 1 to it is lost in single precision
    y[3] = 0.0f;
    float avgsq = 0;
    avgsq_realft(y.data(), npts, avgsq);
    const int32_t nfreq = npts / 2 - 1;
    const double expected = (16777216.0 + 2.0 * (nfreq - 1)) / nfreq;
    EXPECT_FLOAT_EQ(avgsq, static_cast<float>(expected));
}

}  // namespace
}  // namespace korva
