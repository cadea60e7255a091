// Names of peakgrid's table files: four characters of the stem, a four-character period
// code and ".tbl", e.g. ab__0p10.tbl, ab___pga.tbl, ab___pgv.tbl.
#pragma once

#include <string>

namespace korva {

// The four-character code of a period (s): "_pgv" when negative, "_pga" at 0, otherwise
// the period written as F4.2 below 10 s and as F4.1 from 10 s, with "p" for the point
// (0.1 -> 0p10, 2 -> 2p00, 10 -> 10p0). False when the period does not fit its field
// (from 9.995 s to below 10 s, which rounds to 10.00, and from 99.95 s up): such a
// period has no code and `code` is left as the field wrote it.
bool period_code(float period, std::string& code);

// The 12-character table-file name "________.tbl" with the trimmed stem's first four
// characters over its start (underscores where the stem is shorter) and the period code
// in characters 5 to 8. Throws textio::Fatal for a period without a code.
void construct_fname(const std::string& stem, float period, std::string& fname);

}  // namespace korva
