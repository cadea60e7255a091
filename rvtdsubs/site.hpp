// Site and filter factors of the spectrum: site amplification interpolated in a table,
// diminution (anelastic attenuation along the path, kappa and the fmax filter), the
// low-cut filter, and the amplification of one site velocity relative to another.
#pragma once

#include <cstdint>

#include "korva/parameter_set.hpp"

namespace korva {

// Site amplification at f (Hz): linear in log amplitude against log frequency between
// the points (famp, amp) (famp increasing, amp positive), constant outside the table.
// namps must be 1 to kListCapacity; any other count throws textio::Fatal.
float site_amp_factor(float f, int32_t namps, const float* famp, const float* amp);

// Diminution at f (Hz): exp(-pi f (kappa + rmod/(c_q Q(f)))) / sqrt(1 + (f/fm)^8), with
// kappa from kappa_f(amag) and rmod from r, numsource and amag. Sets pi and twopi.
float dimin(ParameterSet& p, float f);

// Kappa (s) at magnitude amag: akappa + dkappadmag (amag - amagkref).
float kappa_f(const ParameterSet& p, float amag);

// Low-cut filter 1/(1 + (fcut/f)^(2 norder)), the square of the amplitude response of a
// Butterworth high-pass filter; 1 when fcut = 0 (no filter), 0 at f = 0 otherwise.
float buttrlcf(float f, float fcut, int32_t norder);

// Amplification of a site with shear-wave velocity V2 relative to one with V1 for an
// oscillator of period per (s): (V2/V1)^c, c = -0.371 for peak acceleration (per = 0) and
// c = cubic(per) with per clamped to 0.1 .. 2.0 s otherwise. 1 when V1 or V2 is 0.
float zelv1v2f(float per, float V1, float V2);

// The exponent polynomial of zelv1v2f: with x = log10(10 per),
// -0.21172 + 0.06619 x - 1.35085 x^2 + 0.79809 x^3.
float cubic(float per);

}  // namespace korva
