// The random-vibration engine: spectral moments, peak factor, peak motions and the rows of
// a pair's response spectrum.
#pragma once

#include "rv_subs/gm_rv.hpp"
#include "rv_subs/moment_grid.hpp"
#include "rv_subs/peak_factor.hpp"
#include "rv_subs/response_spectrum.hpp"
#include "rv_subs/spectral_moments.hpp"
