#include "rv_subs/gm_rv.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "korva/units.hpp"
#include "rv_subs/peak_calculators.hpp"
#include "rv_subs/peak_factor.hpp"
#include "rv_subs/spectral_moments.hpp"
#include "rvtdsubs/path.hpp"
#include "rvtdsubs/source.hpp"
#include "textio/layout.hpp"

namespace korva {

namespace {

// Floors of the numbers of extrema and of zero crossings in the duration of excitation.
constexpr float kMinExtrema = 1.002f;
constexpr float kMinZeroCrossings = 1.33f;
// Twice the acceleration of gravity (cm/s^2) of the Arias intensity pi m0 / (2 g).
constexpr double kTwoG = 2.0 * kGalPerG;

// A square-root argument that should not be negative: reported and replaced by 0.
double clip_negative(double arg, const char* label, std::ostream& console) {
    if (arg < 0.0) {
        textio::write(console, "A,1X,1P,E10.3,A", label, arg, "; .lt. 0, so setting = 0.0");
        return 0.0;
    }
    return arg;
}

}  // namespace

void gm_rv(ParameterSet& p, float& peak, std::ostream& console) {
    set_pi(p);
    spect_scale(p, console);
    const_am0_gsprd(p);

    p.rs.fosc = (p.const_params.igm_or_osc == 2) ? 1.0f / p.rs.perosc : 1.0f;
    // The oscillator is driven by the ground displacement; spect_amp forms the
    // pseudo-velocity response from it.
    if (p.const_params.igm_or_osc > 1) p.const_params.idisvelacc = 0;

    get_motion(p, peak, console);
}

void get_motion(ParameterSet& p, float& peak, std::ostream& console) {
    set_pi(p);
    const double m0 = amom_rv(p, 0, console);
    const double m1 = amom_rv(p, 1, console);
    const double m2 = amom_rv(p, 2, console);
    const double m4 = amom_rv(p, 4, console);
    motion_from_moments(p, m0, m1, m2, m4, peak, console);
}

void motion_from_moments(ParameterSet& p, double m0, double m1, double m2, double m4, float& peak,
                         std::ostream& console) {
    set_pi(p);
    auto& rv = p.rv;
    auto& misc = p.misc;
    const double twopi = p.const_params.twopi;

    // Bandwidth measures: deltay from m0, m1, m2 (Vanmarcke), eps from xi.
    const double deltay =
        std::sqrt(clip_negative(1.0 - m1 * m1 / (m0 * m2), " !!! arg in deltay calc = ", console));
    rv.xi = static_cast<float>(m2 / std::sqrt(m0 * m4));
    const double xi = rv.xi;
    rv.eps = static_cast<float>(
        std::sqrt(clip_negative(1.0 - xi * xi, " !!! arg in eps_rv calc = ", console)));

    misc.domfreq = static_cast<float>(std::sqrt(m2 / m0) / twopi);
    const double fe = std::sqrt(m4 / m2) / twopi;  // frequency of extrema

    const auto& sc = p.source_scale_params;
    const auto& pd = p.path_dur_params;
    misc.durex = dursource(p.source_dur_params.w_fa, sc.fa, p.source_dur_params.w_fb, sc.fb) +
                 durpath(p.magdist.r, pd.nknots, pd.rdur.data(), pd.dur.data(), pd.slast,
                         p.source_shape_params.numsource, p.magdist.amag);
    const double durex = misc.durex;

    double trms = durex;
    if (p.const_params.igm_or_osc == 2) {
        const double fosc = p.rs.fosc;
        const double t_osc = 1.0 / (twopi * p.rs.damp * fosc);
        const double gamma = fosc * durex;
        double a;
        double b;
        if (rv.osc_crrctn == 0) {
            a = 1.0;
            b = 0.0;
        } else if (rv.osc_crrctn == 1) {
            a = 1.0 / 3.0;
            b = gamma * gamma * gamma;
        } else {
            a = deltay * std::sqrt(twopi);
            b = gamma * gamma;
        }
        trms = durex + t_osc * b / (a + b);
    }
    const float arms = static_cast<float>(std::sqrt(m0 / trms));

    // Both counts use the duration of excitation, not the rms duration.
    rv.nx = static_cast<float>(2.0 * fe * durex);
    rv.nz = static_cast<float>(2.0 * static_cast<double>(misc.domfreq) * durex);
    if (rv.nx <= 1.0f) rv.nx = kMinExtrema;
    if (rv.nz <= kMinZeroCrossings) rv.nz = kMinZeroCrossings;

    const bool ground_acceleration =
        p.const_params.igm_or_osc == 1 && p.const_params.idisvelacc == 2;
    rv.arias = ground_acceleration
                   ? static_cast<float>(static_cast<double>(p.const_params.pi) * m0 / kTwoG)
                   : 0.0f;

    if (rv.peak_calc != 0) {
        // Another peak calculator, in double precision from the same moments and durations
        // (peak_calculators.hpp); the Cartwright and Longuet-Higgins limit is not used.
        const bool oscillator = p.const_params.igm_or_osc == 2;
        const RvPeak r = rv_peak(static_cast<PeakCalculator>(rv.peak_calc),
                                 osc_correction_of_code(rv.osc_crrctn), {m0, m1, m2, m4}, durex,
                                 oscillator ? static_cast<double>(p.rs.fosc) : 0.0,
                                 static_cast<double>(p.rs.damp));
        rv.zupusd = 0.0f;
        rv.pk_rms = static_cast<float>(r.peak_factor);
        rv.peak = static_cast<float>(r.peak);
        peak = rv.peak;
        return;
    }

    // The limit starts again from zup at every call; zup itself is never changed.
    rv.zupusd = rv.zup;
    // xi cannot exceed 1 (Cauchy-Schwarz); for a very narrow band the single-precision
    // moments can still give xi > 1 (the eps warning above). The peak factor then takes
    // the narrow-band limit xi = 1: beyond it (1 - xi e^(-z^2))^nx has no real value.
    float xi_peak = std::min(rv.xi, 1.0f);
    rv.pk_rms = cl68_numrcl_int(p, rv.nx, xi_peak, rv.zupusd, console);

    rv.peak = arms * rv.pk_rms;
    peak = rv.peak;
}

}  // namespace korva
