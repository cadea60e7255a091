/*
 * Simulates a set of records and takes from each both its ground-motion measures and its Fourier
 * amplitudes. The first callback given to simulate_records works out one record's values in the
 * worker's own transform array, and the second adds them to the two running sums, fas and sums.
 * The file name is asked for only after the records are done, and the spectrum rows are built only
 * if one is given. The second fs_td runs the first and spreads its statistics over separate
 * arguments.
 */
#include "fs_td/fs_td.hpp"

#include <algorithm>
#include <complex>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "acc_ts/acc_ts.hpp"
#include "fs_td/fourier_sums.hpp"
#include "gm_td/record_sums.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/layout.hpp"

namespace korva {

FsTdResult fs_td(ParameterSet& p, textio::Console& con, const float* per, int32_t nper,
                 char psvcalc, int32_t isim_save, float* acc_save, float* vel_save, float* dis_save,
                 int32_t nstart, int32_t nstop, int32_t npw2, float te, const RecordRun& run) {
    // Comes first so that a bad count is refused before any work, and because nsims later serves
    // as a divisor.
    require_simulations(p, "fs_td");
    RecordSums sums(p, per, nper, psvcalc, npw2);
    restart_random_stream(p);
    const RecordSynthesis synthesis(p, nstart, nstop, npw2, te, run.threads);
    const int32_t nsims = p.tdsim_params.nsims;
    FsTdResult result;
    {
        FourierSums fas(npw2, p.tdsim_params.dt);

        std::ostream& out = con.out();
        textio::write(out, "A", "");
        // each thread's transform array
        std::vector<std::vector<std::complex<float>>> spectra(
            static_cast<std::size_t>(std::max(run.threads, int32_t{1})));
        // Carries one record's results from the measuring callback to the adding one, so the
        // measuring side need not touch the Fourier sums.
        struct Values {
            RecordValues record;
            std::vector<float> amplitudes;
        };
        simulate_records(
            p, synthesis, nsims, nper, out, run,
            [&](int32_t isim, int32_t worker, RecordWork& work) {
                Values v;
                auto& spectrum = spectra[static_cast<std::size_t>(worker)];
                // Allocates on a worker's first record; later calls find the size already right
                // and reuse the storage.
                spectrum.resize(static_cast<std::size_t>(npw2));
                v.amplitudes.resize(static_cast<std::size_t>(fas.nf));
                // the record exactly as synthesised
                fas.amplitudes(work.acc.data(), spectrum.data(), v.amplitudes.data());
                v.record = sums.measure(work, isim, isim_save, acc_save, vel_save, dis_save);
                return v;
            },
            [&](int32_t, Values& v) {
                // Float sums depend on the order of addition in their last digits, so adding
                // belongs here, in record order, and not in the threaded callback.
                fas.add(v.amplitudes.data());
                sums.add(v.record);
            });
        if (run.progress != nullptr) run.progress->end();

        con.prompt_line(" Enter name of fstd column file: ");
        const std::string name = con.read_text().substr(0, 30);
        if (textio::first_four_blank(name)) {
            std::cerr << "fs_td: no name given for the fstd column file; the Fourier spectra "
                         "of this pair are not written\n";
        } else {
            std::ofstream file = textio::open_output_file(name, "fstd column file");
            // Turns the sums in fas into means, so it must not be repeated for the same fas. The
            // file is opened beforehand, so a name that cannot be created throws before the model
            // is evaluated.
            result.fstd = fstd_rows(p, fas, nsims);
            result.fstd_name = textio::trimmed(name);
            write_fstd_file(file, name, result.fstd);
            textio::close_output_file(file, "fstd column file \"" + textio::trimmed(name) + "\"");
        }
    }

    // Taken whether or not a file was written, so a blank name loses only the spectra.
    result.td = sums.statistics(nsims);
    return result;
}

void fs_td(ParameterSet& p, textio::Console& con, const float* per, int32_t nper, float* psv,
           float* sd_psv, float& pga, float& sd_pga, float& pgv, float& sd_pgv, float& pgd,
           float& sd_pgd, float& arias, float& sd_arias, char psvcalc, int32_t isim_save,
           float* acc_save, float* vel_save, float* dis_save, int32_t nstart, int32_t nstop,
           int32_t npw2, float te, const RecordRun& run) {
    const FsTdResult r = fs_td(p, con, per, nper, psvcalc, isim_save, acc_save, vel_save, dis_save,
                               nstart, nstop, npw2, te, run);
    split_result(r.td, nper, psv, sd_psv, pga, sd_pga, pgv, sd_pgv, pgd, sd_pgd, arias, sd_arias);
}

}  // namespace korva
