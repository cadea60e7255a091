/*
 * Turns a tabulated Fourier spectrum into a smooth curve and then into spectral moments for peak
 * calculations. LogLogSpectrum takes logarithms of the table and fixes one slope per point in its
 * constructor, so later evaluations only apply a cubic. MomentNodes samples that curve once,
 * storing squared frequencies and ready-made weights in five parallel arrays, and keeps no link to
 * the spectrum. Its ground and oscillator methods then only sum over those arrays, so many
 * oscillators can share one set of nodes as long as none is damped less than the set was built
 * for.
 */
#include "rvt/tabulated_spectrum.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace korva::rvt {
namespace {

double sign(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

// Steffen's slope at an end point from the two stretches next to it (h0, s0 the end
// stretch): the parabola through the three points, held to the monotone range.
double end_slope(double h0, double s0, double h1, double s1) {
    // With h0 = h1 = 1 and s0 = 1, s1 = 2 gives p = 1.5 - 1 = 0.5, which is kept; s1 = 4 gives
    // -0.5, against the trend of the stretch, and returns 0; s1 = -3 gives 3 and is cut to 2.
    const double p = s0 * (1.0 + h0 / (h0 + h1)) - s1 * h0 / (h0 + h1);
    if (p * s0 <= 0.0) return 0.0;
    if (std::fabs(p) > 2.0 * std::fabs(s0)) return 2.0 * s0;
    return p;
}

// Gauss-Legendre nodes and weights on [-1, 1].
constexpr double kGl2x = 0.57735026918962576;
constexpr double kGl4x[2] = {0.33998104358485626, 0.86113631159405258};
constexpr double kGl4w[2] = {0.65214515486254614, 0.34785484513745386};

}  // namespace

LogLogSpectrum::LogLogSpectrum(std::span<const double> freq_hz, std::span<const double> fas) {
    const std::size_t n = freq_hz.size();
    if (n < 2 || fas.size() != n)
        throw std::invalid_argument("a tabulated spectrum needs at least 2 points");
    x_.resize(n);
    y_.resize(n);
    d_.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // The comparisons are negated so that a NaN fails them too; infinities are left to
        // isfinite.
        if (!(freq_hz[i] > 0.0) || !(fas[i] > 0.0) || !std::isfinite(freq_hz[i]) ||
            !std::isfinite(fas[i]))
            throw std::invalid_argument("a tabulated spectrum needs positive finite values");
        x_[i] = std::log(freq_hz[i]);
        y_[i] = std::log(fas[i]);
        // Tested on the logarithms because their differences are the divisors below: two
        // frequencies whose logarithms round to the same double are refused as well.
        if (i > 0 && !(x_[i] > x_[i - 1]))
            throw std::invalid_argument("the frequencies must increase strictly");
    }
    std::vector<double> h(n - 1), s(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        h[i] = x_[i + 1] - x_[i];
        s[i] = (y_[i + 1] - y_[i]) / h[i];
    }
    // Two points give a single stretch, so the curve is a straight line. The end slopes below need
    // two stretches and would index h[n - 3] out of range.
    if (n == 2) {
        d_[0] = d_[1] = s[0];
        return;
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // p is the slope at the middle point of the parabola through three points. The signs add
        // to 2 or -2 when both stretches run the same way and cancel at a peak or trough, which
        // gets slope 0. For equal widths and slopes 1 and 9, p = 5 and the result is 2 * min(1, 9,
        // 2.5) = 2.
        const double p = (s[i - 1] * h[i] + s[i] * h[i - 1]) / (h[i - 1] + h[i]);
        d_[i] = (sign(s[i - 1]) + sign(s[i])) *
                std::min({std::fabs(s[i - 1]), std::fabs(s[i]), 0.5 * std::fabs(p)});
    }
    d_[0] = end_slope(h[0], s[0], h[1], s[1]);
    d_[n - 1] = end_slope(h[n - 2], s[n - 2], h[n - 3], s[n - 3]);
}

// Cubic Hermite form in t, 0 to 1 across the stretch; the slopes are multiplied by h because they
// are per unit of ln f. The index is not checked: i + 1 must be a valid point.
double LogLogSpectrum::ln_at(double x, std::size_t i) const {
    const double h = x_[i + 1] - x_[i];
    const double t = (x - x_[i]) / h;
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2.0 * t3 - 3.0 * t2 + 1.0) * y_[i] + (t3 - 2.0 * t2 + t) * h * d_[i] +
           (-2.0 * t3 + 3.0 * t2) * y_[i + 1] + (t3 - t2) * h * d_[i + 1];
}

