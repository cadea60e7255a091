// peakscan's cases computed: the fuzzed input is the case list after a fixed head that
// names the bundled example model and outputs in the scratch directory, and the program
// itself runs (its source is compiled into the target). A fatal numerical failure must
// name its case (fuzz_support.hpp); at most kMaxCaseBytes of the input are taken, so that
// a run stays short.
#include <unistd.h>

#include <memory>
#include <sstream>

#include "fuzz_support.hpp"

#define main peakscan_program_main
#include "programs/peakscan/main.cpp"
#undef main

namespace {
constexpr std::size_t kMaxCaseBytes = 256;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korva_fuzz::enter_scratch_with_example_params();
    const std::string cases(korva_fuzz::as_text(data, std::min(size, kMaxCaseBytes)));
    korva_fuzz::write_file("peakscan.ctl",
                           "!\ntitle\n!\nwna.params\n!\nfz.sum\n!\nfz.col\n!\n fz\n!\n" + cases);
    korva_fuzz::refusals_allowed([&] {
        textio::CommandLine cl;
        cl.control_file = "peakscan.ctl";
        cl.quiet = true;
        cl.threads = 1;
        std::istringstream in;
        std::ostringstream out;
        textio::Console con(in, out);
        auto p = std::make_unique<korva::ParameterSet>();
        korva::peakscan(*p, con, cl, korva::RvMoments::adaptive);
    });
    return 0;
}
