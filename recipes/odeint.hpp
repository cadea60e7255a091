// Adaptive integration of dy/dx = f(x, y) for a small system of first-order equations:
// fifth-order Runge-Kutta steps with the embedded fourth-order error estimate of Cash and
// Karp (rkck), a quality-controlled step that shrinks on failure and grows on success
// (rkqs), and a driver from x1 to x2 (odeint).
//
// Step control: errmax = max_i |yerr_i / yscal_i| / eps. A step with errmax > 1 is
// retried with h * max(0.9 errmax^-0.25, 0.1); an accepted one proposes
// 0.9 h errmax^-0.2, or 5 h when errmax <= 1.89e-4. The error scales are
// |y_i| + |h dydx_i| + 1e-30. At most 10000 steps.
//
// Failures end the run through error(): " stepsize smaller than minimum in odeint",
// " too many steps in odeint", " stepsize underflow in rkqs".
#pragma once

#include <cstdint>
#include <functional>
#include <iostream>

#include "korva/parameter_set.hpp"

namespace korva {

// Derivatives dydx[0..n-1] at (x, y[0..n-1]).
using Derivs = std::function<void(float x, const float* y, float* dydx)>;

// Most equations the integrator takes (the size of its fixed work vectors); a larger
// count ends the run.
inline constexpr int32_t kOdeMaxEquations = 50;

// Integrates nvar equations from x1 to x2. ystart holds y(x1) on entry and y(x2) on
// return; nok and nbad count the steps taken with the trial step and with a reduced one.
// hmin may be 0. Sets path.kmax and path.kount to 0: no intermediate points are kept.
// A failure's message goes to `console`.
void odeint(float* ystart, int32_t nvar, float x1, float x2, float eps, float h1, float hmin,
            int32_t& nok, int32_t& nbad, const Derivs& derivs, PathStorage& path,
            std::ostream& console = std::cout);

// One quality-controlled step from x trying htry: y and x are advanced, hdid is the step
// taken and hnext the proposed next step. dydx holds the derivatives at (x, y).
void rkqs(float* y, const float* dydx, int32_t n, float& x, float htry, float eps,
          const float* yscal, float& hdid, float& hnext, const Derivs& derivs,
          std::ostream& console = std::cout);

// One Cash-Karp step of size h from (x, y): yout the fifth-order result, yerr the
// difference between the fifth- and fourth-order results.
void rkck(const float* y, const float* dydx, int32_t n, float x, float h, float* yout, float* yerr,
          const Derivs& derivs);

}  // namespace korva
