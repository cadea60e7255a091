// Extremes of a sampled series.
#pragma once

#include <cstdint>

namespace korva {

// Smallest and largest of a(i_first), a(i_first + i_step), ... up to a(i_last), positions
// 1-based (a[i-1] is a(i)). i_first <= i_last, i_step >= 1.
void mnmax(const float* a, int32_t i_first, int32_t i_last, int32_t i_step, float& amin,
           float& amax);

// The same, with the 1-based positions of the first occurrence of each extreme.
void mnmaxidx(const float* a, int32_t i_first, int32_t i_last, int32_t i_step, float& amin,
              float& amax, int32_t& i_min, int32_t& i_max);

}  // namespace korva
