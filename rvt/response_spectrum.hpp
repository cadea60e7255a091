// Random vibration on a tabulated Fourier spectrum of ground acceleration, both ways.
//
// fa2psa: the peak ground acceleration and the pseudo-acceleration response spectrum of a
// tabulated spectrum (tabulated_spectrum.hpp for the moments), each peak
//
//   peak = pf * sqrt(m0 / trms)
//
// from the peak calculator and oscillator-duration correction chosen (rv_peak of the
// random-vibration engine), with the excitation duration `duration_s`.
//
// psa2fa: a Fourier spectrum whose response spectrum is a target (the iterative correction
// of Gasparini and Vanmarcke, 1976, as used in random-vibration site response by Rathje,
// Kottke and Ozbey, 2005). The spectrum is tabulated at
// kPointsPerDecade points per decade from half the lowest to twice the highest oscillator
// frequency. Its initial estimate at each oscillator frequency fn is the white-noise value
//
//   A(fn) = psa / pf * sqrt(2 damp trms / (pi fn))
//
// (m0 of a narrow resonance is A(fn)^2 pi fn / (2 damp)) with the Davenport peak factor
// and trms = duration + 1/(2 pi damp fn), straight in log-log between the oscillator
// frequencies and extended beyond the first and last one as the straight line in log-log
// through the two outermost. Each iteration multiplies the spectrum by the ratio of target
// to computed psa, interpolated in ln f between the oscillator frequencies (its log linear
// in ln f) and held at its end values beyond them, so that the extensions keep their
// log-log slopes. At the two outermost oscillator frequencies the step is stronger: the
// ratio there is raised to a power 1/s, s the measured change of ln psa per unit change of
// the ln correction applied there at the iteration before (held to 1 <= 1/s <= kMaxEndGain),
// because the response of the shortest and the longest periods depends on much more of
// the spectrum than the stretch next to them; the stronger step fades to the plain one
// over 0.3 decades inward from each end. The iteration stops when every computed
// psa is within kStopMisfit of its target, or after kMaxIterations computations of the
// response; the spectrum of the smallest largest misfit is the result, accepted when every
// misfit is within `tolerance` (1 %).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "rvt/peak_interface.hpp"
#include "rvt/tabulated_spectrum.hpp"

namespace korva::rvt {

inline constexpr int32_t kPointsPerDecade = 100;
inline constexpr int32_t kMaxIterations = 50;
inline constexpr double kStopMisfit = 1e-3;
inline constexpr double kMaxEndGain = 8.0;
// The longest duration of excitation taken (s, about 12 days): beyond it the numbers of
// crossings are no longer those of any earthquake and the peak factors lose their meaning.
inline constexpr double kMaxDuration = 1e6;

struct RvtSettings {
    double damping = 0.05;
    PeakCalculator calculator = PeakCalculator::clh56;
    OscCorrection correction = OscCorrection::bj84;
    int32_t threads = 1;  // the ordinates on up to this many threads (1: the calling thread)
};

struct ResponseSpectrum {
    RvPeak pga;               // cm/s^2 (in the unit of the spectrum times 1/s)
    std::vector<RvPeak> psa;  // one per period, in the order given
};

// Peaks of the spectrum already on its nodes (built for at least settings.damping).
ResponseSpectrum response_spectrum(const MomentNodes& nodes, double duration_s,
                                   std::span<const double> periods_s, const RvtSettings& s);

// The same from the tabulated spectrum itself. Throws std::invalid_argument for a spectrum
// that is not strictly increasing in positive frequencies with positive amplitudes, a
// damping or period that is not positive and finite, a duration not in (0, kMaxDuration].
ResponseSpectrum fa2psa(std::span<const double> freq_hz, std::span<const double> fas,
                        double duration_s, std::span<const double> periods_s, const RvtSettings& s);

// One iteration of psa2fa.
struct IterationRecord {
    int32_t iteration = 0;    // 0: the initial estimate
    double max_misfit = 0.0;  // largest |psa / target - 1|
    double period_s = 0.0;    // where it is
};

struct CompatibleSpectrum {
    std::vector<double> freq_hz, fas;  // the spectrum, frequencies increasing
    std::vector<RvPeak> psa;           // its response at the target periods, in their order
    RvPeak pga{};
    std::vector<IterationRecord> record;  // every iteration's misfit, the last one the result's
    bool accepted = false;
    double max_misfit = 0.0;  // of the result
    double period_s = 0.0;    // where it is
};

// periods_s: at least 2 distinct positive periods (any order), psa > 0 for each (the unit
// of the result's amplitudes is that of psa times s). Throws std::invalid_argument for
// inputs out of these ranges.
// `on_iteration`, when given, is called with each iteration's record as it is formed (a
// program prints it, or ends the run there by throwing).
using IterationReady = std::function<void(const IterationRecord&)>;
CompatibleSpectrum psa2fa(std::span<const double> periods_s, std::span<const double> psa,
                          double duration_s, const RvtSettings& s, double tolerance = 0.01,
                          const IterationReady& on_iteration = nullptr);

}  // namespace korva::rvt
