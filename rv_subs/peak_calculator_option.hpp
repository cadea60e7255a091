// The --peak-calculator NAME option of the random-vibration programs.
#pragma once

#include <string>

#include "rv_subs/peak_calculators.hpp"
#include "textio/command_line.hpp"

namespace korva {

// The option's summary line for ProgramInfo::options.
textio::OptionSpec peak_calculator_option_entry();

// The calculator named by --peak-calculator, clh56 when the option is not given; any other
// name is a usage error (status 2), e.g.
//     peakgrid: --peak-calculator takes clh56, d64, v75, dk85 or tm87, not "rvt"
PeakCalculator peak_calculator_option(const textio::CommandLine& cl,
                                      const textio::ProgramInfo& info);

}  // namespace korva
