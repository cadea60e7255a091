/*
 * Converts calculator and correction names to enumerators and back, and computes one peak from
 * spectral moments. rv_peak takes the rms over a duration lengthened for the oscillator,
 * integrates a peak factor from the bandwidth and the number of extrema, and returns their product
 * with the intermediate values. No state is kept between calls.
 */
#include "rvt/peak_stub.hpp"

#include <cmath>

namespace korva {

// Names match exactly, case included; an unknown one gives nullopt for the caller to report.
std::optional<PeakCalculator> peak_calculator_from_name(std::string_view name) {
    if (name == "clh56") return PeakCalculator::clh56;
    if (name == "d64") return PeakCalculator::d64;
    if (name == "v75") return PeakCalculator::v75;
    if (name == "dk85") return PeakCalculator::dk85;
    if (name == "tm87") return PeakCalculator::tm87;
    return std::nullopt;
}
std::string_view peak_calculator_name(PeakCalculator c) {
    switch (c) {
        case PeakCalculator::clh56:
            return "clh56";
        case PeakCalculator::d64:
            return "d64";
        case PeakCalculator::v75:
            return "v75";
        case PeakCalculator::dk85:
            return "dk85";
        case PeakCalculator::tm87:
            return "tm87";
    }
    return "";
}
std::optional<OscCorrection> osc_correction_from_name(std::string_view name) {
    if (name == "none") return OscCorrection::none;
    if (name == "bj84") return OscCorrection::bj84;
    if (name == "lp99") return OscCorrection::lp99;
    return std::nullopt;
}
std::string_view osc_correction_name(OscCorrection c) {
    switch (c) {
        case OscCorrection::none:
            return "none";
        case OscCorrection::bj84:
            return "bj84";
        case OscCorrection::lp99:
            return "lp99";
    }
    return "";
}

RvPeak rv_peak(PeakCalculator, OscCorrection corr, const RvMoments& m, double durex, double fosc,
               double damping) {
    const double twopi = 8.0 * std::atan(1.0);
    double trms = durex;
    const double deltay = std::sqrt(std::max(0.0, 1.0 - m.m1 * m.m1 / (m.m0 * m.m2)));
    if (fosc > 0.0) {
        const double t_osc = 1.0 / (twopi * damping * fosc);
        const double gamma = fosc * durex;
        double a = 1.0, b = 0.0;
        if (corr == OscCorrection::bj84) {
            a = 1.0 / 3.0;
            b = gamma * gamma * gamma;
        } else if (corr == OscCorrection::lp99) {
            a = deltay * std::sqrt(twopi);
            b = gamma * gamma;
        }
        // With bj84, fosc = 1 Hz, damping 0.05 and durex = 10 s: t_osc = 3.18 s and b = 1000, so
        // trms = 10 + 3.18 * 1000 / 1000.33 = 13.18 s. With none, b = 0 leaves trms at durex.
        trms = durex + t_osc * b / (a + b);
    }
    const double arms = std::sqrt(m.m0 / trms);
    // If rounding put xi above 1, the base of the pow below would be negative near z = 0 and a
    // non-integer nx would give NaN.
    const double xi = std::min(1.0, m.m2 / std::sqrt(m.m0 * m.m4));
    const double fe = std::sqrt(m.m4 / m.m2) / twopi;
    double nx = 2.0 * fe * durex;
    if (nx <= 1.0) nx = 1.002;
    // For large z the integrand is close to nx xi exp(-z^2); the integral is cut where that has
    // fallen to 1e-18.
    const double zmax = std::sqrt(std::log(nx * xi / 1e-18));
    // Simpson's rule needs an even number of intervals.
    const int n = 4000;
    const double h = zmax / n;
    double s = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double z = i * h;
        const double v = 1.0 - std::pow(1.0 - xi * std::exp(-z * z), nx);
        s += v * (i == 0 || i == n ? 1.0 : (i % 2 ? 4.0 : 2.0));
    }
    const double pf = std::sqrt(2.0) * s * h / 3.0;
    return {arms * pf, pf, arms, trms, nx};
}

}  // namespace korva
