// accwrite's control file: headings, title, names, magnitude and distance, counts, read by
// the program's own functions (its source is compiled into the target).
#include <memory>
#include <sstream>

#include "fuzz_support.hpp"

#define main accwrite_program_main
#include "programs/accwrite/main.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korva_fuzz::refusals_allowed([&] {
        std::istringstream in{std::string(korva_fuzz::as_text(data, size))};
        textio::FreeReader ctl(in, "accwrite.ctl");
        korva::skip_heading(ctl);
        ctl.read_line_padded(korva::kLine);
        korva::read_name(ctl);                     // summary file
        korva::read_name(ctl);                     // parameter file
        korva::read_item(ctl, korva::kStemChars);  // stem
        auto p = std::make_unique<korva::ParameterSet>();
        korva::read_magnitude_and_distance(ctl, *p);
        korva::skip_heading(ctl);
        int32_t nsims_total = 0, nsims_start = 0;
        ctl.read(nsims_total, nsims_start, p->tdsim_params.nsims);
    });
    return 0;
}
