// The domains of the values read from parameter files, control files and console answers.
//
// Each value is checked when it is read, against the range in which the model has a
// meaning: where a zero or a negative value would divide by zero, take the logarithm of a
// non-positive number, or search a list out of order. A refusal throws textio::Fatal with
// one line naming the input, the line, the field, the value and the rule, e.g.
//   model.params: line 3: rho = -2.8 refused: a density must be positive (g/cm^3)
// Non-finite values never get here: the free-format reader refuses them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "korva/parameter_set.hpp"
#include "textio/freeread.hpp"

namespace korva {

// The largest distance a point source can have from a site on the Earth, km (about half
// the circumference).
inline constexpr float kMaxDistanceKm = 20000.0f;
// Magnitudes whose moment 10^(1.5 amag + 16.05) dyne-cm is a finite positive 32-bit real.
inline constexpr float kMinMagnitude = -35.0f;
inline constexpr float kMaxMagnitude = 14.9f;

// The shortest oscillator period, s. The oscillator response takes (1/T)^4 in 32-bit
// reals (harmoscf), which overflows below FLT_MAX^(-1/4) = 7.4e-10 s; the power of ten
// above that bound leaves room for the damping term added to it.
inline constexpr float kMinOscillatorPeriod = 1.0e-9f;
// The frequency (Hz) at which the spectral integrals evaluate the spectrum in place of 0,
// their lowest.
inline constexpr float kLowestIntegralFrequency = 0.001f;

// Throws the refusal of `field` = `value` read on the reader's current line.
[[noreturn]] void refuse_value(const textio::FreeReader& in, std::string_view field,
                               std::string_view value, std::string_view rule);

// Each throws the refusal unless the value lies in its domain; `rule` completes
// "<field> = <value> refused: " and says what the value is and what it must be.
void require(bool ok, const textio::FreeReader& in, std::string_view field, float value,
             std::string_view rule);
void require(bool ok, const textio::FreeReader& in, std::string_view field, int32_t value,
             std::string_view rule);

// 0 < r <= kMaxDistanceKm.
void require_distance(const textio::FreeReader& in, std::string_view field, float r);
// kMinMagnitude <= amag <= kMaxMagnitude.
void require_magnitude(const textio::FreeReader& in, std::string_view field, float amag);
// An oscillator period (s) of at least kMinOscillatorPeriod.
void require_period(const textio::FreeReader& in, std::string_view field, float period);

// The shortest distance (km) at which the random-vibration model holds: one wavelength
// beta/fup of the shortest wave its spectral integrals take, inside which no wave of the
// band is in the far field that the point source's 1/r spreading describes. 0 for source
// model 9, whose distance is made effective with a pseudo-depth (rmod).
float far_field_distance(const ParameterSet& p);
// r >= r_min (a far_field_distance).
void require_far_field(const textio::FreeReader& in, std::string_view field, float r, float r_min);
// The refusal text of a distance below the far field, after "<field> = <value> refused: ".
std::string far_field_rule(float r_min);

// 0 < damp < 1: an underdamped oscillator.
void require_damping(const textio::FreeReader& in, std::string_view field, float damp);

// The checks of get_params, group by group, right after each group is read (so the line
// number is the group's).
void check_velocity_and_density(const textio::FreeReader& in, const ParameterSet& p);
void check_source_shape(const textio::FreeReader& in, const ParameterSet& p);
void check_source_scaling(const textio::FreeReader& in, const ParameterSet& p);
void check_reference_distance(const textio::FreeReader& in, const ParameterSet& p);
void check_spreading_segment(const textio::FreeReader& in, const ParameterSet& p, int32_t i);
void check_q(const textio::FreeReader& in, const ParameterSet& p);
void check_source_duration(const textio::FreeReader& in, const ParameterSet& p);
void check_duration_knot(const textio::FreeReader& in, const ParameterSet& p, int32_t i);
void check_site_amplification(const textio::FreeReader& in, const ParameterSet& p, int32_t i);
void check_diminution(const textio::FreeReader& in, const ParameterSet& p);
void check_lowcut(const textio::FreeReader& in, const ParameterSet& p);
void check_rv(const textio::FreeReader& in, const ParameterSet& p);
void check_window(const textio::FreeReader& in, const ParameterSet& p);
void check_timing(const textio::FreeReader& in, const ParameterSet& p);

}  // namespace korva
