// Uniform and Gaussian random deviates.
//
//   ran1    Park-Miller minimal standard generator (16807 * seed mod 2^31 - 1, by
//           Schrage's factorisation) with a Bays-Durham shuffle table of 32 entries.
//   gasdev  polar Box-Muller method: pairs of standard normal deviates from pairs of
//           ran1 values inside the unit circle.
//
// The seed is the caller's and is updated by both routines; a seed <= 0 starts a new
// stream. The table, the last drawn value and the spare Gaussian deviate live in the
// caller's RandomState (zero-filled at the start of a run).
#pragma once

#include <cstdint>

#include "korva/routine_state.hpp"

namespace korva {

// A uniform deviate in (0, 1): min(2^-31 * iy, 0.99999988), formed and returned in
// extended precision; it never exceeds 0.99999988 (3F7FFFFE), also after rounding to a
// float.
long double ran1(int32_t& seed, RandomState& state);

// A standard normal deviate (mean 0, variance 1). A negative seed drops a waiting spare.
float gasdev(int32_t& seed, RandomState& state);

// The polar method's point: x and y = 2 ran1 - 1 in extended precision until the point
// lies inside the unit circle, rsq = x^2 + y^2 stored as a 32-bit real. gasdev forms its
// pair of deviates from it; a caller that only moves the stream past a pair draws it
// alone.
// The test of each pair against the circle is made exactly, in integers (random.cpp).
void polar_point(int32_t& seed, RandomState& state, long double& x, long double& y, float& rsq);

// Moves the stream past `count` polar points (none for count <= 0), as polar_point called
// count times does, without forming them.
void pass_polar_points(int32_t& seed, RandomState& state, int32_t count);

}  // namespace korva
