/*
 * Holds the accepted range of each model input and turns a value outside it into a one-line
 * refusal. The group checks look at values already stored in a ParameterSet, while the require
 * functions for distance, magnitude, period and damping take a single value. Both kinds end in
 * refuse_value, which throws, so a check reports the first bad value it meets and a normal return
 * means that its tests passed. The reader is used only for its name and current line, so a check
 * has to run before the next line is read.
 */
#include "rvtdsubs/input_rules.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "textio/fatal.hpp"
#include "textio/layout.hpp"

namespace korva {

namespace {

// Drops the leading blank of free_format's text, because the messages already put a space before
// the value. Texts that end in "=" use free_format directly and rely on that blank.
std::string value_text(float v) { return textio::free_format(v).substr(1); }

// The bound is strict, so zero is refused; non_negative is the variant that lets zero through.
void positive(const textio::FreeReader& in, std::string_view field, float v,
              std::string_view what) {
    require(v > 0.0f, in, field, v, std::string(what) + " must be positive");
}

void non_negative(const textio::FreeReader& in, std::string_view field, float v,
                  std::string_view what) {
    require(v >= 0.0f, in, field, v, std::string(what) + " must not be negative");
}

// Entry i of a list that the model searches in order (locate) must lie above entry i-1.
void increasing(const textio::FreeReader& in, std::string_view field, const float* list,
                int32_t i) {
    // The first entry has no predecessor to compare with.
    if (i == 0) return;
    // Equal neighbours are refused too, since they would leave an interval of zero width. The
    // label counts from 1 while i counts from 0: i = 2 of rlow is reported as rlow(3).
    require(list[i] > list[i - 1], in, std::string(field) + "(" + std::to_string(i + 1) + ")",
            list[i],
            "the list is searched in order: each entry must exceed the one before (" +
                value_text(list[i - 1]) + ")");
}

}  // namespace

void refuse_value(const textio::FreeReader& in, std::string_view field, std::string_view value,
                  std::string_view rule) {
    throw textio::Fatal(in.name() + ": line " + std::to_string(in.line_number()) + ": " +
                        std::string(field) + " = " + std::string(value) +
                        " refused: " + std::string(rule));
}

// The float and integer overloads differ only in how the value is printed, so an integer such as
// norder appears as a plain whole number.
void require(bool ok, const textio::FreeReader& in, std::string_view field, float value,
             std::string_view rule) {
    if (!ok) refuse_value(in, field, value_text(value), rule);
}

void require(bool ok, const textio::FreeReader& in, std::string_view field, int32_t value,
             std::string_view rule) {
    if (!ok) refuse_value(in, field, std::to_string(value), rule);
}

void require_distance(const textio::FreeReader& in, std::string_view field, float r) {
    require(r > 0.0f && r <= kMaxDistanceKm, in, field, r,
            "a distance must be positive and at most 20000 km (spreading and Q take r > 0)");
}

// At 14.9 the exponent is 22.35 + 16.05 = 38.4, or 2.5e38, just under the largest float (3.4e38).
// At -35 it is -36.45, or 3.5e-37, still above the smallest normal float (1.2e-38).
void require_magnitude(const textio::FreeReader& in, std::string_view field, float amag) {
    require(amag >= kMinMagnitude && amag <= kMaxMagnitude, in, field, amag,
            "a moment magnitude must lie from -35 to 14.9, where the moment 10^(1.5 amag + "
            "16.05) dyne-cm is a finite real");
}

// Two tests, so that a zero or negative period gets the plain message and only a tiny positive one
// gets the explanation about overflow. At the limit of 1e-9 s, (1/T)^4 is 1e36.
void require_period(const textio::FreeReader& in, std::string_view field, float period) {
    require(period > 0.0f, in, field, period, "an oscillator period (s) must be positive");
    require(period >= kMinOscillatorPeriod, in, field, period,
            "an oscillator period must be at least 1e-9 s: the oscillator response takes "
            "(1/T)^4, which leaves the 32-bit reals below 7.4e-10 s");
}

float far_field_distance(const ParameterSet& p) {
    if (p.source_shape_params.numsource == 9 || !(p.rv.fup > 0.0f)) return 0.0f;
    return p.const_params.beta / p.rv.fup;
}

std::string far_field_rule(float r_min) {
    return "the point source's spectrum holds in the far field, beyond one wavelength "
           "beta/fup =" +
           textio::free_format(r_min) + " km of the shortest wave of the spectral integrals";
}

// A distance equal to r_min is accepted, and an r_min of 0 lets any positive distance through.
void require_far_field(const textio::FreeReader& in, std::string_view field, float r, float r_min) {
    require(r >= r_min, in, field, r, far_field_rule(r_min));
}

void require_damping(const textio::FreeReader& in, std::string_view field, float damp) {
    require(damp > 0.0f && damp < 1.0f, in, field, damp,
            "the fractional damping of an oscillator must lie between 0 and 1, both excluded");
}

// When several values on the line are bad, the refusal names the first in this order, which is
// also the order in which they are read.
void check_velocity_and_density(const textio::FreeReader& in, const ParameterSet& p) {
    const auto& c = p.const_params;
    positive(in, "rho", c.rho, "a density (g/cm^3)");
    positive(in, "beta", c.beta, "a shear-wave velocity (km/s)");
    positive(in, "prtitn", c.prtitn, "the partition factor");
    positive(in, "rtp", c.rtp, "the radiation pattern");
    positive(in, "fs", c.fs, "the free-surface factor");
}

void check_source_shape(const textio::FreeReader& in, const ParameterSet& p) {
    const auto& shape = p.source_shape_params;
    non_negative(in, "pf", shape.pf, "a spectral-shape exponent");
    non_negative(in, "pd", shape.pd, "a spectral-shape exponent");
}

// Depends on numsource, so the source shape group must be read before this one. For other source
// models stressc and fbdfa are not looked at and may hold anything, zero included.
void check_source_scaling(const textio::FreeReader& in, const ParameterSet& p) {
    const auto& shape = p.source_shape_params;
    const auto& scale = p.source_scale_params;
    // Only the single-corner and Joyner models scale their corners with the stress.
    if (shape.numsource == 1 || shape.numsource == 2)
        positive(in, "stressc", scale.stressc, "the stress (bars) of source models 1 and 2");
    // model 2's second corner is fb = fbdfa * fa
    if (shape.numsource == 2)
        positive(in, "fbdfa", scale.fbdfa, "the ratio fb/fa of source model 2");
}

void check_reference_distance(const textio::FreeReader& in, const ParameterSet& p) {
    positive(in, "r_ref", p.gsprd_params.r_ref, "the reference distance (km)");
}

// Looks at entry i and the one before it only, so it has to be called for each entry in turn. The
// sign is tested first: a negative distance is reported as such and not as out of order.
void check_spreading_segment(const textio::FreeReader& in, const ParameterSet& p, int32_t i) {
    const auto& g = p.gsprd_params;
    positive(in, "rlow(" + std::to_string(i + 1) + ")", g.rlow[i],
             "a segment's starting distance (km)");
    increasing(in, "rlow", g.rlow.data(), i);
}

// The exponents s1 and s2 are not restricted here and may be zero or negative.
void check_q(const textio::FreeReader& in, const ParameterSet& p) {
    const auto& q = p.q_params;
    positive(in, "fr1", q.fr1, "a reference frequency of Q (Hz)");
    positive(in, "Qr1", q.Qr1, "Q");
    positive(in, "ft1", q.ft1, "a transition frequency of Q (Hz)");
    positive(in, "ft2", q.ft2, "a transition frequency of Q (Hz)");
    positive(in, "fr2", q.fr2, "a reference frequency of Q (Hz)");
    positive(in, "qr2", q.qr2, "Q");
    positive(in, "c_q", q.c_q, "the velocity of the Q model (km/s)");
}

void check_source_duration(const textio::FreeReader& in, const ParameterSet& p) {
    non_negative(in, "w_fa", p.source_dur_params.w_fa, "a weight of the source duration");
    non_negative(in, "w_fb", p.source_dur_params.w_fb, "a weight of the source duration");
}

// Unlike a spreading segment, the first knot may lie at distance 0; the second must then be
// greater than 0. Durations may be zero and need not increase.
void check_duration_knot(const textio::FreeReader& in, const ParameterSet& p, int32_t i) {
    const auto& pd = p.path_dur_params;
    const std::string k = "(" + std::to_string(i + 1) + ")";
    non_negative(in, "rdur" + k, pd.rdur[i], "a knot distance (km)");
    non_negative(in, "dur" + k, pd.dur[i], "a path duration (s)");
    increasing(in, "rdur", pd.rdur.data(), i);
}

// Both values must be above zero because the interpolation takes logarithms; only the frequencies
// have to increase, and the amplifications may rise or fall.
void check_site_amplification(const textio::FreeReader& in, const ParameterSet& p, int32_t i) {
    const auto& sa = p.site_amp_params;
    const std::string k = "(" + std::to_string(i + 1) + ")";
    positive(in, "famp" + k, sa.famp[i], "a frequency of the site amplification (Hz)");
    positive(in, "amp" + k, sa.amp[i], "a site amplification (interpolated in log)");
    increasing(in, "famp", sa.famp.data(), i);
}

void check_diminution(const textio::FreeReader& in, const ParameterSet& p) {
    const auto& dm = p.site_dimin_params;
    positive(in, "fm", dm.fm, "the fmax of the high-cut filter (Hz)");
    non_negative(in, "akappa", dm.akappa, "kappa (s)");
    // kappa(M) = akappa + dkappadmag (M - amagkref) over the magnitudes a run may take: the
    // diminution exp(-pi kappa f) must stay a 32-bit real at the lowest frequency of the
    // spectral integrals, |kappa| <= -ln(FLT_MIN) / (pi 0.001 Hz) = 27800 s.
    const double kappa_max = -std::log(static_cast<double>(std::numeric_limits<float>::min())) /
                             (4.0 * std::atan(1.0) * kLowestIntegralFrequency);
    // kappa is linear in magnitude, so if it stays within the limit at both ends of the magnitude
    // range it does so everywhere between. With akappa = 0.04, dkappadmag = 1000 and amagkref = 6,
    // amag = -35 gives about -41000 s, which is refused.
    for (const float amag : {kMinMagnitude, kMaxMagnitude}) {
        const double kappa = static_cast<double>(dm.akappa) +
                             static_cast<double>(dm.dkappadmag) *
                                 (static_cast<double>(amag) - static_cast<double>(dm.amagkref));
        if (std::fabs(kappa) <= kappa_max) continue;
        // Names the field that drives the excess: with a slope of zero kappa equals akappa at each
        // magnitude, so akappa is blamed; otherwise the slope is.
        const bool by_slope = dm.dkappadmag != 0.0f;
        refuse_value(in, by_slope ? "dkappadmag" : "akappa",
                     value_text(by_slope ? dm.dkappadmag : dm.akappa),
                     "kappa = akappa + dkappadmag (amag - amagkref) reaches" +
                         textio::free_format(static_cast<float>(kappa)) +
                         " s at amag =" + textio::free_format(amag) +
                         "; from amag -35 to 14.9 it must stay within 27800 s in size, beyond "
                         "which exp(-pi kappa f) leaves the 32-bit reals at 0.001 Hz, the "
                         "lowest frequency of the spectral integrals");
    }
}

// Zero is allowed for both the corner and the order, so a model without a low-cut filter passes.
void check_lowcut(const textio::FreeReader& in, const ParameterSet& p) {
    const auto& lc = p.lowcut_filter__params;
    non_negative(in, "fcut", lc.fcut, "the corner of the low-cut filter (Hz; 0 for none)");
    require(lc.norder >= 0, in, "norder", lc.norder,
            "the order of the low-cut filter must not be negative");
}

// The bounds of amp_cutoff are excluded, while osc_crrctn takes the whole numbers 0, 1 and 2 as a
// choice of method.
void check_rv(const textio::FreeReader& in, const ParameterSet& p) {
    const auto& rv = p.rv;
    positive(in, "zup", rv.zup, "the upper limit of the peak-factor integral");
    positive(in, "eps_int", rv.eps_int, "the accuracy of the spectral integrals");
    require(rv.amp_cutoff > 0.0f && rv.amp_cutoff < 1.0f, in, "amp_cutoff", rv.amp_cutoff,
            "the filter level that sets fup must lie between 0 and 1, both excluded");
    require(rv.osc_crrctn >= 0 && rv.osc_crrctn <= 2, in, "osc_crrctn", rv.osc_crrctn,
            "the oscillator correction must be 0, 1 or 2");
}

void check_window(const textio::FreeReader& in, const ParameterSet& p) {
    const auto& w = p.wind_params;
    require(w.indxwind == 0 || w.indxwind == 1, in, "indxwind", w.indxwind,
            "the window must be 0 (box) or 1 (exponential)");
    require(w.taper >= 0.0f && w.taper <= 1.0f, in, "taper", w.taper,
            "the taper of the box window is a fraction from 0 to 1");
    // The remaining values shape only the exponential window. With indxwind = 0 they are ignored,
    // so a box window may come with eps_w = 0; taper is checked for both windows.
    if (w.indxwind == 1) {
        require(w.eps_w > 0.0f && w.eps_w < 1.0f, in, "eps_w", w.eps_w,
                "the peak of the exponential window lies between 0 and 1 of its length, "
                "both excluded");
        require(w.eta_w > 0.0f && w.eta_w < 1.0f, in, "eta_w", w.eta_w,
                "the window's level at its end lies between 0 and 1, both excluded");
        positive(in, "f_tb2te", w.f_tb2te, "the window length over the duration");
        positive(in, "f_te_xtnd", w.f_te_xtnd, "the extension of the window");
    }
}

// A tshift of zero is accepted, but a zero duration factor or time step is not. The seed is not
// restricted here.
void check_timing(const textio::FreeReader& in, const ParameterSet& p) {
    const auto& td = p.tdsim_params;
    positive(in, "dur_fctr", td.dur_fctr, "the duration factor");
    positive(in, "dt", td.dt, "the time step (s)");
    non_negative(in, "tshift", td.tshift, "the lead before the noise (s)");
    require(td.nsims >= 1, in, "nsims", td.nsims, "at least one record must be simulated");
    require(td.iran_type == 0 || td.iran_type == 1, in, "iran_type", td.iran_type,
            "the noise must be 0 (Gaussian) or 1 (uniform)");
}

}  // namespace korva
