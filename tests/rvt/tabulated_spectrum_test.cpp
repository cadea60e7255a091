// Moments and peaks of tabulated spectra: closed forms for power laws and for white noise
// through the oscillator, the interpolant's shape, coarse against fine tabulation, and the
// agreement with the engine's own adaptive moments of the model spectrum.
#include "rvt/tabulated_spectrum.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "rv_subs/gm_rv.hpp"
#include "rv_subs/peak_calculators.hpp"
#include "rvt/response_spectrum.hpp"
#include "rvt/spectrum_files.hpp"
#include "rvtdsubs/source.hpp"
#include "rvtdsubs/spect_amp.hpp"

namespace {

using korva::OscCorrection;
using korva::PeakCalculator;
using korva::RvMoments;
using korva::rvt::LogLogSpectrum;
using korva::rvt::MomentNodes;

const double kPi = 4.0 * std::atan(1.0);

std::vector<double> log_spaced(double lo, double hi, double per_decade) {
    const auto n = static_cast<int>(std::ceil(std::log10(hi / lo) * per_decade));
    std::vector<double> f(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        f[static_cast<std::size_t>(i)] = lo * std::pow(hi / lo, double(i) / n);
    return f;
}

double moment(const RvMoments& m, int k) {
    return k == 0 ? m.m0 : k == 1 ? m.m1 : k == 2 ? m.m2 : m.m4;
}

// A power law A = c f^p is a straight line in log-log: the monotone cubic reproduces it,
// and m_k = 2 c^2 (2 pi)^k (f2^q - f1^q)/q with q = 2p + k + 1 (ln(f2/f1) for q = 0).
TEST(TabulatedMoments, PowerLawsGiveTheClosedForm) {
    constexpr double kRelTol = 1e-11;  // Gauss-Legendre on exp(q ln f): rounding only
    const double c = 3.0, f1 = 0.05, f2 = 40.0;
    for (double p : {-1.0, 0.0, 1.5, 2.0}) {
        const std::vector<double> f = log_spaced(f1, f2, 7);
        std::vector<double> a;
        for (double x : f) a.push_back(c * std::pow(x, p));
        const LogLogSpectrum s(f, a);
        EXPECT_NEAR(s(0.3), c * std::pow(0.3, p), 1e-12 * c * std::pow(0.3, p)) << "p " << p;
        const RvMoments m = MomentNodes(s, 0.05).ground();
        for (int k : {0, 1, 2, 4}) {
            const double q = 2.0 * p + k + 1.0;
            const double integral =
                q == 0.0 ? std::log(f2 / f1) : (std::pow(f2, q) - std::pow(f1, q)) / q;
            const double expect = 2.0 * c * c * std::pow(2.0 * kPi, k) * integral;
            EXPECT_NEAR(moment(m, k), expect, kRelTol * expect) << "p " << p << " k " << k;
        }
    }
}

// White noise through the oscillator: integral from 0 to inf of |H|^2 df = pi fn/(4 damp),
// and the same for (f/fn)^2 |H|^2 (x -> 1/x). On the band [fn/1000, 1000 fn] the tails
// missing are f1 (below) and fn^4/(3 f2^3) (above) for m0, fn^4/f2 (above) for m2/(2 pi)^2.
TEST(TabulatedMoments, WhiteNoiseThroughTheOscillator) {
    constexpr double kRelTol = 1e-7;  // the rule's error on the resonance (header)
    for (double damp : {0.02, 0.05, 0.10}) {
        for (double fn : {0.1, 1.0, 30.0}) {
            const double f1 = fn / 1000.0, f2 = fn * 1000.0;
            const std::vector<double> f = log_spaced(f1, f2, 5);
            const std::vector<double> a(f.size(), 1.0);
            const RvMoments m = MomentNodes(LogLogSpectrum(f, a), damp).oscillator(fn, damp);
            const double full = kPi * fn / (4.0 * damp);
            const double m0 = 2.0 * (full - f1 - std::pow(fn, 4) / (3.0 * std::pow(f2, 3)));
            const double m2 = 2.0 * 4.0 * kPi * kPi * (fn * fn * full - std::pow(fn, 4) / f2);
            EXPECT_NEAR(m.m0, m0, kRelTol * m0) << "damp " << damp << " fn " << fn;
            EXPECT_NEAR(m.m2, m2, kRelTol * m2) << "damp " << damp << " fn " << fn;
        }
    }
}

// Monotone data give a monotone curve: no value between two points leaves their range
// (a spectrum with a step, where an ordinary cubic spline overshoots).
TEST(TabulatedMoments, NoOvershootAtASteepStep) {
    const std::vector<double> f = {0.1, 0.2, 0.4, 0.8, 1.6, 3.2, 6.4};
    const std::vector<double> a = {1.0, 1.0, 1.0, 100.0, 100.0, 100.0, 100.0};
    const LogLogSpectrum s(f, a);
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
        for (int j = 1; j < 20; ++j) {
            const double x = f[i] * std::pow(f[i + 1] / f[i], j / 20.0);
            const double v = s(x);
            EXPECT_GE(v, std::min(a[i], a[i + 1]) * (1 - 1e-14)) << x;
            EXPECT_LE(v, std::max(a[i], a[i + 1]) * (1 + 1e-14)) << x;
        }
    }
}

// A smooth spectrum (omega-squared source, corner 0.5 Hz, kappa 0.035 s) tabulated at 20
// and at 512 points per decade gives the same peaks within 1e-3, for every calculator,
// correction and damping, periods 0.01 to 10 s.
TEST(TabulatedMoments, CoarseAndFineTabulationsAgree) {
    constexpr double kRelTolPeak = 1e-3;
    const auto smooth = [](double f) {
        const double w = 2.0 * kPi * f;
        return 50.0 * w * w / (1.0 + std::pow(f / 0.5, 2)) * std::exp(-kPi * 0.035 * f) /
               (2.0 * kPi * 2.0 * kPi);
    };
    const auto tabulate = [&](double per_decade, std::vector<double>& f, std::vector<double>& a) {
        f = log_spaced(0.01, 62.8, per_decade);
        a.clear();
        for (double x : f) a.push_back(smooth(x));
    };
    std::vector<double> fc, ac, ff, af;
    tabulate(20, fc, ac);
    tabulate(512, ff, af);
    const std::vector<double> periods = log_spaced(0.01, 10.0, 8);
    double worst = 0.0;
    for (PeakCalculator calc : {PeakCalculator::clh56, PeakCalculator::d64, PeakCalculator::v75,
                                PeakCalculator::dk85, PeakCalculator::tm87}) {
        for (OscCorrection corr : {OscCorrection::none, OscCorrection::bj84, OscCorrection::lp99}) {
            for (double damp : {0.02, 0.05, 0.10}) {
                const korva::rvt::RvtSettings s{damp, calc, corr, 1};
                const auto coarse = korva::rvt::fa2psa(fc, ac, 8.0, periods, s);
                const auto fine = korva::rvt::fa2psa(ff, af, 8.0, periods, s);
                const std::string where = std::string(korva::peak_calculator_name(calc)) + " " +
                                          std::string(korva::osc_correction_name(corr)) + " damp " +
                                          std::to_string(damp);
                EXPECT_NEAR(coarse.pga.peak / fine.pga.peak, 1.0, kRelTolPeak) << where;
                for (std::size_t i = 0; i < periods.size(); ++i) {
                    const double d = std::fabs(coarse.psa[i].peak / fine.psa[i].peak - 1.0);
                    worst = std::max(worst, d);
                    EXPECT_LE(d, kRelTolPeak) << where << " T " << periods[i];
                }
            }
        }
    }
    std::cout << "largest coarse/fine difference " << worst << '\n';
}

// The model's own spectrum (examples/wna-generic-rock.params, M 6.5, 20 km), tabulated at
// 512 points per decade from 0.01 Hz to fup, against the engine's own peaks of the same
// model (gm_rv with the same calculator and correction: what peakcalc prints, with
// --peak-calculator for the others). Within 3e-3 at every period from 0.01 s to 10 s and
// 1e-3 in the median, dampings 0.02, 0.05, 0.10.
TEST(TabulatedMoments, ModelSpectrumAgreesWithTheAdaptiveEngine) {
    constexpr double kRelTolEach = 3e-3;
    constexpr double kRelTolMedian = 1e-3;
    korva::ParameterSet p{};
    korva::rvt::read_model(p, KORVA_SOURCE_DIR "/examples/wna-generic-rock.params");
    p.magdist.amag = 6.5f;
    p.magdist.r = 20.0f;
    p.rs.damp = 0.05f;
    const float durex = korva::rvt::model_duration(p, 6.5f, 20.0f);
    korva::spect_scale(p);
    korva::const_am0_gsprd(p);
    p.const_params.igm_or_osc = 1;
    p.const_params.idisvelacc = 2;
    std::vector<double> f, a;
    for (double x : log_spaced(0.01, p.rv.fup, 512)) {
        const float xf = static_cast<float>(x);
        if (!f.empty() && double(xf) <= f.back()) continue;
        f.push_back(xf);
        a.push_back(static_cast<double>(korva::spect_amp(p, xf)));
    }
    std::vector<double> periods;
    for (double t : log_spaced(0.01, 10.0, 6)) periods.push_back(static_cast<float>(t));
    const float twopi = static_cast<float>(8.0 * std::atan(1.0));
    double worst = 0.0, worst_median = 0.0;
    for (int code : {0, 1, 2}) {
        p.rv.osc_crrctn = code;
        const OscCorrection corr = korva::osc_correction_of_code(code);
        for (PeakCalculator calc : {PeakCalculator::clh56, PeakCalculator::d64, PeakCalculator::v75,
                                    PeakCalculator::dk85, PeakCalculator::tm87}) {
            for (float damp : {0.02f, 0.05f, 0.10f}) {
                const korva::rvt::RvtSettings s{damp, calc, corr, 1};
                const auto tab = korva::rvt::fa2psa(f, a, durex, periods, s);
                std::vector<double> diff;
                const std::string where = std::string(korva::peak_calculator_name(calc)) +
                                          " osc_crrctn " + std::to_string(code) + " damp " +
                                          std::to_string(damp);
                // the engine's peaks with this calculator (peakcalc --peak-calculator)
                p.rv.peak_calc = static_cast<int32_t>(calc);
                p.const_params.igm_or_osc = 1;
                p.const_params.idisvelacc = 2;
                float pga = 0.0f;
                korva::gm_rv(p, pga);
                diff.push_back(std::fabs(tab.pga.peak / pga - 1.0));
                EXPECT_LE(diff.back(), kRelTolEach) << where << " pga";
                for (std::size_t i = 0; i < periods.size(); ++i) {
                    p.const_params.igm_or_osc = 2;
                    p.rs.perosc = static_cast<float>(periods[i]);
                    p.rs.damp = damp;
                    float psv = 0.0f;
                    korva::gm_rv(p, psv);
                    const double psa = double(twopi / p.rs.perosc) * psv;
                    diff.push_back(std::fabs(tab.psa[i].peak / psa - 1.0));
                    EXPECT_LE(diff.back(), kRelTolEach) << where << " T " << periods[i];
                }
                std::sort(diff.begin(), diff.end());
                EXPECT_LE(diff[diff.size() / 2], kRelTolMedian) << where;
                worst = std::max(worst, diff.back());
                worst_median = std::max(worst_median, diff[diff.size() / 2]);
            }
        }
    }
    std::cout << "largest difference from the adaptive engine " << worst << ", largest median "
              << worst_median << '\n';
}

}  // namespace
