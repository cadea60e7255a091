// peakcalc: peak ground motion and response spectra by random vibration, one distance
// and magnitude at a time, in the interactive run frame.
#include "peakcalc_help.hpp"
#include "textio/command_line.hpp"
#include "korva/parameter_set.hpp"
#include "programs/frame/frame.hpp"
#include "programs/peakcalc/peakcalc_steps.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"

int main(int argc, char** argv) {
    const textio::ProgramInfo info{"peakcalc", kHelpText, false, {}};
    return textio::run_program(argc, argv, info, [](const textio::CommandLine& cl) {
        korva::ParameterSet p;
        textio::Console con;
        korva::PeakcalcSteps steps;
        korva::run_frame(p, korva::peakcalc_frame_options(), steps, con, cl);
    });
}
