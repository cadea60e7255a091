// Expected peak factor of a stationary Gaussian random process (Cartwright and
// Longuet-Higgins, 1956), the ratio of the expected largest extremum to the rms value:
//
//   pk_rms = sqrt(2) * integral from 0 to inf of [1 - (1 - xi e^(-z^2))^nx] dz,
//
// with nx the number of extrema and xi the ratio of zero crossings to extrema. The
// integral is done by Romberg integration over a finite range [0, z_up] trimmed from the
// given limit: z_up is lowered in steps of 0.1 while the single-precision integrand is
// exactly 0 there, then raised by one step.
#pragma once

#include <iostream>

#include "korva/parameter_set.hpp"

namespace korva {

// Returns the peak factor for nx and xi and overwrites z_up with the limit used. nx and xi
// travel to the integrand through clint (cl_nx, cl_xi). nx and xi are not changed.
// The trimming stops when it reaches z_up <= 0: when the integrand is 0 in single
// precision everywhere (xi = 0 or nx = 0, or xi*nx below about 6e-8) the peak factor is
// then 0. A given z_up <= 0 at which the integrand is 0 while it is not 0 at the origin
// throws textio::Fatal naming the value, and so does a limit so large (above 2^21) that
// a step of 0.1 no longer changes it in single precision. A Romberg failure ends the run
// through error(), its message written to `console`.
float cl68_numrcl_int(ParameterSet& p, float& nx, float& xi, float& z_up,
                      std::ostream& console = std::cout);

// The integrand 2 (1 - (1 - cl_xi e^(-z^2))^cl_nx), with the single-precision rounding
// points that make it exactly 0 where the power rounds to 1.
float cl68_integrand(ParameterSet& p, float z);

}  // namespace korva
