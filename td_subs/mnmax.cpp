#include "td_subs/mnmax.hpp"

namespace korva {

void mnmax(const float* a, int32_t i_first, int32_t i_last, int32_t i_step, float& amin,
           float& amax) {
    amin = a[i_first - 1];
    amax = a[i_first - 1];
    const int32_t count = (i_last - i_first + i_step) / i_step;
    for (int32_t n = 0, i = i_first; n < count; ++n, i += i_step) {
        const float v = a[i - 1];
        if (v > amax) {
            amax = v;
        } else if (v < amin) {
            amin = v;
        }
    }
}

void mnmaxidx(const float* a, int32_t i_first, int32_t i_last, int32_t i_step, float& amin,
              float& amax, int32_t& i_min, int32_t& i_max) {
    amin = a[i_first - 1];
    amax = a[i_first - 1];
    i_min = i_first;
    i_max = i_first;
    const int32_t count = (i_last - i_first + i_step) / i_step;
    for (int32_t n = 0, i = i_first; n < count; ++n, i += i_step) {
        const float v = a[i - 1];
        if (v > amax) {
            amax = v;
            i_max = i;
        }
        if (v < amin) {
            amin = v;
            i_min = i;
        }
    }
}

}  // namespace korva
