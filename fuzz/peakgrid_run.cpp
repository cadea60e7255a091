// peakgrid's tables computed: the fuzzed input is the control file from line 9 on (the
// grid, the units, the kind of response, the damping and the period list) after a fixed
// head that names the bundled example model, the summary and the stem "fz" in the scratch
// directory, and the program itself runs. A fatal numerical failure must name its cell
// (fuzz_support.hpp); at most kMaxGridBytes of the input are taken and grids of more than
// kMaxCells cells are not computed, so that a run stays short.
#include <memory>
#include <sstream>

#include "fuzz_support.hpp"

#define main peakgrid_program_main
#include "programs/peakgrid/main.cpp"
#undef main

namespace {
constexpr std::size_t kMaxGridBytes = 512;
constexpr int64_t kMaxCells = 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korva_fuzz::enter_scratch_with_example_params();
    const std::string grid(korva_fuzz::as_text(data, std::min(size, kMaxGridBytes)));
    const std::string ctl = "title\nfz.sum\n!\n!\n!\nwna.params\n!\nfz\n" + grid;
    korva_fuzz::write_file("peakgrid.ctl", ctl);
    korva_fuzz::refusals_allowed([&] {
        // the grid's size first, read by the program's own reader: a large grid is no
        // finding, only slow
        {
            korva::ControlReader ahead("peakgrid.ctl");
            for (int k = 0; k < 8; ++k) ahead.line();
            korva::Grid g;
            std::ostringstream summary;
            korva::read_grid(ahead, summary, g);
            if (int64_t{g.nmag} * g.ndist > kMaxCells) return;
        }
        textio::CommandLine cl;
        cl.control_file = "peakgrid.ctl";
        cl.quiet = true;
        cl.threads = 1;
        std::istringstream in;
        std::ostringstream out;
        textio::Console con(in, out);
        auto p = std::make_unique<korva::ParameterSet>();
        korva::peakgrid(*p, con, cl, korva::TableNames::short_names, korva::RvMoments::adaptive,
                        std::nullopt);
    });
    return 0;
}
