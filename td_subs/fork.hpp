// Complex radix-2 Fourier transform in place with unitary scaling:
//   X(k) = lx^(-1/2) sum_j x(j) exp(i signi 2 pi j k / lx),  j, k = 0..lx-1,
// so a transform followed by the one of opposite sign returns the data. lx must be a
// power of 2 (not checked); signi is +1.0 or -1.0.
#pragma once

#include <complex>
#include <cstdint>

namespace korva {

void fork(int32_t lx, std::complex<float>* cx, float signi);

}  // namespace korva
