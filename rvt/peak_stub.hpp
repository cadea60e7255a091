// Temporary stand-in for rv_subs/peak_calculators.hpp (clh56 only), removed at the merge.
#pragma once

#include <optional>
#include <string_view>

namespace korva {

enum class PeakCalculator { clh56, d64, v75, dk85, tm87 };
enum class OscCorrection { none, bj84, lp99 };
std::optional<PeakCalculator> peak_calculator_from_name(std::string_view name);
std::string_view peak_calculator_name(PeakCalculator c);
std::optional<OscCorrection> osc_correction_from_name(std::string_view name);
std::string_view osc_correction_name(OscCorrection c);

struct RvMoments {
    double m0, m1, m2, m4;
};
// peak is arms times peak_factor, with arms = sqrt(m0 / trms); crossings holds the number of
// extrema nx, kept above 1.
struct RvPeak {
    double peak;
    double peak_factor;
    double arms;
    double trms;
    double crossings;
};
// A fosc of 0 asks for the ground motion itself: trms stays at durex, and corr and damping have no
// effect.
RvPeak rv_peak(PeakCalculator calc, OscCorrection corr, const RvMoments& m, double durex,
               double fosc, double damping);

}  // namespace korva
