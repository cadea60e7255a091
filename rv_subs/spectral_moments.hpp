// Spectral moments of the squared Fourier amplitude spectrum:
//
//   m_k = 2 * integral from 0 to fup of (2 pi f)^k A(f)^2 df,   k = 0, 1, 2, 4,
//
// with A(f) = spect_amp in whatever state the caller has set (ground motion or oscillator
// response; displacement, velocity or acceleration). The integral is posed as the
// one-equation ODE dy/df = (2 pi f)^k A(f)^2, y(0) = 0, and solved by the adaptive
// Cash-Karp Runge-Kutta integrator to the relative accuracy rv.eps_int, starting with a
// trial step of 0.1 Hz and no lower bound on the step. The integrand does not depend on y:
// the integrator runs in its quadrature form (odeint_quadrature), the same steps and sums
// from four spectrum evaluations per trial, each trial's four formed side by side.
#pragma once

#include <cstdint>
#include <iostream>

#include "korva/parameter_set.hpp"
#include "rvtdsubs/spect_amp.hpp"

namespace korva {

// Returns m_k for the current spectrum. Sets rv.mom_order = k (the order travels to
// derivs through the parameter set) and resets the integrator's path storage.
// Integrator failures end the run through error(), their message written to `console`.
float amom_rv(ParameterSet& p, int32_t k, std::ostream& console = std::cout);

// The integrand of amom_rv: dydf[0] = A(f')^2 (2 pi f')^mom_order, where f' = f except
// that 0 Hz is evaluated at 0.001 Hz. y (the current solution) is not used.
void derivs(ParameterSet& p, float f, const float* y, float* dydf);
// The same with the spectrum's hunt of the integration (spect_amp.hpp).
void derivs(ParameterSet& p, float f, const float* y, float* dydf, SpectrumHunt& hunt);

}  // namespace korva
