// Oscillator periods of the response spectra: the standard set of 91 periods and
// log-spaced ranges.
#pragma once

#include <array>
#include <cstdint>

namespace korva {

// Capacity of the period list of the interactive programs.
inline constexpr int32_t kMaxPeriods = 400;

inline constexpr int32_t kNumStandardPeriods = 91;

// The standard set, 0.04 s to 15 s, in runs of equal steps: 0.002 s to 0.05 s, 0.005 s to
// 0.1 s, 0.01 s to 0.2 s, 0.02 s to 0.5 s, 0.05 s to 1 s, 0.1 s to 2 s, 0.2 s to 5 s,
// 0.5 s to 10 s, 1 s to 15 s. Each value is the float nearest its decimal value (written
// out, not accumulated from the steps).
// clang-format off
inline constexpr std::array<float, kNumStandardPeriods> kStandardPeriods = {
    0.040f, 0.042f, 0.044f, 0.046f, 0.048f, 0.050f,
    0.055f, 0.060f, 0.065f, 0.070f, 0.075f, 0.080f, 0.085f, 0.090f, 0.095f, 0.100f,
    0.11f, 0.12f, 0.13f, 0.14f, 0.15f, 0.16f, 0.17f, 0.18f, 0.19f, 0.20f,
    0.22f, 0.24f, 0.26f, 0.28f, 0.30f, 0.32f, 0.34f, 0.36f, 0.38f, 0.40f,
    0.42f, 0.44f, 0.46f, 0.48f, 0.50f,
    0.55f, 0.60f, 0.65f, 0.70f, 0.75f, 0.80f, 0.85f, 0.90f, 0.95f, 1.00f,
    1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f,
    2.2f, 2.4f, 2.6f, 2.8f, 3.0f, 3.2f, 3.4f, 3.6f, 3.8f, 4.0f,
    4.2f, 4.4f, 4.6f, 4.8f, 5.0f,
    5.5f, 6.0f, 6.5f, 7.0f, 7.5f, 8.0f, 8.5f, 9.0f, 9.5f, 10.0f,
    11.0f, 12.0f, 13.0f, 14.0f, 15.0f,
};
// clang-format on

// per[i-1] = perlow (perhigh/perlow)^((i-1)/(nper-1)) for i = 1..nper, in single
// precision; per[0] = perlow when nper = 1; nothing is set when nper <= 0. per must hold
// nper values.
void log_spaced_periods(float perlow, float perhigh, int32_t nper, float* per);

}  // namespace korva
