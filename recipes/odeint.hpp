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
//
// odeint_quadrature is odeint for one equation whose derivative depends on x alone (a
// quadrature posed as an ODE): the same steps, the same y and the same failures from fewer
// derivatives. The second stage of a Cash-Karp trial only feeds the stage values of y,
// which such a derivative does not read, so it is not formed; the other four new stages
// are asked for together, so that the integrand can form them side by side; and each step
// starts from the derivative at the end of the step before (the trial's stage x + 1.0 h is
// the next step's x).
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

// The derivative g(x) of a quadrature: gx[i] = g(x[i]) for i = 0..n-1, n from 1 to
// kQuadratureStages.
using QuadratureDerivs = std::function<void(const float* x, int32_t n, float* gx)>;
inline constexpr int32_t kQuadratureStages = 4;

// odeint(&ystart, 1, x1, x2, eps, h1, hmin, nok, nbad, derivs, path, console) bit for bit
// when derivs(x, y, dydx) sets dydx[0] = g(x) and does nothing else that matters: g is
// asked for x1 alone, then for the stages x + 0.3 h, x + 0.6 h, x + 1.0 h, x + 0.875 h of
// every trial, in that order.
void odeint_quadrature(float& ystart, float x1, float x2, float eps, float h1, float hmin,
                       int32_t& nok, int32_t& nbad, const QuadratureDerivs& g, PathStorage& path,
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
