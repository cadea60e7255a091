// Integration of a sampled acceleration to velocity and displacement.
#pragma once

#include <cstdint>

namespace korva {

// vel and dis (npts values each) from acc by exact integration of the piecewise-linear
// acceleration through the samples (trapezoidal velocity, cubic displacement):
//   vel(i) = vel0 + sum 0.5*dt*(a(i-1) + a(i)),
//   dis(i) = dis0 + sum [dt*vel(i-1) + dt^2/6*(2*a(i-1) + a(i))].
// Sums are carried in double precision and rounded when stored. With detrend != 0 the
// straight line through the first and last samples is first removed from acc (in place).
// Units: acc cm/s^2 and dt s give vel cm/s and dis cm.
void acc2vd(float* acc, int32_t npts, float dt, int32_t detrend, float vel0, float dis0, float* vel,
            float* dis);

// Running integral of acc^2 over time (cm^2/s^3), exact for the piecewise-linear
// acceleration: a_sq_int(1) = 0, a_sq_int(i) = sum dt/3*(a(i-1)^2 + a(i-1)*a(i) + a(i)^2).
// With detrend != 0 the least-squares line over the whole record is first removed from acc
// (in place).
void accsqint(float* acc, int32_t npts, float dt, int32_t detrend, float* a_sq_int);

}  // namespace korva
