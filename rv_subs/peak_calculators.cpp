#include "rv_subs/peak_calculators.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "textio/name_table.hpp"

namespace korva {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kEulerGamma = std::numbers::egamma;
// The integrands are cut where they fall below this (their tails are Gaussian).
constexpr double kNegligible = 1e-18;
// Accuracy asked of the adaptive quadrature, relative to the integral.
constexpr double kRelTol = 1e-11;
// Bisections of a piece of the range at most (a piece is then 2^-kMaxDepth of it).
constexpr int kMaxDepth = 30;
// The range is first cut into this many pieces, so that no feature is stepped over.
constexpr int kFirstPieces = 4;

// 15-point Kronrod rule with its embedded 7-point Gauss rule on [-1, 1] (Kronrod nodes
// at odd indices are the Gauss nodes).
constexpr std::array<double, 8> kXgk = {
    0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
    0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
    0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
    0.207784955007898467600689403773245, 0.000000000000000000000000000000000};
constexpr std::array<double, 8> kWgk = {
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
    0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
    0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
constexpr std::array<double, 4> kWg = {
    0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
    0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

// Kronrod estimate of the integral over [a, b] and its error estimate: QUADPACK's
// (200 |K - G|)^1.5 scaled to the interval, realistic for smooth integrands, where
// |K - G| itself is the error of the 7-point rule.
template <class F>
double kronrod15(const F& f, double a, double b, double& err) {
    const double c = 0.5 * (a + b);
    const double h = 0.5 * (b - a);
    const double fc = f(c);
    double k = fc * kWgk[7];
    double g = fc * kWg[3];
    for (int j = 0; j < 7; ++j) {
        const double dx = h * kXgk[j];
        const double s = f(c - dx) + f(c + dx);
        k += kWgk[j] * s;
        if (j % 2 == 1) g += kWg[j / 2] * s;
    }
    const double diff = std::abs((k - g) * h);
    const double scale = std::abs(h) * 2.0;  // the integrands are at most 1
    err = diff == 0.0 ? 0.0 : scale * std::min(1.0, std::pow(200.0 * diff / scale, 1.5));
    return k * h;
}

// Bisects [a, b] (whose estimate and error are given) until each piece meets its share of
// the tolerance.
template <class F>
double refine(const F& f, double a, double b, double whole, double err, double tol, int depth) {
    if (err <= tol || depth >= kMaxDepth) return whole;
    const double c = 0.5 * (a + b);
    double err_left = 0.0;
    double err_right = 0.0;
    const double left = kronrod15(f, a, c, err_left);
    const double right = kronrod15(f, c, b, err_right);
    return refine(f, a, c, left, err_left, 0.5 * tol, depth + 1) +
           refine(f, c, b, right, err_right, 0.5 * tol, depth + 1);
}

// Integral of f over [0, upper]; the tolerance is relative to a first estimate of it.
template <class F>
double integrate(const F& f, double upper) {
    const double piece = upper / kFirstPieces;
    std::array<double, kFirstPieces> value{};
    std::array<double, kFirstPieces> err{};
    double rough = 0.0;
    for (int i = 0; i < kFirstPieces; ++i) {
        value[i] = kronrod15(f, i * piece, (i + 1) * piece, err[i]);
        rough += std::abs(value[i]);
    }
    const double tol = std::max(rough, 1e-300) * kRelTol / kFirstPieces;
    double sum = 0.0;
    for (int i = 0; i < kFirstPieces; ++i)
        sum += refine(f, i * piece, (i + 1) * piece, value[i], err[i], tol, 0);
    return sum;
}

double hold_crossings(double n) { return n < kMinCrossings ? kMinCrossings : n; }

constexpr textio::Named<PeakCalculator> kCalculatorNames[] = {
    {PeakCalculator::clh56, "clh56"}, {PeakCalculator::d64, "d64"},   {PeakCalculator::v75, "v75"},
    {PeakCalculator::dk85, "dk85"},   {PeakCalculator::tm87, "tm87"},
};
constexpr textio::Named<OscCorrection> kCorrectionNames[] = {
    {OscCorrection::none, "none"}, {OscCorrection::bj84, "bj84"}, {OscCorrection::lp99, "lp99"}};

}  // namespace

std::optional<PeakCalculator> peak_calculator_from_name(std::string_view name) {
    return textio::value_named(kCalculatorNames, name);
}

std::string_view peak_calculator_name(PeakCalculator c) {
    return textio::name_of(kCalculatorNames, c);
}

std::optional<OscCorrection> osc_correction_from_name(std::string_view name) {
    return textio::value_named(kCorrectionNames, name);
}

std::string_view osc_correction_name(OscCorrection c) {
    return textio::name_of(kCorrectionNames, c);
}

OscCorrection osc_correction_of_code(int code) {
    if (code == 0) return OscCorrection::none;
    if (code == 1) return OscCorrection::bj84;
    return OscCorrection::lp99;
}

double rms_duration(OscCorrection corr, double durex, double fosc, double damping, double delta) {
    if (fosc <= 0.0 || corr == OscCorrection::none) return durex;
    const double t_osc = 1.0 / (2.0 * kPi * damping * fosc);
    const double gamma = fosc * durex;
    double a = 0.0;
    double b = 0.0;
    if (corr == OscCorrection::bj84) {
        a = 1.0 / 3.0;
        b = gamma * gamma * gamma;
    } else {
        a = delta * std::sqrt(2.0 * kPi);
        b = gamma * gamma;
    }
    return durex + t_osc * b / (a + b);
}

double clh56_peak_factor(double nx, double xi) {
    if (!(xi > 0.0) || !(nx > 0.0)) return 0.0;
    // 1 - (1 - xi e^(-z^2))^nx, formed without cancellation where it is small.
    const auto g = [nx, xi](double z) {
        return -std::expm1(nx * std::log1p(-xi * std::exp(-z * z)));
    };
    // g(z) < nx xi e^(-z^2) / (1 - xi e^(-z^2)), and the denominator is near 1 out there.
    const double upper = std::sqrt(std::log(std::max(nx * xi, 1.0) / kNegligible));
    return std::sqrt(2.0) * integrate(g, upper);
}

double davenport_peak_factor(double n) {
    const double x = std::sqrt(2.0 * std::log(n));
    return x + kEulerGamma / x;
}

double vanmarcke_exceedance(double x, double nz, double delta_e) {
    if (x <= 0.0) return 1.0;
    const double a = std::exp(-0.5 * x * x);
    const double one_minus_a = -std::expm1(-0.5 * x * x);
    const double b = -std::expm1(-std::sqrt(kPi / 2.0) * delta_e * x);
    // 1 - F = 1 - exp(ln(1 - a) - nz a b / (1 - a))
    return -std::expm1(std::log(one_minus_a) - nz * a * b / one_minus_a);
}

double vanmarcke_peak_factor(double nz, double delta) {
    const double delta_e = std::pow(delta, 1.2);
    const auto g = [nz, delta_e](double x) { return vanmarcke_exceedance(x, nz, delta_e); };
    // 1 - F(x) < e^(-x^2/2) (1 + nz) for large x.
    const double upper = std::sqrt(2.0 * std::log((1.0 + nz) / kNegligible));
    return integrate(g, upper);
}

double dk85_crossings(double nz, double delta) {
    if (delta <= 0.1) return std::max(2.1, 2.0 * delta * nz);
    if (delta <= 0.69) return (1.63 * std::pow(delta, 0.45) - 0.38) * nz;
    return nz;
}

double tm87_crossings(double nz, double delta) {
    return (1.63 * std::pow(delta, 0.45) - 0.38) * nz;
}

RvPeak rv_peak(PeakCalculator calc, OscCorrection corr, const RvMoments& m, double durex,
               double fosc, double damping) {
    const double delta = std::sqrt(std::max(0.0, 1.0 - m.m1 * m.m1 / (m.m0 * m.m2)));
    const double xi = std::min(m.m2 / std::sqrt(m.m0 * m.m4), 1.0);
    const double fc = std::sqrt(m.m2 / m.m0) / (2.0 * kPi);
    const double fe = std::sqrt(m.m4 / m.m2) / (2.0 * kPi);
    const double nz = 2.0 * fc * durex;

    RvPeak r{};
    r.trms = rms_duration(fosc > 0.0 ? corr : OscCorrection::none, durex, fosc, damping, delta);
    r.arms = std::sqrt(m.m0 / r.trms);
    switch (calc) {
        case PeakCalculator::clh56: {
            double nx = 2.0 * fe * durex;
            if (nx <= 1.0) nx = kMinExtremaClh;
            r.crossings = nx;
            r.peak_factor = clh56_peak_factor(nx, xi);
            break;
        }
        case PeakCalculator::d64:
            r.crossings = hold_crossings(nz);
            r.peak_factor = davenport_peak_factor(r.crossings);
            break;
        case PeakCalculator::v75:
            r.crossings = hold_crossings(nz);
            r.peak_factor = vanmarcke_peak_factor(r.crossings, delta);
            break;
        case PeakCalculator::dk85:
            r.crossings = hold_crossings(dk85_crossings(nz, delta));
            r.peak_factor = davenport_peak_factor(r.crossings);
            break;
        case PeakCalculator::tm87:
            r.crossings = hold_crossings(tm87_crossings(nz, delta));
            r.peak_factor = davenport_peak_factor(r.crossings);
            if (fosc > 0.0) {
                r.peak_factor *= std::sqrt(-std::expm1(-4.0 * kPi * damping * fosc * durex));
            }
            break;
    }
    r.peak = r.arms * r.peak_factor;
    return r;
}

}  // namespace korva
