// peakcalc: peak ground motion and response spectra by random vibration, one distance
// and magnitude at a time, in the interactive run frame.
#include "korva/parameter_set.hpp"
#include "programs/frame/frame.hpp"
#include "programs/peakcalc/peakcalc_steps.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"

int main() {
    return textio::run_program([] {
        korva::ParameterSet p;
        textio::Console con;
        korva::PeakcalcSteps steps;
        korva::run_frame(p, korva::peakcalc_frame_options(), steps, con);
    });
}
