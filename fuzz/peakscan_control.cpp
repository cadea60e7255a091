// peakscan's control file: the heading lines and the cases, read by the program's own
// functions (its source is compiled into the target).
#include <memory>
#include <sstream>

#include "fuzz_support.hpp"

#define main peakscan_program_main
#include "programs/peakscan/main.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korva_fuzz::refusals_allowed([&] {
        std::istringstream in{std::string(korva_fuzz::as_text(data, size))};
        textio::FreeReader ctl(in, "peakscan.ctl");
        for (int k = 0; k < 9; ++k) ctl.read_line_padded(80);
        textio::trimmed(ctl.read_line_padded(80).substr(1, 4));
        ctl.read_line_padded(80);
        korva::Case c;
        while (korva::read_case(ctl, c)) {
        }
    });
    return 0;
}
