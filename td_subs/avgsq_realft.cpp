/*
 * Averages the squared size of the complex values stored in pairs from y[2] on; for npts 8 these
 * are y[2] to y[7], three pairs.
 */
#include "td_subs/avgsq_realft.hpp"

namespace korva {

void avgsq_realft(const float* y, int32_t npts, float& avgsq) {
    const int32_t nfreq = npts / 2 - 1;  // frequencies 1 .. npts/2-1
    long double sum = 0.0L;
    for (int32_t k = 1; k <= nfreq; ++k) {
        const long double re = y[2 * k];
        const long double im = y[2 * k + 1];
        sum += re * re + im * im;
    }
    avgsq = static_cast<float>(sum / nfreq);
}

}  // namespace korva
