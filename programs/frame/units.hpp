// Units of the results: accelerations in g are the values in cm/s^2 divided by 981.
#pragma once

namespace korva {

inline constexpr float kGalPerG = 981.0f;           // cm/s^2 in one g
inline constexpr float kGPerGal = 1.0f / kGalPerG;  // 0.0010193679 as a 32-bit real

}  // namespace korva
