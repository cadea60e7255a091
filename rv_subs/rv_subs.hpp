// The random-vibration engine: spectral moments, peak factor and peak motions.
#pragma once

#include "rv_subs/gm_rv.hpp"
#include "rv_subs/moment_grid.hpp"
#include "rv_subs/peak_factor.hpp"
#include "rv_subs/spectral_moments.hpp"
