// Site amplification, diminution, low-cut filter and the site-velocity amplification.
#include "rvtdsubs/site.hpp"

#include <cmath>
#include <string>

#include "recipes/locate.hpp"
#include "rvtdsubs/path.hpp"
#include "textio/fatal.hpp"

namespace korva {

namespace {

void check_namps(int32_t namps) {
    if (namps < 1 || namps > kListCapacity) {
        throw textio::Fatal("namps = " + std::to_string(namps) + " is outside the 1 to " +
                            std::to_string(kListCapacity) +
                            " amplification points a parameter file may hold");
    }
}

}  // namespace

float site_amp_factor(float f, int32_t namps, const float* famp, const float* amp) {
    check_namps(namps);
    // Both ends are settled before the search, so below here f lies strictly inside the table and
    // famp[k + 1] exists. A one-point table returns in one of these two tests for any ordinary f.
    if (f <= famp[0]) return amp[0];
    if (f >= famp[namps - 1]) return amp[namps - 1];

    int32_t j;  // famp(j) <= f < famp(j+1), counted from 1
    locate(famp, namps, f, j);
    const int32_t k = j - 1;
    // Each logarithm is a single-precision value before it is used.
    const float log_f = std::log10(f / famp[k]);
    const float log_amp = std::log10(amp[k + 1] / amp[k]);
    const float log_df = std::log10(famp[k + 1] / famp[k]);
    // With points (1 Hz, 1) and (10 Hz, 2), f = 3.162 gives log_f = 0.5, log_amp = 0.301 and
    // log_df = 1, hence 10^0.1505 = 1.41.
    return amp[k] * std::pow(10.0f, log_f * log_amp / log_df);
}

void form_site_amp_table(SiteAmpTable& t, int32_t namps, const float* famp, const float* amp) {
    check_namps(namps);
    t.namps = namps;
    t.famp = famp;
    t.amp = amp;
    t.increasing = true;
    // namps points have namps - 1 segments; entries from namps - 1 on are not written, and one
    // point leaves the flag true.
    for (int32_t k = 0; k + 1 < namps; ++k) {
        t.log_amp[static_cast<std::size_t>(k)] = std::log10(amp[k + 1] / amp[k]);
        t.log_df[static_cast<std::size_t>(k)] = std::log10(famp[k + 1] / famp[k]);
        // The negated test also clears the flag for equal or NaN frequencies, which forces the
        // full search at every call.
        if (!(famp[k] < famp[k + 1])) t.increasing = false;
    }
}

float site_amp_factor(float f, const SiteAmpTable& t, int32_t& segment) {
    const int32_t namps = t.namps;
    const float* famp = t.famp;
    const float* amp = t.amp;
    if (f <= famp[0]) return amp[0];
    if (f >= famp[namps - 1]) return amp[namps - 1];

    // famp(k) <= f < famp(k+1), 0-based: the one segment that locate also finds in an
    // increasing table
    const auto holds = [famp, f](int32_t k) { return famp[k] <= f && f < famp[k + 1]; };
    int32_t k;
    // The index tests come before holds, which reads famp[k + 1]. A start value of -1 fails here
    // and falls through to locate.
    if (t.increasing && segment >= 0 && segment + 1 < namps && holds(segment)) {
        k = segment;
    } else if (t.increasing && segment >= 0 && segment + 2 < namps && holds(segment + 1)) {
        k = segment + 1;
    } else {
        int32_t j;
        locate(famp, namps, f, j);
        k = j - 1;
    }
    // Reached for interior frequencies only; one outside the table has already returned and leaves
    // the remembered segment as it was.
    segment = k;
    const float log_f = std::log10(f / famp[k]);
    return amp[k] * std::pow(10.0f, log_f * t.log_amp[static_cast<std::size_t>(k)] /
                                        t.log_df[static_cast<std::size_t>(k)]);
}

float kappa_f(const ParameterSet& p, float amag) {
    const auto& d = p.site_dimin_params;
    return d.akappa + d.dkappadmag * (amag - d.amagkref);
}

float dimin(ParameterSet& p, float f) {
    auto& cp = p.const_params;
    set_pi(p);

    const float amag = p.magdist.amag;
    const float rm = rmod(p.magdist.r, p.source_shape_params.numsource, amag);
    // The path term is written as a kappa in seconds so that it adds to the site kappa in one
    // exponent. The first call of q may fill p.state.q, which is why p is not const.
    const float kappa_path = rm / (p.q_params.c_q * q(p, f));
    const float kappa = kappa_f(p, amag);

    // stored as float: the attenuation is a single-precision value before the fmax filter
    const float attenuation = std::exp(-cp.pi * f * (kappa + kappa_path));
    // Three squarings give the eighth power. At f = fm the filter is 1/sqrt(2) = 0.707.
    float x = f / p.site_dimin_params.fm;
    x = x * x;
    x = x * x;
    x = x * x;
    return attenuation / std::sqrt(1.0f + x);
}

float buttrlcf(float f, float fcut, int32_t norder) {
    // The fcut test must come first: a switched-off filter passes f = 0 as well. The second test
    // keeps fcut / f from dividing by zero. At f = fcut the result is 0.5 for any norder.
    if (fcut == 0.0f) return 1.0f;
    if (f == 0.0f) return 0.0f;
    return 1.0f / (1.0f + std::pow(fcut / f, 2.0f * static_cast<float>(norder)));
}

float cubic(float per) {
    constexpr float c0 = -0.21172f;
    constexpr float c1 = 0.06619f;
    constexpr float c2 = -1.35085f;
    constexpr float c3 = 0.79809f;
    // The factor 10 puts per = 0.1 at x = 0, where the value is c0; per = 1 gives x = 1 and the
    // sum of the coefficients, -0.698.
    const float x = std::log10(10.0f * per);
    return c0 + c1 * x + c2 * (x * x) + c3 * (x * x * x);
}

float zelv1v2f(float per, float V1, float V2) {
    // A zero velocity has no usable logarithm of the ratio, so it means no correction.
    if (V1 == 0.0f || V2 == 0.0f) return 1.0f;
    const float L = std::log10(V2 / V1);
    float c;
    if (per == 0.0f) {
        c = -0.371f;  // peak ground acceleration
    } else if (per < 0.1f) {
        // A period of 0.05 s takes c = -0.21172, so V1 = 760 and V2 = 380 give 0.5^-0.21172 =
        // 1.16.
        c = cubic(0.1f);
    } else if (per <= 2.0f) {
        c = cubic(per);
    } else {
        c = cubic(2.0f);
    }
    return std::pow(10.0f, L * c);
}

}  // namespace korva
