// Baseline corrections and the mean of a sampled series.
#pragma once

#include <cstdint>

namespace korva {

// Subtracts the straight line through the first and last samples from y (npts >= 2).
void rmvtrend(float* y, int32_t npts);

// Fits, over the 1-based samples i_first..i_last with t = dt*(i-1), the mean (remove_mean
// != 0) or else the least-squares straight line (remove_line != 0) and subtracts it from all
// npts samples. With both flags 0 the run ends (textio::Fatal with no diagnostic).
void dcdt(float* y, float dt, int32_t npts, int32_t i_first, int32_t i_last, int32_t remove_mean,
          int32_t remove_line);

// Arithmetic mean of the 1-based samples y(i_first..i_last).
void mean(const float* y, int32_t i_first, int32_t i_last, float& avg);

}  // namespace korva
