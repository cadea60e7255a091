// Peak relative displacement of a damped single-degree-of-freedom oscillator.
#pragma once

#include <cstdint>

namespace korva {

// x'' + 2*zeta*omega*x' + omega^2*x = -a(t), a(t) the ground acceleration acc[0..npts-1]
// interpolated linearly between samples of interval dt, at rest at the first sample.
// The step is the exact solution for linear excitation (Nigam and Jennings, 1969), with
// its eight coefficients formed in double precision once per call; the state stays in
// double precision. rd = max |x| over the samples 2..npts (0 for npts = 1), in the units
// of acc times s^2. Requires omega > 0 (rad/s) and 0 <= zeta < 1.
void rdcalcdp(const float* acc, int32_t npts, float omega, float zeta, float dt, float& rd);

// The step coefficients of rdcalcdp:
//   [x, v]_next = [[a11, a12], [a21, a22]] [x, v] + [[b11, b12], [b21, b22]] [a_i, a_next].
struct OscillatorStep {
    double a11, a12, a21, a22;
    double b11, b12, b21, b22;
};
OscillatorStep rdcalcdp_coefficients(float omega, float zeta, float dt);

// Oscillators advanced together in independent lanes.
inline constexpr int32_t kOscillatorLanes = 8;

// rd[j] for the n oscillators omega[j], zeta[j] (j = 0..n-1) driven by the same record:
// bit for bit what rdcalcdp gives for each alone. The oscillators are stepped
// kOscillatorLanes at a time, each lane its own recurrence with the same operations in the
// same order, so the lanes only fill the time one recurrence leaves idle; the widest
// vector instructions the processor offers are chosen when the program starts.
void rdcalcdp_lanes(const float* acc, int32_t npts, const float* omega, const float* zeta,
                    int32_t n, float dt, float* rd);

}  // namespace korva
