// Units of the results: an acceleration in g is the value in cm/s^2 divided by 981 (the
// acceleration of gravity taken by every program), and Arias intensity is pi/(2g) times
// the integral of the squared acceleration.
#pragma once

namespace korva {

inline constexpr float kGalPerG = 981.0f;           // cm/s^2 in one g
inline constexpr float kGPerGal = 1.0f / kGalPerG;  // 0.0010193679 as a 32-bit real
// 1/(2g) as a 32-bit real, 0.00050968397: the integral in cm^2/s^3 gives cm/s.
inline constexpr float kHalfPerG = 1.0f / (2.0f * kGalPerG);

}  // namespace korva
