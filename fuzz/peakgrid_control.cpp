// peakgrid's control file: names and labels, the grid and the table list, read by the
// program's own functions (its source is compiled into the target).
#include <memory>
#include <sstream>

#include "fuzz_support.hpp"

#define main peakgrid_program_main
#include "programs/peakgrid/main.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = korva_fuzz::scratch_path("peakgrid.ctl");
    korva_fuzz::write_file(name, korva_fuzz::as_text(data, size));
    korva_fuzz::refusals_allowed([&] {
        korva::ControlReader ctl(name);
        std::ostringstream summary;
        for (int k = 0; k < 8; ++k) ctl.line();  // title to the stem
        korva::Grid g;
        korva::read_grid(ctl, summary, g);
        auto p = std::make_unique<korva::ParameterSet>();
        korva::read_table_list(ctl, summary, *p, g);
        for (float period : g.periods) {
            std::string fname;
            korva::construct_fname(g.stem, period, fname);
        }
    });
    return 0;
}
