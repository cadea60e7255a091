// spekstat: wavesynt's simulations with, for every distance and magnitude, the mean
// Fourier amplitude spectrum of the simulated records set beside the model spectrum (the
// fstd column file), to check the records against the model.
#include <utility>

#include "fs_td/fs_td.hpp"
#include "korva/parameter_set.hpp"
#include "programs/frame/frame.hpp"
#include "programs/frame/time_domain/time_domain_steps.hpp"
#include "recipes/parallel.hpp"
#include "spekstat_help.hpp"
#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/csv.hpp"
#include "textio/fatal.hpp"
#include "textio/layout.hpp"

namespace korva {
namespace {

struct SpekstatSteps : TimeDomainSteps {
    explicit SpekstatSteps(int32_t threads) : TimeDomainSteps("spekstat", threads) {}

    // fs_td asks for the fstd column file after the simulations, on the frame's console;
    // with --csv its rows go to a CSV file beside it.
    TdResult simulate(ParameterSet& p, FrameState& st, float* acc_save, float* vel_save,
                      float* dis_save, const RecordRun& run) override {
        FsTdResult r = fs_td(p, st.con, st.per.data(), st.nper, st.psv_answer, isim_save, acc_save,
                             vel_save, dis_save, nstart, nstop, npw2, te, run);
        if (st.cl.csv && !r.fstd_name.empty()) write_fstd_csv(st, r, pair_csv_names_);
        return std::move(r.td);
    }

    // Named among the pair's other CSV files, so that it never takes the summary CSV's name.
    static void write_fstd_csv(FrameState& st, const FsTdResult& r, textio::CsvNames& names) {
        textio::CsvFile csv(names.take(r.fstd_name), "fstd CSV file", st.con.inputs());
        csv.header({"frequency_hz", "model_fas_cm_s", "last_fas_cm_s", "rms_fas_cm_s",
                    "mean_fas_cm_s", "rms_to_mean"});
        for (const FstdRow& row : r.fstd) {
            csv.row(row.freq, row.model, row.last, row.rms, row.mean, row.ratio);
        }
        csv.close();
    }

    // gm_td's arrays and the Fourier sums: on each thread a complex transform of npw2
    // values and the amplitudes of up to five records waiting, once the sums' arrays.
    recipes::MemoryNeed engine_memory(int32_t nper) const override {
        recipes::MemoryNeed need = TimeDomainSteps::engine_memory(nper);
        const auto n = static_cast<uint64_t>(npw2);
        need.per_thread += 2 * sizeof(float) * n + 5 * sizeof(float) * (n / 2 + 1);
        need.shared += 2 * sizeof(float) * n + 4 * sizeof(float) * (n / 2 + 1);
        return need;
    }

    // Without te, unlike wavesynt's line.
    void write_record_layout(std::ostream& os, const PeakRow& row) const override {
        textio::write(os, "2X,A,I6,F8.5,F6.1", " npw2, dt, total duration = ", row.npw2, row.dt,
                      row.duration);
    }
};

}  // namespace
}  // namespace korva

int main(int argc, char** argv) {
    const textio::ProgramInfo info{"spekstat", kHelpText, false, {}};
    return textio::run_program(argc, argv, info, [](const textio::CommandLine& cl) {
        korva::ParameterSet p;
        textio::Console con;
        // fs_td asks for the fstd column file itself (its first 30 characters name it): the
        // console refuses a name that is an input of the run and asks again.
        con.guard_output_question(" Enter name of fstd column file: ", "fstd column file", 30);
        korva::SpekstatSteps steps(recipes::thread_count(cl.threads));
        korva::run_frame(p, korva::time_domain_frame_options("SPEKSTAT"), steps, con, cl);
    });
}
