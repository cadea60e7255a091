// Names of peakgrid's table files: four characters of the stem, a period code and ".tbl".
//
// Short names (the default) have a four-character code, e.g. ab__0p10.tbl, ab___pga.tbl,
// ab___pgv.tbl: the period written as F4.2 below 10 s and as F4.1 from 10 s. Periods that
// round to the same code (0.02 and 0.022 s both give 0p02) share one name.
//
// Long names (--table-names=long) write a positive period with as many decimals as it
// needs: the shortest fixed-point decimal that reads back as the same 32-bit period (the
// period as read from the control file), with at least two decimals below 10 s and at
// least one from 10 s, and "p" for the point. So 0.1 gives 0p10 and 10 gives 10p0 as in
// the short form, while 0.042 gives 0p042, 0.022 gives 0p022 and 12.25 gives 12p25, and no
// period is too long for its code (150 gives 150p0). Two different periods never share a
// long name; negative periods ("_pgv") and 0 ("_pga") are coded as in the short form.
#pragma once

#include <string>

namespace korva {

// The form of the table-file names of a run.
enum class TableNames { short_names, long_names };

// The code of a period (s): "_pgv" when negative, "_pga" at 0, otherwise the period
// written as above with "p" for the point. Short form: the period as F4.2 below 10 s and
// as F4.1 from 10 s (0.1 -> 0p10, 2 -> 2p00, 10 -> 10p0); false when the period does not
// fit its field (from 9.995 s to below 10 s, which rounds to 10.00, and from 99.95 s up):
// such a period has no code and `code` is left as the field wrote it. The long form
// always gives a code.
bool period_code(float period, std::string& code, TableNames names = TableNames::short_names);

// The table-file name: "________" with the trimmed stem's first four characters over its
// start (underscores where the stem is shorter), the period code from character 5 on, then
// ".tbl" (12 characters in the short form). Throws textio::Fatal for a period without a
// code.
void construct_fname(const std::string& stem, float period, std::string& fname,
                     TableNames names = TableNames::short_names);

}  // namespace korva
