/*
 * Removes a line or a mean from a series in place, and averages a range of samples. rmvtrend looks
 * at the two end samples alone, while dcdt sums over a chosen range and corrects the whole array.
 */
#include "td_subs/baseline.hpp"

#include "textio/fatal.hpp"

namespace korva {

void rmvtrend(float* y, int32_t npts) {
    const float y1 = y[0];
    const float slope = (y[npts - 1] - y1) / static_cast<float>(npts - 1);
    for (int32_t i = 1; i <= npts; ++i) {
        y[i - 1] = y[i - 1] - (y1 + slope * static_cast<float>(i - 1));
    }
}

void dcdt(float* y, float dt, int32_t npts, int32_t i_first, int32_t i_last, int32_t remove_mean,
          int32_t remove_line) {
    const double dtd = dt;
    const double n = i_last - i_first + 1;
    double sum_t = 0.0, sum_t2 = 0.0, sum_y = 0.0, sum_ty = 0.0;
    for (int32_t i = i_first; i <= i_last; ++i) {
        const double t = dtd * (i - 1);
        const double yi = y[i - 1];
        sum_t += t;
        sum_t2 += t * t;
        sum_y += yi;
        sum_ty += t * yi;
    }

    if (remove_mean != 0) {
        const double avg = sum_y / n;
        for (int32_t i = 0; i < npts; ++i) y[i] = static_cast<float>(y[i] - avg);
        return;
    }
    if (remove_line == 0) {
        // asked to remove neither the mean nor a line: the run ends here
        throw textio::Fatal("");
    }
    // The denominator vanishes when the fitted times are all equal, so the fit needs two samples
    // or more and a nonzero dt.
    const double slope = (sum_ty - sum_t * sum_y / n) / (sum_t2 - sum_t * sum_t / n);
    const double intercept = (sum_y - sum_t * slope) / n;
    for (int32_t i = 1; i <= npts; ++i) {
        y[i - 1] = static_cast<float>(y[i - 1] - (intercept + slope * dtd * (i - 1)));
    }
}

void mean(const float* y, int32_t i_first, int32_t i_last, float& avg) {
    double sum = 0.0;
    for (int32_t i = i_first; i <= i_last; ++i) sum += y[i - 1];
    avg = static_cast<float>(sum / (i_last - i_first + 1));
}

}  // namespace korva
