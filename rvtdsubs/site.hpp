// Site and filter factors of the spectrum: site amplification interpolated in a table,
// diminution (anelastic attenuation along the path, kappa and the fmax filter), the
// low-cut filter, and the amplification of one site velocity relative to another.
#pragma once

#include <array>
#include <cstdint>

#include "korva/parameter_set.hpp"

namespace korva {

// Site amplification at f (Hz): linear in log amplitude against log frequency between
// the points (famp, amp) (famp increasing, amp positive), constant outside the table.
// namps must be 1 to kListCapacity; any other count throws textio::Fatal.
float site_amp_factor(float f, int32_t namps, const float* famp, const float* amp);

// A site amplification table with the constants of its segments, for evaluations over
// many frequencies: log10(amp(j+1)/amp(j)) and log10(famp(j+1)/famp(j)), each the
// single-precision value site_amp_factor forms at every call. Points into the table it was
// formed from, which must outlive it.
struct SiteAmpTable {
    int32_t namps = 0;
    const float* famp = nullptr;
    const float* amp = nullptr;
    std::array<float, kListCapacity> log_amp{};
    std::array<float, kListCapacity> log_df{};
    // famp strictly increasing: every interior frequency lies in exactly one segment, so
    // the segment of the previous frequency (or the next one) can be tried before a search.
    bool increasing = false;
};

// Forms the segment constants of the table (famp, amp) of namps points; namps must be 1 to
// kListCapacity, any other count throws textio::Fatal.
void form_site_amp_table(SiteAmpTable& t, int32_t namps, const float* famp, const float* amp);

// site_amp_factor(f, namps, famp, amp) bit for bit, with the segment constants of `t` and a
// hunting search: `segment` (0-based; -1 before the first call) is the segment of the
// previous frequency, tried with its successor before the bisection, and is updated.
float site_amp_factor(float f, const SiteAmpTable& t, int32_t& segment);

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
