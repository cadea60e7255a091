/*
 * Fills a caller's array with periods in equal ratios, for example 0.1, 1 and 10 s for three
 * periods from 0.1 to 10 s.
 */
#include "programs/frame/periods.hpp"

#include <cmath>

namespace korva {

void log_spaced_periods(float perlow, float perhigh, int32_t nper, float* per) {
    if (nper <= 0) return;
    // A single period would make the exponent below 0/0.
    if (nper == 1) {
        per[0] = perlow;
        return;
    }
    const float ratio = perhigh / perlow;
    for (int32_t i = 1; i <= nper; ++i) {
        const float expo = static_cast<float>(i - 1) / static_cast<float>(nper - 1);
        per[i - 1] = perlow * std::pow(ratio, expo);
    }
}

}  // namespace korva
