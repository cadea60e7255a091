// accwrite's control file: headings, title, names, magnitude and distance, counts, read by
// the batch frame's item reader as the program reads them (its source is compiled into the
// target).
#include <memory>
#include <sstream>

#include "fuzz_support.hpp"

#define main accwrite_program_main
#include "programs/accwrite/main.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = korva_fuzz::scratch_path("accwrite.ctl");
    korva_fuzz::write_file(name, korva_fuzz::as_text(data, size));
    korva_fuzz::refusals_allowed([&] {
        korva::ControlReader ctl(name, korva::Headings::comments);
        ctl.item_line(korva::kLine);  // title
        ctl.item_name();              // summary file
        ctl.item_name();              // parameter file
        textio::trimmed(ctl.item_line(korva::kStemChars));
        auto p = std::make_unique<korva::ParameterSet>();
        ctl.item(p->magdist.amag, p->magdist.r);
        korva::require_magnitude(ctl.reader(), "amag", p->magdist.amag);
        korva::require_distance(ctl.reader(), "r", p->magdist.r);
        int32_t nsims_total = 0, nsims_start = 0;
        ctl.item(nsims_total, nsims_start, p->tdsim_params.nsims);
    });
    return 0;
}
