/*
 * Runs one magnitude-distance pair from check to statistics: RecordSums is set up, the random
 * stream is restarted, the synthesis is built, and simulate_records then drives two callbacks. The
 * first measures a record on a worker thread, the second adds its values to the sums in record
 * order. The overload with separate outputs runs the same simulation and unpacks its TdResult.
 */
#include "gm_td/gm_td.hpp"

#include <iostream>

#include "acc_ts/acc_ts.hpp"
#include "gm_td/record_sums.hpp"
#include "textio/layout.hpp"

namespace korva {

TdResult gm_td(ParameterSet& p, const float* per, int32_t nper, char psvcalc, int32_t isim_save,
               float* acc_save, float* vel_save, float* dis_save, int32_t nstart, int32_t nstop,
               int32_t npw2, float te, const RecordRun& run) {
    require_simulations(p, "gm_td");
    RecordSums sums(p, per, nper, psvcalc, npw2);
    // Has to come before simulate_records, which takes the first record's share from p's stream as
    // it stands then.
    restart_random_stream(p);
    const RecordSynthesis synthesis(p, nstart, nstop, npw2, te, run.threads);

    const int32_t nsims = p.tdsim_params.nsims;
    textio::write(std::cout, "A", "");
    simulate_records(
        p, synthesis, nsims, nper, std::cout, run,
        [&](int32_t isim, int32_t, RecordWork& work) {
            return sums.measure(work, isim, isim_save, acc_save, vel_save, dis_save);
        },
        [&](int32_t, const RecordValues& v) { sums.add(v); });

    return sums.statistics(nsims);
}

void gm_td(ParameterSet& p, const float* per, int32_t nper, float* psv, float* sd_psv, float& pga,
           float& sd_pga, float& pgv, float& sd_pgv, float& pgd, float& sd_pgd, float& arias,
           float& sd_arias, char psvcalc, int32_t isim_save, float* acc_save, float* vel_save,
           float* dis_save, int32_t nstart, int32_t nstop, int32_t npw2, float te,
           const RecordRun& run) {
    const TdResult r = gm_td(p, per, nper, psvcalc, isim_save, acc_save, vel_save, dis_save, nstart,
                             nstop, npw2, te, run);
    split_result(r, nper, psv, sd_psv, pga, sd_pga, pgv, sd_pgv, pgd, sd_pgd, arias, sd_arias);
}

}  // namespace korva
