// The parameter file: reading it into the parameter set, and its echo in a summary file.
//
// The file holds the seismological model and the settings of both families of programs:
// tdflag = 0 for the random-vibration programs (which read the rv line and derive fup),
// tdflag = 1 for the time-domain programs (which read the window and timing lines
// instead). Value lines are read in free format, so a value line may end with a remark;
// the lines between them are passed over whole, whatever they hold.
#pragma once

#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>

#include "korva/parameter_set.hpp"

namespace korva {

// Reads the parameter file `f_params` (trailing blanks of the name are ignored) into p,
// writing the title and two lines of values to `console` as it goes. With tdflag = 0
// it also derives fup = min(fm / amp_cutoff^0.25, -ln(amp_cutoff) / (pi akappa)), the
// frequency where the fmax filter or the kappa filter has fallen to about amp_cutoff
// (the fmax limit alone when akappa = 0).
// Throws textio::Fatal when the file cannot be opened, a value cannot be read, the file
// ends early, or nsegs, nknots or namps exceed the kListCapacity entries of their lists
// (refused before any entry is read).
void get_params(ParameterSet& p, const std::string& f_params, int32_t tdflag,
                std::ostream& console = std::cout);

// Writes the echo of the parameters to the summary file `nout`: each group's label line
// and its values in fixed columns; the rv settings and fup (tdflag = 0) or the window and
// timing settings (tdflag = 1) at the end.
void write_params(ParameterSet& p, std::ostream& nout, int32_t tdflag);

// The upper frequency of the spectral integrals from the fmax and kappa filters, as
// get_params derives it (documented there).
float fup_from_filters(const ParameterSet& p);

}  // namespace korva
