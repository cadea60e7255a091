// wavesynt: peak ground motions, Arias intensity and response spectra averaged over
// simulated acceleration records (stochastic method, point source), one distance and
// magnitude at a time, in the interactive run frame.
#include "gm_td/gm_td.hpp"
#include "korva/parameter_set.hpp"
#include "programs/frame/frame.hpp"
#include "programs/frame/time_domain/time_domain_steps.hpp"
#include "recipes/parallel.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"
#include "wavesynt_help.hpp"

namespace korva {
namespace {

struct WavesyntSteps : TimeDomainSteps {
    explicit WavesyntSteps(int32_t threads) : TimeDomainSteps("wavesynt", threads) {}

    TdResult simulate(ParameterSet& p, FrameState& st, float* acc_save, float* vel_save,
                      float* dis_save, const RecordRun& run) override {
        return gm_td(p, st.per.data(), st.nper, st.psv_answer, isim_save, acc_save, vel_save,
                     dis_save, nstart, nstop, npw2, te, run);
    }
};

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
    const textio::ProgramInfo info{"wavesynt", kHelpText, false, {}};
    return textio::run_program(argc, argv, info, [](const textio::CommandLine& cl) {
        korva::ParameterSet p;
        textio::Console con;
        korva::WavesyntSteps steps(recipes::thread_count(cl.threads));
        korva::run_frame(p, korva::time_domain_frame_options("WAVESYNT"), steps, con, cl);
    });
}
