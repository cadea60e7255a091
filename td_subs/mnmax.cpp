#include "td_subs/mnmax.hpp"

#include <array>

namespace korva {

namespace {

constexpr int32_t kLanes = 8;

// The extremes of a[0..count-1] (count >= kLanes) in kLanes interleaved running extremes,
// each updated on a strictly greater (smaller) value as the sequential scan is, then
// joined. The values are those of the sequential scan (a value that is not a number is
// passed over by both, and kept by both when it is a[0]), except that which of +0 and -0
// is kept can differ when an extreme is zero: false is returned then, and the scan decides.
bool lane_extremes(const float* a, int32_t count, float& amin, float& amax) {
    const float first = a[0];
    std::array<float, kLanes> lo;
    std::array<float, kLanes> hi;
    lo.fill(first);
    hi.fill(first);
    int32_t n = 0;
    for (; n + kLanes <= count; n += kLanes) {
        for (int32_t k = 0; k < kLanes; ++k) {
            const float v = a[n + k];
            hi[k] = v > hi[k] ? v : hi[k];
            lo[k] = v < lo[k] ? v : lo[k];
        }
    }
    float mx = hi[0];
    float mn = lo[0];
    for (int32_t k = 1; k < kLanes; ++k) {
        mx = hi[k] > mx ? hi[k] : mx;
        mn = lo[k] < mn ? lo[k] : mn;
    }
    for (; n < count; ++n) {
        const float v = a[n];
        mx = v > mx ? v : mx;
        mn = v < mn ? v : mn;
    }
    if (mx == 0.0f || mn == 0.0f) return false;
    amin = mn;
    amax = mx;
    return true;
}

}  // namespace

void mnmax(const float* a, int32_t i_first, int32_t i_last, int32_t i_step, float& amin,
           float& amax) {
    const int32_t count = (i_last - i_first + i_step) / i_step;
    // A whole record, side by side in lanes; the same extremes as the scan below.
    if (i_step == 1 && count >= kLanes && lane_extremes(a + i_first - 1, count, amin, amax)) {
        return;
    }
    amin = a[i_first - 1];
    amax = a[i_first - 1];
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
