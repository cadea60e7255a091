// Peak calculators of random-vibration theory in double precision: the expected peak of a
// stationary Gaussian process over its rms, from the spectral moments m0, m1, m2, m4 of
// the squared (one-sided) spectrum and the duration of excitation T (durex).
//
//   N_z = 2 f_c T,  f_c = sqrt(m2/m0)/(2 pi)          zero crossings in T
//   N_e = 2 f_e T,  f_e = sqrt(m4/m2)/(2 pi)          extrema in T
//   xi  = m2/sqrt(m0 m4),  delta = sqrt(1 - m1^2/(m0 m2))
//
//   clh56  Cartwright and Longuet-Higgins (1956), the engine's own peak factor:
//          sqrt(2) * integral from 0 to inf of [1 - (1 - xi e^(-z^2))^N_e] dz, with N_e set
//          to 1.002 when it is at most 1 and xi at most 1 (as gm_rv.hpp does).
//   d64    Davenport (1964): x + gamma/x, x = sqrt(2 ln N_z), gamma = 0.5772... (Euler).
//   v75    Vanmarcke (1975) in the form of Der Kiureghian (1980): the integral from 0 to inf
//          of [1 - F(x)] dx with
//            F(x) = (1 - e^(-x^2/2)) exp[-N_z e^(-x^2/2) (1 - e^(-sqrt(pi/2) delta_e x))
//                                         / (1 - e^(-x^2/2))],   delta_e = delta^1.2.
//   dk85   Der Kiureghian (1985): the Davenport form with the effective number of crossings
//          max(2.1, 2 delta N_z) for delta <= 0.1, (1.63 delta^0.45 - 0.38) N_z for
//          0.1 < delta <= 0.69, N_z above.
//   tm87   Toro and McGuire (1987): the Davenport form with (1.63 delta^0.45 - 0.38) N_z
//          crossings, times sqrt(1 - exp(-4 pi damping f_osc T)) for an oscillator (the
//          build-up of its response to stationary excitation of duration T).
//
// Every number of crossings that enters d64, v75, dk85 or tm87 is held at 1.33 when it
// falls below (as the engine holds nz). The two integrals are done by adaptive 15-point
// Gauss-Kronrod quadrature over [0, z_max], z_max the point beyond which the integrand is
// below 1e-18; they are accurate to about 1e-12 relative.
//
// The rms duration for an oscillator of frequency fosc and damping:
//   trms = T + T_o B/(A + B),  T_o = 1/(2 pi damping fosc),  gamma = fosc T,
//   (A, B) = (1, 0) none, (1/3, gamma^3) bj84 (Boore and Joyner, 1984),
//   (delta sqrt(2 pi), gamma^2) lp99 (Liu and Pezeshk, 1999),
// and trms = T for ground motion; the rms motion is sqrt(m0/trms).
//
// Note: the moment-integration mode of the programs (adaptive or grid) is RvMomentsMode,
// moment_grid.hpp; RvMoments here is the set of the four moments.
#pragma once

#include <optional>
#include <string_view>

namespace korva {

enum class PeakCalculator { clh56, d64, v75, dk85, tm87 };
enum class OscCorrection { none, bj84, lp99 };  // the parameter file's osc_crrctn 0, 1, 2

// "clh56" ... "tm87" -> value; std::nullopt for any other name
std::optional<PeakCalculator> peak_calculator_from_name(std::string_view name);
std::string_view peak_calculator_name(PeakCalculator c);
// "none", "bj84", "lp99" -> value
std::optional<OscCorrection> osc_correction_from_name(std::string_view name);
std::string_view osc_correction_name(OscCorrection c);

// The parameter file's osc_crrctn: 0 none, 1 bj84, any other value lp99 (as gm_rv.hpp).
OscCorrection osc_correction_of_code(int code);

struct RvMoments {
    double m0, m1, m2, m4;  // of the squared (acceleration or oscillator) spectrum,
                            // one-sided, Hz
};

struct RvPeak {
    double peak;         // arms * peak_factor
    double peak_factor;  // expected peak / rms
    double arms;         // sqrt(m0 / trms)
    double trms;         // rms duration (s)
    double crossings;    // the number of zero crossings (or extrema, clh56) the
                         // calculator used, after holding it at its lower bound
};

// Double-precision random-vibration peak. durex: the excitation duration (s).
// fosc > 0 with damping: an oscillator (the correction applies to trms, tm87 adds its
// non-stationarity factor); fosc <= 0: ground motion (no correction, trms = durex).
RvPeak rv_peak(PeakCalculator calc, OscCorrection corr, const RvMoments& m, double durex,
               double fosc, double damping);

// The pieces of rv_peak, for callers that hold the counts already.

// Lower bound of the numbers of zero crossings (d64, v75, dk85, tm87).
inline constexpr double kMinCrossings = 1.33;
// Value of the number of extrema of clh56 when it is at most 1.
inline constexpr double kMinExtremaClh = 1.002;

// rms duration (s) of the oscillator fosc, damping under the correction; durex when
// fosc <= 0.
double rms_duration(OscCorrection corr, double durex, double fosc, double damping, double delta);
// sqrt(2) * integral [1 - (1 - xi e^(-z^2))^nx] dz, nx and xi taken as given (0 <= xi <= 1).
double clh56_peak_factor(double nx, double xi);
// sqrt(2 ln n) + gamma/sqrt(2 ln n), n taken as given (n > 1).
double davenport_peak_factor(double n);
// Der Kiureghian's 1 - F(x) of v75 for nz crossings and delta_e, and its integral.
double vanmarcke_exceedance(double x, double nz, double delta_e);
double vanmarcke_peak_factor(double nz, double delta);
// The effective numbers of crossings of dk85 and tm87 before the hold at 1.33.
double dk85_crossings(double nz, double delta);
double tm87_crossings(double nz, double delta);

}  // namespace korva
