// The layout of the parameter file after its title line, written once: the order of its
// value lines and skipped lines, the fields each value line holds, the three lists with
// their counts, and the check run on each group right after it is read. get_params reads
// the file by walking it; the Python package reads, rewrites and sets fields by the same
// description (korva._engine.parameter_layout).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "korva/parameter_set.hpp"
#include "textio/freeread.hpp"

namespace korva {

// Which programs read a step: both families, the random-vibration programs only (tdflag
// 0), or the time-domain programs only (tdflag 1). The steps of each family follow the
// common ones.
enum class LayoutFamily { common, rv, td };

// One field: its name in the parameter file, whether it is an integer, and where its
// value is stored (element `index` of a list field, 0 for a single value).
struct LayoutField {
    const char* name;
    bool integer;
    textio::FreeReader::Target (*at)(ParameterSet& p, int32_t index);
    bool element = false;  // an element of a list (rlow, a_s, ..., famp, amp)
};

struct LayoutStep {
    enum class Kind { skip, read, list };
    Kind kind = Kind::skip;
    LayoutFamily family = LayoutFamily::common;
    int32_t lines = 0;                      // skip: the lines passed over
    std::vector<LayoutField> fields;        // read: its values; list: the values of each entry
    LayoutField count{"", false, nullptr};  // list: the count read before the entries
    const char* entries = "";               // list: what the entries are ("spreading segments")
    // read: the check of the group, run right after the read (may be null)
    void (*check)(const textio::FreeReader& in, const ParameterSet& p) = nullptr;
    // list: the check of entry i, run right after its read (may be null)
    void (*check_entry)(const textio::FreeReader& in, const ParameterSet& p, int32_t i) = nullptr;
    // read: the console trace written after the check (may be null)
    void (*echo)(std::ostream& con, const ParameterSet& p) = nullptr;
};

// The steps in file order: the common ones, then the random-vibration ones, then the
// time-domain ones (both family blocks start where the common steps end).
const std::vector<LayoutStep>& parameter_layout();

// The field named `name` among the steps that the family `tdflag` reads (list fields
// included), or null.
const LayoutField* find_layout_field(const std::string& name, int32_t tdflag);

// The number of elements in p of the list that the element field `f` belongs to (0 when
// f is no list element).
int32_t layout_list_length(const ParameterSet& p, const LayoutField& f);

// Runs the check of every step that the family `tdflag` reads on the values of p (the
// checks of get_params, without a file): throws textio::Fatal with the first refusal,
// naming `name` for the input.
void check_layout_fields(const ParameterSet& p, int32_t tdflag, const std::string& name);

// True when the family `tdflag` (0 random vibration, 1 time domain) reads the step.
inline bool family_reads(LayoutFamily f, int32_t tdflag) {
    return f == LayoutFamily::common || (f == LayoutFamily::rv) == (tdflag == 0);
}

}  // namespace korva
