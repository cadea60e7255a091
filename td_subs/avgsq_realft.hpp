// Mean squared amplitude of a packed real-FFT half spectrum.
#pragma once

#include <cstdint>

namespace korva {

// avgsq = sum_{k=1}^{npts/2-1} (y(2k+1)^2 + y(2k+2)^2) / (npts/2 - 1), with y counted from 1
// (y[0] the zero-frequency value and y[1] the Nyquist value, both left out). The sum is
// carried in extended precision. npts is the length of the transformed series, >= 4.
void avgsq_realft(const float* y, int32_t npts, float& avgsq);

}  // namespace korva
