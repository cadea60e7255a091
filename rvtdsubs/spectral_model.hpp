// The spectral model: source, path and duration, site and filter factors, and the
// assembled Fourier amplitude spectrum.
#pragma once

#include "rvtdsubs/path.hpp"
#include "rvtdsubs/site.hpp"
#include "rvtdsubs/source.hpp"
#include "rvtdsubs/spect_amp.hpp"
