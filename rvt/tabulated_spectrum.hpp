// A Fourier amplitude spectrum of ground acceleration given at tabulated frequencies, and
// its spectral moments for ground motion and for a damped oscillator:
//
//   m_k = 2 * integral from f_1 to f_N of (2 pi f)^k A(f)^2 |H(f)|^2 df,   k = 0, 1, 2, 4,
//
// over the whole given band [f_1, f_N], H = 1 for ground acceleration and, for the
// pseudo-acceleration of the oscillator fosc, damp,
//
//   |H(f)| = fosc^2 / sqrt((fosc^2 - f^2)^2 + (2 damp f fosc)^2).
//
// Between the given points the spectrum is interpolated in ln A against ln f by Steffen's
// monotone cubic (M. Steffen, 1990, A simple method for monotonic interpolation in one
// dimension, Astron. Astrophys. 239, 443-450): a piecewise cubic Hermite curve whose slopes
// keep every stretch monotone between its ends, so it has no overshoot. A smooth spectrum
// tabulated at 20 and at 512 points per decade gives peaks within 2e-5 of each other
// (tests/rvt: every calculator, correction, damping 0.02-0.1, periods 0.01-10 s).
//
// The integral is a sum over fixed nodes: Gauss-Legendre rules in ln f on panels that
// never straddle a given point (where the interpolant's second derivative jumps) and are at
// most damp/2 wide in ln f (and 0.05), damp the damping of the narrowest oscillator served:
// its resonance is a pole pair at distance damp from the real axis in ln f, which the
// 4-point rule integrates on such a panel to about 1e-7 of the panel's share (the error
// falls as rho^-8, rho = 4 + sqrt(17) the Bernstein ellipse through the poles); panels
// narrower than damp/8 take the 2-point rule, as accurate there. The spectrum is
// evaluated once at the nodes: an ordinate costs one pass over them (2 nodes per given
// point on a dense input, 4 per damp/2 in ln f on a sparse one).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "rvt/peak_interface.hpp"

namespace korva::rvt {

// ln A as a monotone cubic of ln f through the given points (f strictly increasing and
// positive, A positive; at least 2 points).
class LogLogSpectrum {
public:
    LogLogSpectrum(std::span<const double> freq_hz, std::span<const double> fas);

    // A(f) for f_1 <= f <= f_N (the end stretches are extended as cubics beyond them).
    double operator()(double f) const;
    // ln A at ln f = x in stretch i (x_i <= x <= x_{i+1}).
    double ln_at(double x, std::size_t i) const;

    std::size_t size() const { return x_.size(); }
    const std::vector<double>& ln_freq() const { return x_; }
    double f_first() const;
    double f_last() const;

private:
    std::vector<double> x_, y_, d_;  // ln f, ln A, d ln A / d ln f at the points
};

// The nodes of the moment integrals of one spectrum, for oscillators of damping at least
// `min_damping` (and for ground motion).
class MomentNodes {
public:
    MomentNodes(const LogLogSpectrum& s, double min_damping);

    RvMoments ground() const;
    // The oscillator fosc (Hz), damping (at least the nodes' min_damping).
    RvMoments oscillator(double fosc, double damping) const;

    std::size_t size() const { return f2_.size(); }
    double min_damping() const { return min_damping_; }

private:
    double min_damping_;
    std::vector<double> f2_;                 // f^2 at the nodes
    std::vector<double> w0_, w1_, w2_, w4_;  // 2 * weight * A^2 * (2 pi f)^k, k = 0, 1, 2, 4
};

}  // namespace korva::rvt