double LogLogSpectrum::operator()(double f) const {
    const double x = std::log(f);
    const auto it = std::upper_bound(x_.begin(), x_.end(), x);
    std::size_t i = it == x_.begin() ? 0 : static_cast<std::size_t>(it - x_.begin()) - 1;
    // At the last frequency upper_bound returns the end, so i would be the last point, which
    // starts no stretch. With 4 points, i = 3 becomes 2.
    if (i + 1 >= x_.size()) i = x_.size() - 2;
    return std::exp(ln_at(x, i));
}

double LogLogSpectrum::f_first() const { return std::exp(x_.front()); }
double LogLogSpectrum::f_last() const { return std::exp(x_.back()); }

MomentNodes::MomentNodes(const LogLogSpectrum& s, double min_damping) : min_damping_(min_damping) {
    if (!(min_damping > 0.0)) throw std::invalid_argument("the damping must be positive");
    const double twopi = 8.0 * std::atan(1.0);
    const std::vector<double>& x = s.ln_freq();
    const double w_max = std::min(0.5 * min_damping, 0.05);
    // The caller passes the stretch index i, so no search is needed for a node. Each call appends
    // to all five arrays, which keeps them the same length.
    const auto add = [&](double xn, double weight, std::size_t i) {
        const double f = std::exp(xn);
        // d f = f d(ln f); the moments are twice the one-sided integral
        const double g = 2.0 * weight * f * std::exp(2.0 * s.ln_at(xn, i));
        const double w = twopi * f;
        f2_.push_back(f * f);
        w0_.push_back(g);
        w1_.push_back(g * w);
        w2_.push_back(g * w * w);
        w4_.push_back(g * w * w * w * w);
    };
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        const double h = x[i + 1] - x[i];
        // Rounding up keeps a panel no wider than w_max, and h > 0 makes m at least 1. For damping
        // 0.02, w_max = 0.01, and a stretch of 0.023 becomes 3 panels of about 0.0077.
        const auto m = static_cast<std::size_t>(std::ceil(h / w_max));
        const double w = h / static_cast<double>(m);
        for (std::size_t j = 0; j < m; ++j) {
            const double c = x[i] + (static_cast<double>(j) + 0.5) * w;
            const double half = 0.5 * w;
            // Only an undivided stretch can get here: once m is 2 or more, a panel is wider than
            // half of w_max. The two-point weights are both 1, hence the bare half.
            if (w < 0.25 * w_max) {
                add(c - kGl2x * half, half, i);
                add(c + kGl2x * half, half, i);
            } else {
                add(c - kGl4x[1] * half, kGl4w[1] * half, i);
                add(c - kGl4x[0] * half, kGl4w[0] * half, i);
                add(c + kGl4x[0] * half, kGl4w[0] * half, i);
                add(c + kGl4x[1] * half, kGl4w[1] * half, i);
            }
        }
    }
}

RvMoments MomentNodes::ground() const {
    RvMoments m{0.0, 0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < f2_.size(); ++i) {
        m.m0 += w0_[i];
        m.m1 += w1_[i];
        m.m2 += w2_[i];
        m.m4 += w4_[i];
    }
    return m;
}

RvMoments MomentNodes::oscillator(double fosc, double damping) const {
    // A lighter damping has a sharper resonance than the panels were sized for, so the sums would
    // lose accuracy.
    if (damping < min_damping_)
        throw std::invalid_argument("the oscillator's damping is below that of the nodes");
    const double fn2 = fosc * fosc;
    // c times f^2 is the damping term (2 damp f fosc)^2 of |H|^2; the numerator fosc^4 is common
    // to all nodes and is applied once at the end.
    const double c = 4.0 * damping * damping * fn2;
    // two partial sums each, so that the divisions of neighbouring nodes overlap
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a4 = 0.0;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b4 = 0.0;
    const std::size_t n = f2_.size();
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const double d = fn2 - f2_[i];
        const double e = fn2 - f2_[i + 1];
        const double u = 1.0 / (d * d + c * f2_[i]);
        const double v = 1.0 / (e * e + c * f2_[i + 1]);
        a0 += w0_[i] * u;
        a1 += w1_[i] * u;
        a2 += w2_[i] * u;
        a4 += w4_[i] * u;
        b0 += w0_[i + 1] * v;
        b1 += w1_[i + 1] * v;
        b2 += w2_[i + 1] * v;
        b4 += w4_[i + 1] * v;
    }
    if (i < n) {
        const double d = fn2 - f2_[i];
        const double u = 1.0 / (d * d + c * f2_[i]);
        a0 += w0_[i] * u;
        a1 += w1_[i] * u;
        a2 += w2_[i] * u;
        a4 += w4_[i] * u;
    }
    const double g = fn2 * fn2;
    return {g * (a0 + b0), g * (a1 + b1), g * (a2 + b2), g * (a4 + b4)};
}

}  // namespace korva::rvt
