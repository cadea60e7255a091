// korva._engine's functions of random vibration on tabulated spectra (rvt/): fa2psa and
// psa2fa, in double precision, with the GIL released around the computations.
#pragma once

#include <pybind11/pybind11.h>

namespace korva::engine {

void add_rvt_functions(pybind11::module_& m);

}  // namespace korva::engine
