// The peak calculators of random vibration: closed forms at chosen numbers of crossings and
// bandwidths, the two integrals against a quadrature written here, the limits, the rms
// durations of the oscillator corrections, and the engine's use of a calculator.
#include "rv_subs/peak_calculators.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "example_model.hpp"
#include "rv_subs/gm_rv.hpp"
#include "rv_subs/spectral_moments.hpp"

namespace {

using korva::OscCorrection;
using korva::PeakCalculator;
using korva::RvMoments;

const double kPi = std::acos(-1.0);
// The closed forms evaluated by rv_peak in double: a few roundings from the values below.
constexpr double kRelTolClosedForm = 1e-11;
// The adaptive Gauss-Kronrod integrals against the composite Simpson rule below.
constexpr double kRelTolIntegral = 1e-9;

// Moments with f_c = 1 Hz, the given delta and xi: m0 = 1, m2 = (2 pi)^2,
// m1 = sqrt((1 - delta^2) m0 m2), m4 = m2^2/(xi^2 m0). With durex = N_z/2 there are N_z
// zero crossings.
RvMoments moments_for(double delta, double xi) {
    const double m2 = 4.0 * kPi * kPi;
    return {1.0, std::sqrt((1.0 - delta * delta) * m2), m2, m2 * m2 / (xi * xi)};
}

// Composite Simpson rule on [0, upper] with n (even) intervals.
double simpson(const std::function<double(double)>& f, double upper, int n) {
    const double h = upper / n;
    double s = f(0.0) + f(upper);
    for (int i = 1; i < n; ++i) s += (i % 2 == 1 ? 4.0 : 2.0) * f(i * h);
    return s * h / 3.0;
}

// Der Kiureghian's distribution of the peak, written out here from the published form:
// F(x) = (1 - e^(-x^2/2)) exp[-N_z e^(-x^2/2) (1 - e^(-sqrt(pi/2) delta^1.2 x))
//        / (1 - e^(-x^2/2))].
double v75_by_simpson(double nz, double delta) {
    const double de = std::pow(delta, 1.2);
    const auto one_minus_f = [&](double x) {
        if (x == 0.0) return 1.0;
        const double a = std::exp(-x * x / 2.0);
        const double f =
            (1.0 - a) *
            std::exp(-nz * a * (1.0 - std::exp(-std::sqrt(kPi / 2.0) * de * x)) / (1.0 - a));
        return 1.0 - f;
    };
    return simpson(one_minus_f, 14.0, 200000);
}

// sqrt(2) * integral [1 - (1 - xi e^(-z^2))^nx] dz.
double clh56_by_simpson(double nx, double xi) {
    const auto g = [&](double z) { return 1.0 - std::pow(1.0 - xi * std::exp(-z * z), nx); };
    return std::sqrt(2.0) * simpson(g, 10.0, 200000);
}

// Hand-computed with Python's math module from the closed forms: held = max(N_z, 1.33),
// Davenport x + 0.5772156649/x with x = sqrt(2 ln n), dk85's and tm87's effective counts
// (1.63 delta^0.45 - 0.38) N_z, dk85's max(2.1, 2 delta N_z) for delta <= 0.1.
struct ClosedFormCase {
    double nz, delta;
    double d64_n, d64_pf, dk85_n, dk85_pf, tm87_n, tm87_pf;
};
const ClosedFormCase kClosedForms[] = {
    // N_z below the hold: every count is 1.33
    {1.0, 0.5, 1.33, 1.519521344082, 1.33, 1.519521344082, 1.33, 1.519521344082},
    // narrow band: dk85 at its floor 2.1, tm87's count negative and held
    {10, 0.05, 10, 2.414943101336, 2.1, 1.691992436379, 1.33, 1.519521344082},
    {10, 0.3, 10, 2.414943101336, 5.681830097, 2.173676410607, 5.681830097, 2.173676410607},
    // at delta = 0.1 dk85 takes 2 delta N_z, tm87 its power law
    {100, 0.1, 100, 3.225049772520, 20, 2.683561931191, 19.83458245, 2.680494113519},
    {100, 0.5, 100, 3.225049772520, 81.32298422, 3.160563771520, 81.32298422, 3.160563771520},
    {100, 0.69, 100, 3.225049772520, 99.93348058, 3.224844249246, 99.93348058, 3.224844249246},
    // broad band: dk85 takes N_z, tm87's power law exceeds 1
    {1000, 0.8, 1000, 3.872216175534, 1000, 3.872216175534, 1094.273634, 3.895372796765},
    {50, 0.02, 50, 3.003508145603, 2.1, 1.691992436379, 1.33, 1.519521344082},
};

TEST(PeakCalculators, ClosedFormsAtChosenCrossingsAndBandwidths) {
    for (const ClosedFormCase& c : kClosedForms) {
        const RvMoments m = moments_for(c.delta, 0.9);
        const double durex = c.nz / 2.0;
        struct Want {
            PeakCalculator calc;
            double n, pf;
        };
        for (const Want& w : {Want{PeakCalculator::d64, c.d64_n, c.d64_pf},
                              Want{PeakCalculator::dk85, c.dk85_n, c.dk85_pf},
                              Want{PeakCalculator::tm87, c.tm87_n, c.tm87_pf}}) {
            const std::string at = std::string(korva::peak_calculator_name(w.calc)) +
                                   " N_z=" + std::to_string(c.nz) +
                                   " delta=" + std::to_string(c.delta);
            // ground motion: no correction, no non-stationarity factor, trms = durex
            const korva::RvPeak r =
                korva::rv_peak(w.calc, OscCorrection::bj84, m, durex, 0.0, 0.05);
            EXPECT_NEAR(r.crossings, w.n, 1e-8 * w.n) << at;
            EXPECT_NEAR(r.peak_factor, w.pf, kRelTolClosedForm * w.pf) << at;
            EXPECT_DOUBLE_EQ(r.trms, durex) << at;
            EXPECT_NEAR(r.arms, std::sqrt(1.0 / durex), 1e-15) << at;
            EXPECT_NEAR(r.peak, r.arms * r.peak_factor, 1e-15 * r.peak) << at;
        }
    }
}

TEST(PeakCalculators, IntegralsAgreeWithAnIndependentQuadrature) {
    for (double nz : {1.33, 3.0, 30.0, 1000.0, 1e6}) {
        for (double delta : {0.05, 0.3, 0.6, 0.95}) {
            const double want = v75_by_simpson(nz, delta);
            EXPECT_NEAR(korva::vanmarcke_peak_factor(nz, delta), want, kRelTolIntegral * want)
                << "v75 N_z=" << nz << " delta=" << delta;
            // through rv_peak: N_z crossings from the moments and durex
            const korva::RvPeak r = korva::rv_peak(PeakCalculator::v75, OscCorrection::none,
                                                   moments_for(delta, 0.5), nz / 2.0, 0, 0);
            EXPECT_NEAR(r.peak_factor, want, 1e-8 * want) << "v75 N_z=" << nz;
        }
    }
    for (double nx : {1.002, 4.0, 50.0, 5000.0}) {
        for (double xi : {0.1, 0.5, 0.9, 1.0}) {
            const double want = clh56_by_simpson(nx, xi);
            EXPECT_NEAR(korva::clh56_peak_factor(nx, xi), want, kRelTolIntegral * want)
                << "clh56 nx=" << nx << " xi=" << xi;
        }
    }
}

TEST(PeakCalculators, ClosedFormsOfTheCartwrightLonguetHigginsFactor) {
    // nx = 1: sqrt(2) integral xi e^(-z^2) dz = xi sqrt(pi/2); nx = 2:
    // sqrt(2) [xi sqrt(pi) - xi^2 sqrt(pi/2)/2] = sqrt(2 pi) xi - xi^2 sqrt(pi)/2.
    for (double xi : {0.2, 0.7, 1.0}) {
        EXPECT_NEAR(korva::clh56_peak_factor(1.0, xi), xi * std::sqrt(kPi / 2.0), 1e-12);
        EXPECT_NEAR(korva::clh56_peak_factor(2.0, xi),
                    std::sqrt(2.0 * kPi) * xi - xi * xi * std::sqrt(kPi) / 2.0, 1e-12);
    }
    // Through rv_peak: nx at most 1 is 1.002 extrema, and xi above 1 (rounding) is 1.
    const RvMoments m = moments_for(0.3, 1.0);
    const korva::RvPeak r =
        korva::rv_peak(PeakCalculator::clh56, OscCorrection::none, m, 0.4, 0, 0);
    EXPECT_DOUBLE_EQ(r.crossings, 1.002);
    EXPECT_NEAR(r.peak_factor, korva::clh56_peak_factor(1.002, 1.0), 1e-15);
}

// For a narrow-band process (xi = 1 for clh56, small delta for v75) the two approach each
// other as N_z grows, and d64 is the asymptote of both.
TEST(PeakCalculators, NarrowBandLimits) {
    const double counts[] = {10.0, 100.0, 1e3, 1e4, 1e6, 1e8, 1e12};
    for (double delta : {0.1, 0.2, 0.3}) {
        double gap_v_c = 1.0, gap_c_d = 1.0, gap_v_d = 1.0;
        for (double n : counts) {
            const double c = korva::clh56_peak_factor(n, 1.0);
            const double v = korva::vanmarcke_peak_factor(n, delta);
            const double d = korva::davenport_peak_factor(n);
            EXPECT_LT(std::abs(v / c - 1.0), gap_v_c) << "delta=" << delta << " N_z=" << n;
            EXPECT_LT(std::abs(c / d - 1.0), gap_c_d) << "N_z=" << n;
            EXPECT_LT(std::abs(v / d - 1.0), gap_v_d) << "delta=" << delta << " N_z=" << n;
            gap_v_c = std::abs(v / c - 1.0);
            gap_c_d = std::abs(c / d - 1.0);
            gap_v_d = std::abs(v / d - 1.0);
        }
        EXPECT_LT(gap_v_c, 0.015) << delta;
        EXPECT_LT(gap_c_d, 5e-4);
        EXPECT_LT(gap_v_d, 0.015) << delta;
    }
    // Without any clumping (delta = 1, every crossing independent) v75 is close to d64 from
    // N_z of a few hundred on.
    EXPECT_NEAR(korva::vanmarcke_peak_factor(1e4, 1.0) / korva::davenport_peak_factor(1e4), 1.0,
                5e-3);
}

// trms = durex + T_o B/(A + B), T_o = 1/(2 pi damping fosc), gamma = fosc durex; values
// from Python's math module.
TEST(PeakCalculators, RmsDurationOfTheOscillatorCorrections) {
    struct Case {
        OscCorrection corr;
        double durex, fosc, delta, want;
    };
    const Case cases[] = {
        {OscCorrection::none, 10.0, 1.0, 0.5, 10.0},
        {OscCorrection::bj84, 10.0, 1.0, 0.5, 13.182038182443758},
        {OscCorrection::lp99, 10.0, 1.0, 0.5, 13.143698444794728},
        {OscCorrection::bj84, 2.0, 0.1, 0.5, 2.7460387957432597},
        {OscCorrection::lp99, 2.0, 0.1, 0.5, 2.984478177419443},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(korva::rms_duration(c.corr, c.durex, c.fosc, 0.05, c.delta), c.want, 1e-12)
            << korva::osc_correction_name(c.corr);
        // through rv_peak, with the delta of the moments; ground motion keeps durex
        const RvMoments m = moments_for(c.delta, 0.8);
        for (PeakCalculator calc : {PeakCalculator::clh56, PeakCalculator::v75}) {
            EXPECT_NEAR(korva::rv_peak(calc, c.corr, m, c.durex, c.fosc, 0.05).trms, c.want, 1e-12);
            EXPECT_DOUBLE_EQ(korva::rv_peak(calc, c.corr, m, c.durex, 0.0, 0.05).trms, c.durex);
        }
    }
    // tm87's factor sqrt(1 - exp(-4 pi damping fosc durex)) for the oscillator only:
    // 0.05, 2 Hz, 5 s gives 0.99906584230885; 0.05, 0.1 Hz, 5 s gives sqrt(1 - e^(-pi/10)).
    const RvMoments m = moments_for(0.5, 0.8);
    for (auto [fosc, factor] : {std::pair{2.0, 0.99906584230885},
                                std::pair{0.1, std::sqrt(1.0 - std::exp(-kPi / 10.0))}}) {
        const korva::RvPeak osc =
            korva::rv_peak(PeakCalculator::tm87, OscCorrection::none, m, 5.0, fosc, 0.05);
        const korva::RvPeak gm =
            korva::rv_peak(PeakCalculator::tm87, OscCorrection::none, m, 5.0, 0.0, 0.05);
        EXPECT_NEAR(osc.peak_factor / gm.peak_factor, factor, 1e-12) << fosc;
    }
}

TEST(PeakCalculators, NamesBothWays) {
    for (PeakCalculator c : {PeakCalculator::clh56, PeakCalculator::d64, PeakCalculator::v75,
                             PeakCalculator::dk85, PeakCalculator::tm87})
        EXPECT_EQ(korva::peak_calculator_from_name(korva::peak_calculator_name(c)), c);
    for (OscCorrection c : {OscCorrection::none, OscCorrection::bj84, OscCorrection::lp99})
        EXPECT_EQ(korva::osc_correction_from_name(korva::osc_correction_name(c)), c);
    for (const char* bad : {"", "CLH56", "v75 ", "vanmarcke", "bt15"})
        EXPECT_EQ(korva::peak_calculator_from_name(bad), std::nullopt) << bad;
    EXPECT_EQ(korva::osc_correction_from_name("bt15"), std::nullopt);
    EXPECT_EQ(korva::osc_correction_of_code(0), OscCorrection::none);
    EXPECT_EQ(korva::osc_correction_of_code(1), OscCorrection::bj84);
    EXPECT_EQ(korva::osc_correction_of_code(2), OscCorrection::lp99);
}

// The engine with rv.peak_calc set, over ordinates from pga to the 10 s oscillator, the
// three corrections of osc_crrctn and three dampings: the peak is rv_peak's from the same
// moments, durex and correction; the by-products of the moments and durations are the
// default's. And the double-precision clh56 against the engine's single-precision factor.
TEST(PeakCalculators, EngineUsesTheChosenCalculator) {
    struct Ordinate {
        int32_t igm_or_osc, idisvelacc;
        float perosc;
    };
    const Ordinate ordinates[] = {{1, 2, 0.0f}, {1, 1, 0.0f}, {2, 0, 0.01f},
                                  {2, 0, 0.1f}, {2, 0, 1.0f}, {2, 0, 10.0f}};
    // the single-precision Romberg integral of a trimmed range against the adaptive
    // double-precision one
    constexpr double kRelTolSinglePrecisionFactor = 1e-4;
    for (const Ordinate o : ordinates) {
        for (int32_t crrctn : {0, 1, 2}) {
            for (float damp : {0.02f, 0.05f, 0.2f}) {
                auto base = rv_test::wna_generic_rock();
                base->magdist.amag = 6.5f;
                base->magdist.r = 20.0f;
                base->rs.damp = damp;
                base->rv.osc_crrctn = crrctn;
                base->const_params.igm_or_osc = o.igm_or_osc;
                base->const_params.idisvelacc = o.idisvelacc;
                base->rs.perosc = o.perosc;
                const bool osc = o.igm_or_osc == 2;
                const std::string where = "per " + std::to_string(o.perosc) + " osc_crrctn " +
                                          std::to_string(crrctn) + " damp " + std::to_string(damp);
                auto ref = std::make_unique<korva::ParameterSet>(*base);
                float ref_peak = 0.0f;
                korva::gm_rv(*ref, ref_peak);
                const RvMoments m{korva::amom_rv(*ref, 0), korva::amom_rv(*ref, 1),
                                  korva::amom_rv(*ref, 2), korva::amom_rv(*ref, 4)};
                const OscCorrection corr = korva::osc_correction_of_code(crrctn);
                const double fosc = osc ? ref->rs.fosc : 0.0;
                for (int32_t calc = 1; calc <= 4; ++calc) {
                    auto p = std::make_unique<korva::ParameterSet>(*base);
                    p->rv.peak_calc = calc;
                    float peak = 0.0f;
                    korva::gm_rv(*p, peak);
                    const korva::RvPeak want = korva::rv_peak(static_cast<PeakCalculator>(calc),
                                                              corr, m, p->misc.durex, fosc, damp);
                    const std::string at = where + " calc " + std::to_string(calc);
                    EXPECT_EQ(peak, static_cast<float>(want.peak)) << at;
                    EXPECT_EQ(p->rv.pk_rms, static_cast<float>(want.peak_factor)) << at;
                    EXPECT_EQ(p->rv.zupusd, 0.0f) << at;
                    EXPECT_EQ(p->rv.nz, ref->rv.nz) << at;
                    EXPECT_EQ(p->rv.nx, ref->rv.nx) << at;
                    EXPECT_EQ(p->rv.xi, ref->rv.xi) << at;
                    EXPECT_EQ(p->misc.durex, ref->misc.durex) << at;
                    EXPECT_EQ(p->misc.domfreq, ref->misc.domfreq) << at;
                    EXPECT_NE(peak, ref_peak) << at;
                    if (calc == static_cast<int32_t>(PeakCalculator::d64)) {
                        EXPECT_NEAR(p->rv.pk_rms, korva::davenport_peak_factor(p->rv.nz),
                                    1e-6 * p->rv.pk_rms)
                            << at;
                    }
                }
                const korva::RvPeak clh =
                    korva::rv_peak(PeakCalculator::clh56, corr, m, ref->misc.durex, fosc, damp);
                EXPECT_NEAR(clh.peak_factor / ref->rv.pk_rms, 1.0, kRelTolSinglePrecisionFactor)
                    << where;
                EXPECT_NEAR(clh.peak / ref_peak, 1.0, kRelTolSinglePrecisionFactor) << where;
                // the engine's 2 pi is a real: the counts a rounding apart
                EXPECT_NEAR(clh.crossings, ref->rv.nx, 1e-6 * ref->rv.nx) << where;
            }
        }
    }
}

}  // namespace
