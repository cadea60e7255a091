// Romberg integration of a real function of one real variable, in single precision.
//
//   qromb    closed interval [a, b]: stages of the extended trapezoidal rule (trapzd),
//            extrapolated to step size 0 by Neville's algorithm (polint) on the last
//            K = 5 stages; converged when |dss| <= 1e-6 |ss|; at most 20 stages, so at
//            most 2^19 + 1 integrand evaluations and at least 17.
//   qmidpnt  open interval (a, b): stages of the extended midpoint rule (midpnt), each
//            tripling the number of points; the same extrapolation, at most 14 stages.
//
// Failures end the run through error(): " Too many steps in qromb",
// " too many steps in qmidpnt", " denominator = 0 in polint".
#pragma once

#include <cstdint>
#include <functional>
#include <iostream>

namespace korva {

using RealFunction = std::function<float(float)>;

// Returns in ss the integral of func from a to b. A failure's message goes to `console`.
void qromb(const RealFunction& func, float a, float b, float& ss,
           std::ostream& console = std::cout);

// Stage n (1, 2, ...) of the extended trapezoidal rule. Stage 1 sets
// s = (b - a)/2 (f(a) + f(b)); stage n > 1 adds the 2^(n-2) midpoints of the previous
// stage's intervals and refines s in place. Stages are called in order with the same
// func, a and b.
void trapzd(const RealFunction& func, float a, float b, float& s, int32_t n);

// Neville's algorithm: the value y at x of the polynomial of degree n-1 through
// (xa[i], ya[i]), i = 0..n-1, and in dy the last correction added (left unset for n = 1).
// At most kPolintMaxPoints points.
inline constexpr int32_t kPolintMaxPoints = 10;
void polint(const float* xa, const float* ya, int32_t n, float x, float& y, float& dy);

// Returns in ss the integral of func over the open interval (a, b).
void qmidpnt(const RealFunction& func, float a, float b, float& ss);

// Stage n (1, 2, ...) of the extended midpoint rule: stage 1 evaluates the midpoint,
// stage n > 1 the 2*3^(n-2) new points that refine s in place.
void midpnt(const RealFunction& func, float a, float b, float& s, int32_t n);

}  // namespace korva
