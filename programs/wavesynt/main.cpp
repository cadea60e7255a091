// wavesynt: peak ground motions, Arias intensity and response spectra averaged over
// simulated acceleration records (stochastic method, point source), one distance and
// magnitude at a time, in the interactive run frame.
#include "wavesynt_help.hpp"
#include "textio/command_line.hpp"
#include "gm_td/gm_td.hpp"
#include "korva/parameter_set.hpp"
#include "programs/frame/frame.hpp"
#include "programs/wavesynt/time_domain_steps.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"

namespace korva {
namespace {

struct WavesyntSteps : TimeDomainSteps {
    void simulate(ParameterSet& p, FrameState& st, float* acc_save, float* vel_save,
                  float* dis_save) override {
        gm_td(p, st.per.data(), st.nper, psv.data(), sd_psv.data(), pga, sd_pga, pgv, sd_pgv,
              pgd, sd_pgd, arias, sd_arias, st.psv_answer, isim_save, acc_save, vel_save,
              dis_save, nstart, nstop, npw2, te);
    }
};

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
    const textio::ProgramInfo info{"wavesynt", kHelpText, false, {}};
    return textio::run_program(argc, argv, info, [](const textio::CommandLine& cl) {
        korva::ParameterSet p;
        textio::Console con;
        korva::WavesyntSteps steps;
        korva::run_frame(p, korva::time_domain_frame_options("WAVESYNT"), steps, con, cl);
    });
}
