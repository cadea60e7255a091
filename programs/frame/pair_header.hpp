// The block of lines that opens each distance-magnitude pair in the summary file of the
// interactive programs: separator, r, amag and kappa, start time, column file, and the
// source values that the pair's computation left in the parameter set (const, stress,
// corner frequencies, duration, moment).
#pragma once

#include <ostream>
#include <string>

#include "korva/parameter_set.hpp"

namespace korva {

// The separator line of random-vibration programs (ten closing asterisks and a blank) and
// of the time-domain programs (eleven closing asterisks).
inline constexpr const char* kPairHeadingRv = " *********** NEW R AND M ********** ";
inline constexpr const char* kPairHeadingTd = " *********** NEW R AND M ***********";

// Writes the block: an empty line, `heading`, r, amag and kappa_f(amag), the start time,
// `column_name` as given, const, then amag, stress (source models 1 and 2 only), fa, fb
// and durex, then am0 and am0b_m0fa. Changes nothing in p.
void write_pair_header(const ParameterSet& p, std::ostream& nout, const std::string& heading,
                       const std::string& time_start, const std::string& column_name);

}  // namespace korva
