// peakcalc: peak ground motion and response spectra by random vibration, one distance
// and magnitude at a time, in the interactive run frame.
#include "korva/parameter_set.hpp"
#include "peakcalc_help.hpp"
#include "programs/frame/frame.hpp"
#include "programs/peakcalc/peakcalc_steps.hpp"
#include "rv_subs/peak_calculator_option.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"

// Everything runs inside the callback given to textio::run_program: the options become a moments
// mode and a peak calculator, which reach the calculation by two routes, the mode through the
// steps object and the calculator through the parameter set. run_frame then drives the dialogue
// and calls the steps.
int main(int argc, char** argv) {
    const textio::ProgramInfo info{
        "peakcalc",
        kHelpText,
        false,
        {{"rv-moments", "MODE", "spectral moments: adaptive (default) or grid"},
         korva::peak_calculator_option_entry()}};
    return textio::run_program(argc, argv, info, [&info](const textio::CommandLine& cl) {
        const korva::RvMomentsMode mode = korva::rv_moments_mode(
            textio::option_choice(cl, info, "rv-moments", {"adaptive", "grid"}, "adaptive"));
        const korva::PeakCalculator calc = korva::peak_calculator_option(cl, info);
        korva::ParameterSet p;
        // Must be stored before run_frame is given p, the only carrier of this choice.
        p.rv.peak_calc = static_cast<int32_t>(calc);
        textio::Console con;
        korva::PeakcalcSteps steps(mode);
        korva::run_frame(p, korva::peakcalc_frame_options(), steps, con, cl);
    });
}
